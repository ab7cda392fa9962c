// Output files replace their name whole or not at all, and never write
// through whatever stands at the name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "textout/text_writer.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Bare file names, so a temporary left beside the target shows up as an extra entry; the tests
// compare these sets to prove none remains.
std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename());
  return names;
}

// True only when the writer opened and close() put the new file in place; false for a failed open
// or a failed close.
bool write_and_close(const fs::path& path, std::string_view bytes) {
  TextWriter out(path.string());
  if (!out.is_open()) return false;
  out.raw(bytes);
  return out.close();
}

TEST(OutputFile, NameKeepsItsFileUntilTheNewOneIsWhole) {
  TempDir dir;
  write_file(dir / "a.txt", "earlier");
  {
    TextWriter out((dir / "a.txt").string());
    ASSERT_TRUE(out.is_open());
    out.raw("new");
    out.flush();
    EXPECT_EQ(read_file(dir / "a.txt"), "earlier");  // written elsewhere until closed
    // The second name is the pending temporary that holds "new" until close.
    EXPECT_EQ(names_in(dir).size(), 2u);
  }  // destroyed without close(): dropped
  // Destroying the writer without close() removes its temporary and leaves the earlier file
  // untouched.
  EXPECT_EQ(read_file(dir / "a.txt"), "earlier");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"a.txt"});

  {
    TextWriter out((dir / "a.txt").string());
    out.raw("discarded");
    out.discard();
    // After discard(), close() returns false and puts nothing in place, so a.txt still reads
    // "earlier".
    EXPECT_FALSE(out.close());
  }
  EXPECT_EQ(read_file(dir / "a.txt"), "earlier");
  ASSERT_TRUE(write_and_close(dir / "a.txt", "new"));
  EXPECT_EQ(read_file(dir / "a.txt"), "new");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"a.txt"});
}

TEST(OutputFile, LinksAtTheNameAreReplacedNeverFollowed) {
  TempDir dir;
  write_file(dir / "target", "someone else's");
  // Narrow permissions on the target let the later check show the writer neither wrote through the
  // link nor changed its mode.
  fs::permissions(dir / "target", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(dir / "target", dir / "link.m");
  fs::create_symlink(dir / "nowhere", dir / "dangling.m");
  ASSERT_TRUE(write_and_close(dir / "link.m", "ours"));
  ASSERT_TRUE(write_and_close(dir / "dangling.m", "ours too"));
  EXPECT_EQ(read_file(dir / "target"), "someone else's");
  EXPECT_EQ(fs::status(dir / "target").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  // Following the dangling link would have created "nowhere"; its absence shows that the link
  // itself was replaced.
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "link.m")));
  EXPECT_EQ(read_file(dir / "link.m"), "ours");
  EXPECT_EQ(read_file(dir / "dangling.m"), "ours too");
}

TEST(OutputFile, APipeAtTheNameIsReplacedWithoutBeingOpened) {
  TempDir dir;
  // Opening a FIFO for writing waits for a reader, so the writer must replace this name without
  // opening what stands there.
  ASSERT_EQ(mkfifo((dir / "wav_x.h").c_str(), 0644), 0);
  ASSERT_TRUE(write_and_close(dir / "wav_x.h", "array"));  // would block if opened
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "wav_x.h")));
  EXPECT_EQ(read_file(dir / "wav_x.h"), "array");
}

TEST(OutputFile, KeepsThePermissionBitsOfTheFileItReplaces) {
  TempDir dir;
  write_file(dir / "kept.h", "earlier");
  ASSERT_EQ(chmod((dir / "kept.h").c_str(), 0640), 0);
  ASSERT_TRUE(write_and_close(dir / "kept.h", "new"));
  struct stat status {};
  ASSERT_EQ(stat((dir / "kept.h").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);

  // The umask can be read only by setting it, so it is set to 0 and restored at once; a fresh file
  // then gets 0666 without the masked bits, so a mask of 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(write_and_close(dir / "fresh.h", "new"));
  ASSERT_EQ(stat((dir / "fresh.h").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
}

TEST(OutputFile, AFolderAtTheNameCannotBeReplaced) {
  TempDir dir;
  // With a directory at the name, the writer reports it is not open and leaves no temporary beside
  // it.
  fs::create_directory(dir / "wav_x.h");
  TextWriter out((dir / "wav_x.h").string());
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(names_in(dir), std::set<std::string>{"wav_x.h"});
}

// Many outputs pending at once, as a bank's previews are until its header is
// in place: `count` files named 0, 1, ... in `dir`, each holding its name,
// written but not yet put in place. Ends the process with status 3 when one
// cannot be created.
std::vector<std::unique_ptr<TextWriter>> pending_outputs(const TempDir& dir, int count) {
  // Every writer stays alive in the vector, so all `count` temporaries exist at the same time;
  // each is flushed before the next one opens.
  std::vector<std::unique_ptr<TextWriter>> files;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    files.push_back(std::make_unique<TextWriter>((dir / name).string()));
    if (!files.back()->is_open()) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(files.back()->open_error()));
      std::exit(3);
    }
    files.back()->raw(name);
    files.back()->flush();
  }
  return files;
}

// Three hundred outputs are pending at once, and each close() must put its file in place.
TEST(OutputFile, AnyNumberMayBePendingAtOnce) {
  constexpr int kCount = 300;
  TempDir dir;
  // In a child: a failure to create one ends it, not the test program.
  EXPECT_EXIT(
      {
        const auto files = pending_outputs(dir, kCount);
        for (const auto& file : files) {
          // Status 4 tells a failed close apart from a failed create (3), though only status 0
          // passes.
          if (!file->close()) std::exit(4);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::set<std::string> expected;
  for (int i = 0; i < kCount; ++i) {
    expected.insert(std::to_string(i));
    EXPECT_EQ(read_file(dir / std::to_string(i)), std::to_string(i));
  }
  EXPECT_EQ(names_in(dir), expected) << "every one in place, no temporary left";
}

TEST(OutputFile, ASignalRemovesEveryPendingTemporary) {
  TempDir dir;
  write_file(dir / "0", "earlier");
  // The child raises SIGTERM with 40 outputs pending; file 0 was never closed, so its earlier
  // contents must survive and every temporary must be removed.
  EXPECT_EXIT(
      {
        const auto files = pending_outputs(dir, 40);
        std::raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(names_in(dir), std::set<std::string>{"0"});
  EXPECT_EQ(read_file(dir / "0"), "earlier");
}

}  // namespace
