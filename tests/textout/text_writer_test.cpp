/*
 * Tests TextWriter's conversions and its error reporting. text() and print() turn each LF into CR
 * LF and, for a GBK target, re-encode UTF-8 text, while raw() writes bytes unchanged. A false
 * close() is how a failed open or write is reported, and /dev/full makes every write fail.
 */
#include "textout/text_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

TEST(TextWriter, WritesLineFeedsAsCrLfAndTextsAsGbk) {
  TempDir dir;
  {
    TextWriter out((dir / "a.txt").string());
    ASSERT_TRUE(out.is_open());
    out.text("完成!!\n");
    // The %s argument carries its own LF, which becomes CR LF too, and %d takes the uint32_t, so
    // this call yields x, CR LF, y, a tab, 7 and CR LF.
    out.print("%s\t%d\n", {std::string_view("x\ny"), std::uint32_t{7}});
    out.raw("\n");
    EXPECT_TRUE(out.close());
  }
  // 完 = CD EA, 成 = B3 C9 in GBK; raw() writes its bytes unchanged.
  EXPECT_EQ(read_file(dir / "a.txt"), "\xCD\xEA\xB3\xC9!!\r\nx\r\ny\t7\r\n\n");
}

TEST(TextWriter, LeavesTextsUtf8ForAUtf8Console) {
  TempDir dir;
  std::FILE* f = std::fopen((dir / "c.txt").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  {
    // The writer wraps a FILE that is already open, and the test closes that FILE only after the
    // writer is done with it; Utf8 keeps the UTF-8 bytes but still turns LF into CR LF.
    TextWriter console(f, "console", Encoding::Utf8);
    console.text("完成\n");
    EXPECT_TRUE(console.close());
  }
  std::fclose(f);
  EXPECT_EQ(read_file(dir / "c.txt"), "完成\r\n");
}

TEST(TextWriter, EmptiesAnExistingFile) {
  TempDir dir;
  testing_support::write_file(dir / "old.txt", "old contents");
  TextWriter out((dir / "old.txt").string());
  out.raw("new");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read_file(dir / "old.txt"), "new");
}

TEST(TextWriter, ReportsAFailedWriteAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  {
    TextWriter out(full, "/dev/full", Encoding::Gbk);
    // These few bytes stay buffered, so the failure shows only when close() flushes them.
    out.raw("a few bytes that stay in the buffer until close");
    EXPECT_FALSE(out.close());
  }
  std::fclose(full);
}

TEST(TextWriter, ReportsAFailedWriteOfALargeOutput) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  {
    TextWriter out(full, "/dev/full", Encoding::Gbk);
    // Ten blocks of a third of the buffer each come to more than three buffers' worth, so flushes
    // fail before close(), and close() must still report them.
    const std::string block(TextWriter::kBufferSize / 3, 'x');
    for (int i = 0; i < 10; ++i) out.raw(block);
    EXPECT_FALSE(out.close());
  }
  std::fclose(full);
}

TEST(TextWriter, CannotCreateAFileInAMissingFolder) {
  TempDir dir;
  TextWriter out((dir / "missing" / "x.txt").string());
  EXPECT_FALSE(out.is_open());
  // close() on a writer that never opened also returns false.
  EXPECT_FALSE(out.close());
}

// A file named in messages otherwise than the system spells it (the prompt's
// typed bytes on Windows): created at the path, named as told, also when it
// cannot be created.
TEST(TextWriter, CreatesThePathUnderTheNameItIsGiven) {
  TempDir dir;
  {
    TextWriter out((dir / "made.txt").string(), "as typed", Encoding::Gbk);
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(out.name(), "as typed");
    out.raw("x");
    EXPECT_TRUE(out.close());
  }
  EXPECT_EQ(read_file(dir / "made.txt"), "x");
  EXPECT_FALSE(std::filesystem::exists(dir / "as typed"));

  // open_error() keeps the errno of the failed create, here ENOENT for the missing folder.
  TextWriter missing((dir / "missing" / "x.txt").string(), "typed", Encoding::Gbk);
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(missing.name(), "typed");
  EXPECT_EQ(missing.open_error(), ENOENT);
}

}  // namespace
