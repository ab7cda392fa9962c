// The one opener of inputs: a regular file or a link to one opens; a folder,
// a pipe (with no writer, so opening it for reading would wait), a device or
// nothing at the path is refused at once with its kind; positions past 4 GiB
// seek and tell.
#include "fileio/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "tests/support/test_support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

std::string read_all(int fd) {
  std::string bytes(64, '\0');
  const ssize_t n = read(fd, bytes.data(), bytes.size());
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

TEST(RegularFile, RefusesWhatIsNotARegularFileAtOnce) {
  TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink(dir / "pipe", dir / "link to pipe");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  struct Case {
    fs::path path;
    OpenRefusal refusal;
    int error;
  };
  const Case cases[] = {
      {dir / "missing", OpenRefusal::System, ENOENT},
      {dir / "dangling", OpenRefusal::System, ENOENT},
      {dir / "folder", OpenRefusal::Folder, EISDIR},
      {dir / "pipe", OpenRefusal::NotRegular, 0},
      {dir / "link to pipe", OpenRefusal::NotRegular, 0},
      {"/dev/null", OpenRefusal::NotRegular, 0},
  };
  alarm(20);  // a pipe opened for reading without O_NONBLOCK waits for a writer forever
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const OpenedFile file = open_regular_file(c.path.string());
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.refusal, c.refusal);
    EXPECT_EQ(file.error, c.error);
    const OpenedStream stream = open_regular_stream(c.path.string());
    EXPECT_EQ(stream.stream, nullptr);
    EXPECT_EQ(stream.refusal, c.refusal);
    EXPECT_EQ(stream.error, c.error);
  }
  alarm(0);
}

TEST(RegularFile, OpensAFileOrALinkToOneBlockingAndCloseOnExec) {
  TempDir dir;
  write_file(dir / "in.wav", "RIFF");
  fs::create_symlink("in.wav", dir / "link.wav");
  for (const char* name : {"in.wav", "link.wav"}) {
    SCOPED_TRACE(name);
    const OpenedFile file = open_regular_file((dir / name).string());
    ASSERT_GE(file.fd, 0);
    EXPECT_EQ(file.refusal, OpenRefusal::None);
    EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(is_regular_descriptor(file.fd));
    EXPECT_EQ(read_all(file.fd), "RIFF");
    close(file.fd);

    const OpenedStream stream = open_regular_stream((dir / name).string());
    ASSERT_NE(stream.stream, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, stream.stream), 4u);
    EXPECT_EQ(std::string(bytes), "RIFF");
    std::fclose(stream.stream);
  }
}

TEST(RegularFile, APipeIsNoRegularDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(is_regular_descriptor(ends[0]));
  close(ends[0]);
  close(ends[1]);
}

// Reads at an offset stop at the end of the file: a buffer that reaches past
// it holds the bytes up to the end and no more, as many as there are.
TEST(RegularFile, ReadsAtAnOffsetUpToTheEnd) {
  TempDir dir;
  write_file(dir / "ten.wav", "0123456789");
  const OpenedFile file = open_regular_file((dir / "ten.wav").string());
  ASSERT_GE(file.fd, 0);
  EXPECT_EQ(descriptor_size(file.fd), 10u);
  struct Case {
    std::uint64_t offset;
    std::size_t size;
    std::string bytes;
  };
  const Case cases[] = {
      {0, 4, "0123"}, {6, 8, "6789"}, {0, 16, "0123456789"}, {10, 4, ""}, {12, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string buffer(c.size, '\0');
    const std::size_t got = read_descriptor_at(
        file.fd, c.offset, std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), c.size));
    EXPECT_EQ(buffer.substr(0, got), c.bytes);
  }
  close(file.fd);
}

TEST(RegularFile, SeeksAndTellsPast4GiB) {
  TempDir dir;
  const fs::path path = dir / "sparse.wav";
  write_file(path, "");
  constexpr std::uint64_t kAt = 0x123456789;  // 4.5 GiB
  fs::resize_file(path, kAt + 2);             // sparse: no disk space taken
  {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "ab", 2, static_cast<off_t>(kAt)), 2);
    close(fd);
  }
  const OpenedStream opened = open_regular_stream(path.string());
  ASSERT_NE(opened.stream, nullptr);
  std::FILE* stream = opened.stream;
  ASSERT_TRUE(seek_file(stream, kAt));
  EXPECT_EQ(tell_file(stream), static_cast<std::int64_t>(kAt));
  EXPECT_EQ(std::fgetc(stream), 'a');
  ASSERT_TRUE(seek_file(stream, 0, SEEK_END));
  EXPECT_EQ(tell_file(stream), static_cast<std::int64_t>(kAt + 2));
  // Past what a signed 64-bit offset holds: refused, the position kept.
  EXPECT_FALSE(seek_file(stream, std::uint64_t{1} << 63));
  EXPECT_EQ(tell_file(stream), static_cast<std::int64_t>(kAt + 2));
  std::fclose(stream);
}

}  // namespace
