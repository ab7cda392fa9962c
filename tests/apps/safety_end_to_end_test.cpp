// What a failed, interrupted or hostile run leaves behind, and inputs that
// must not block or grow without bound. Tests named Posix... are about the
// POSIX platform itself (links, pipes, signals, permission bits, the stack
// limit) and are not run against the Windows build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/expected_output.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using namespace expected;
namespace fs = std::filesystem;

// 32 MiB of samples: long enough that the tool is still copying when the
// test acts on the report it prints before the copy.
const std::size_t kLongSize = 32u << 20;
std::string long_sound() { return pcm8_mono(std::string(kLongSize, '\x81')); }
const std::string kDataLine = console_gbk(data_utf8(static_cast<std::int64_t>(kLongSize)));

TEST(SafetyEndToEnd, InputCutWhileConvertingKeepsTheEarlierFiles) {
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    Files before = earlier_run_then(tool, dir, long_sound());
    const RunResult run = run_program_until(tool.path, dir.path(), "x", kDataLine,
                                            [&](int) { fs::resize_file(dir / "x.wav", 1u << 20); });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.out.ends_with(kDataLine + console_gbk("\a读取文件失败:x.wav\n"))) << run.out;
    before["x.wav"] = read_file(dir / "x.wav");
    EXPECT_EQ(files_in(dir.path()), before);  // every earlier file as it was
    EXPECT_EQ(names_in(dir.path()), names_of(before)) << "a temporary was left behind";
  }
}

TEST(SafetyEndToEnd, SecondRunOverwritesEveryFile) {
  // The second input differs from the first in every output, so an output
  // the second run did not put in place still shows the first run's bytes.
  struct Case {
    Tool tool;
    Files first;   // the outputs of kRising, typed as x
    Files second;  // the outputs of a file of no samples
  };
  const Case cases[] = {
      {kWavtoh,
       {{"wav_x.h", wavtoh_header_gbk("wav_x", 11, "0.001375",
                                      "0x00,0x04,0x0a,0x14,0x28,0x46,0x5a,0x64,0x63,0x65,"
                                      "\r\n\t0x5a,\r\n};\r\n")}},
       {{"wav_x.h", wavtoh_header_gbk("wav_x", 0, "0.000000", "\r\n};\r\n")}}},
      {kAdpcmlab, rising_lab_files("x", 11), empty_lab_files("x")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool.name);
    ASSERT_EQ(names_of(c.first), names_of(c.second));
    TempDir dir;
    write_file(dir / "x.wav", pcm8_mono(kRising));
    ASSERT_EQ(run_tool(c.tool, dir, "x").exitStatus, 0);
    ASSERT_EQ(files_in(dir.path(), "x.wav"), c.first);

    write_file(dir / "x.wav", pcm8_mono(""));
    EXPECT_EQ(run_tool(c.tool, dir, "x").exitStatus, 0);
    const Files after = files_in(dir.path(), "x.wav");
    for (const auto& [name, bytes] : c.second) {
      SCOPED_TRACE(name);
      ASSERT_NE(bytes, c.first.at(name)) << "the two runs must differ in this output";
      const auto found = after.find(name);
      const std::string now = found != after.end() ? found->second : "(no such file)";
      EXPECT_NE(now, c.first.at(name)) << "still the first run's file";
      EXPECT_EQ(now, bytes);
    }
    std::set<std::string> names = names_of(c.second);
    names.insert("x.wav");
    EXPECT_EQ(names_in(dir.path()), names) << "a temporary was left behind";
  }
}

// Sends `signal` to a run of `tool` on the long sound as soon as its report
// shows; the earlier files must be as they were and no temporary left.
void interrupt_and_check(const Tool& tool, int signal) {
  SCOPED_TRACE(tool.name + " signal " + std::to_string(signal));
  TempDir dir;
  const Files before = earlier_run_then(tool, dir, long_sound());
  const RunResult run =
      run_program_until(tool.path, dir.path(), "x", kDataLine, [&](int pid) { kill(pid, signal); });
  EXPECT_NE(run.exitStatus, 0);  // ended by the signal (a status of 3 on Windows)
  EXPECT_EQ(files_in(dir.path()), before);
  EXPECT_EQ(names_in(dir.path()), names_of(before)) << "a temporary was left behind";
}

// Ctrl-C: SIGINT here, a console control event for the Windows build.
TEST(SafetyEndToEnd, InterruptKeepsTheEarlierFilesAndLeavesNoTemporary) {
  for (const Tool& tool : kBothTools) interrupt_and_check(tool, SIGINT);
}

TEST(SafetyEndToEnd, PosixTerminationSignalsKeepTheEarlierFilesAndLeaveNoTemporary) {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    for (const Tool& tool : kBothTools) interrupt_and_check(tool, signal);
  }
}

// The files of an uninterrupted run of `tool` on `input` typed as x.
Files undisturbed_run(const Tool& tool, const std::string& input) {
  TempDir dir;
  write_file(dir / "x.wav", input);
  EXPECT_EQ(run_tool(tool, dir, "x").exitStatus, 0);
  return files_in(dir.path());
}

// Name and size of every file in `dir`: enough to tell a whole 177 MB header
// from a cut one without comparing it byte by byte.
std::map<std::string, std::uintmax_t> sizes_in(const fs::path& dir) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    sizes[entry.path().filename().string()] = entry.is_regular_file() ? entry.file_size() : 0;
  }
  return sizes;
}

std::map<std::string, std::uintmax_t> undisturbed_sizes(const Tool& tool) {
  TempDir dir;
  write_file(dir / "x.wav", long_sound());
  EXPECT_EQ(run_tool(tool, dir, "x").exitStatus, 0);
  return sizes_in(dir.path());
}

TEST(SafetyEndToEnd, PosixHangUpIgnoredAtTheStartLetsTheRunFinish) {
  // As under nohup: SIGHUP was ignored when the tool started, so a hang-up
  // in the middle of the copy changes nothing.
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / "x.wav", long_sound());
    RunOptions options;
    options.ignoredSignals = {SIGHUP};
    const RunResult run = run_program_until(
        tool.path, dir.path(), "x", kDataLine, [&](int pid) { kill(pid, SIGHUP); }, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(sizes_in(dir.path()), undisturbed_sizes(tool));
    // 33554432 entries: the last line holds two (the lab's last one bare).
    const std::string header = read_file(dir / "wav_x.h");
    EXPECT_TRUE(header.ends_with(tool == kWavtoh ? "\r\n\t0x81,0x81,\r\n};\r\n"
                                                 : "\r\n\t0x81,0x81\r\n};\r\n"));
  }
}

TEST(SafetyEndToEnd, AConsoleThatWentAwayDoesNotStopTheRun) {
  // Standard output is a pipe whose reader has gone (`wavtoh | head -n 3`):
  // every file is still finished and put in place, and the run exits 1.
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / "x.wav", pcm8_mono(kRising));
    RunOptions options;
    options.closedOutput = true;
    const RunResult run = run_program(tool.path, dir.path(), "x", options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(files_in(dir.path()), undisturbed_run(tool, pcm8_mono(kRising)));
  }
}

TEST(SafetyEndToEnd, PosixOutOfMemoryIsOneLineAndKeepsTheEarlierFiles) {
  if (tools_reserve_address_space()) GTEST_SKIP() << "address space limits do not apply here";
  // Limits from too small to start up to enough: at each, the run either
  // cannot start, finishes whole, or says it ran out of memory and leaves
  // the earlier files as they were. At least one limit must land there.
  // 40000 samples: the header outgrows the writer's first buffer.
  const std::string sound = pcm8_mono(std::string(40000, '\x42'));
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    const Files whole = undisturbed_run(tool, sound);
    int outOfMemory = 0;
    for (std::uint64_t kib = 2048; kib <= 24576; kib += 512) {
      SCOPED_TRACE(std::to_string(kib) + " KiB");
      TempDir dir;
      const Files before = earlier_run_then(tool, dir, sound);
      RunOptions options;
      options.memoryLimit = kib * 1024;
      const RunResult run = run_program(tool.path, dir.path(), "x", options);
      if (run.exitStatus == 0) {
        EXPECT_EQ(files_in(dir.path()), whole);
        break;
      }
      if (run.err == tool.name + ": out of memory\n") {
        ++outOfMemory;
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(files_in(dir.path()), before);
        EXPECT_EQ(names_in(dir.path()), names_of(before)) << "a temporary was left behind";
      } else {
        EXPECT_EQ(files_in(dir.path()), before) << run.err;  // did not start
      }
    }
    EXPECT_GT(outOfMemory, 0);
  }
}

TEST(SafetyEndToEnd, AFolderAppearingAtAnOutputWhileConvertingIsReported) {
  // The name was free when the outputs were created; when the finished file
  // is put in place a folder stands there. The run says so, exits 1, and
  // leaves no temporary; the other outputs are in place.
  struct Case {
    Tool tool;
    std::string blocked;
  };
  const Case cases[] = {{kWavtoh, "wav_x.h"}, {kAdpcmlab, "wav_x.h"}, {kAdpcmlab, "mx.m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool.name + " " + c.blocked);
    TempDir dir;
    write_file(dir / "x.wav", long_sound());
    const RunResult run = run_program_until(c.tool.path, dir.path(), "x", kDataLine,
                                            [&](int) { fs::create_directory(dir / c.blocked); });
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.out.find(console_gbk("\a写入文件失败:" + c.blocked + "\n")), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::is_directory(dir / c.blocked));
    std::set<std::string> names;
    for (const auto& [name, size] : undisturbed_sizes(c.tool)) names.insert(name);
    EXPECT_EQ(names_in(dir.path()), names) << "a temporary was left behind";
  }
}

TEST(SafetyEndToEnd, PosixNamesThatCouldNotBeReplacedAreRefusedBeforeAnythingIsMade) {
  // Each name could be created as a temporary and still not be replaced at
  // the end: the run stops where the outputs are created, makes nothing, and
  // says why on standard error.
  const std::string longName(250, 'n');  // wav_<name>.h: 256 bytes, one too many
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / (longName + ".wav"), pcm8_mono("ab"));
    const RunResult run = run_tool(tool, dir, longName);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, console_gbk(kPrompt + "建立文件失败\n"));
    EXPECT_EQ(run.err, "wav_" + longName + ".h: File name too long\n");
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{longName + ".wav"});
  }
  if (geteuid() != 0) GTEST_SKIP() << "the sticky folder needs root to give files away";
  // Another user's wav_x.h in a sticky folder (as in /tmp), for a third user.
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name + " sticky");
    TempDir dir;
    write_file(dir / "x.wav", pcm8_mono("ab"));
    write_file(dir / "wav_x.h", "another user's");
    ASSERT_EQ(chown((dir / "wav_x.h").c_str(), 65534, 65534), 0);
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(dir / "x.wav", fs::perms::all);
    const RunResult run =
        run_program(tool.path, dir.path(), "x", "setpriv --reuid=4242 --regid=4242 --clear-groups");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, console_gbk(kPrompt + "建立文件失败\n"));
    EXPECT_EQ(run.err, "wav_x.h: Operation not permitted\n");
    EXPECT_EQ(read_file(dir / "wav_x.h"), "another user's");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "wav_x.h"}));
  }
}

TEST(SafetyEndToEnd, PosixANameAsLongAsTheFolderAllowsIsMade) {
  const std::string longest(249, 'n');  // wav_<name>.h: 255 bytes, the most allowed
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / (longest + ".wav"), pcm8_mono("ab"));
    const RunResult run = run_tool(tool, dir, longest);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_regular_file(dir / ("wav_" + longest + ".h")));
  }
}

TEST(SafetyEndToEnd, PosixInAStickyFolderTheOwnersAndRootStillReplaceAFile) {
  if (geteuid() != 0) GTEST_SKIP() << "the sticky folder needs root to give files away";
  // wav_x.h belongs to uid 65534 in a sticky folder (as in /tmp): besides
  // that user, the folder's owner and root may replace it.
  struct Case {
    std::string who;
    std::string asUser;  // empty: as the tests run, root
    uid_t folderOwner;
  };
  const Case cases[] = {
      {"the file's owner", "setpriv --reuid=65534 --regid=65534 --clear-groups", 0},
      {"the folder's owner", "setpriv --reuid=4242 --regid=4242 --clear-groups", 4242},
      {"root, in a folder of another user", "", 4242},
  };
  for (const Case& c : cases) {
    for (const Tool& tool : kBothTools) {
      SCOPED_TRACE(tool.name + " run by " + c.who);
      TempDir dir;
      write_file(dir / "x.wav", pcm8_mono("ab"));
      write_file(dir / "wav_x.h", "another user's");
      ASSERT_EQ(chown((dir / "wav_x.h").c_str(), 65534, 65534), 0);
      ASSERT_EQ(chown(dir.path().c_str(), c.folderOwner, c.folderOwner), 0);
      fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
      fs::permissions(dir / "x.wav", fs::perms::all);
      const RunResult run = run_program(tool.path, dir.path(), "x", c.asUser);
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      EXPECT_EQ(read_file(dir / "wav_x.h"),
                tool == kWavtoh
                    ? wavtoh_header_gbk("wav_x", 2, "0.000250", "0x61,0x62,\r\n};\r\n")
                    : adpcmlab_header_gbk("wav_x", 2, "0.000250", "0x61,0x62\r\n};\r\n"));
    }
  }
}

// Sets the inode flags of `path` to `flags` (immutable, append-only, or 0);
// false when its file system keeps no such flags.
bool set_inode_flags(const fs::path& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int current = 0;
  bool set = ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
  current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
  set = set && ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
  close(fd);
  return set;
}

// Unpins a file at the end of a scope, so that its folder can be removed.
struct PinnedFile {
  fs::path path;
  ~PinnedFile() { set_inode_flags(path, 0); }
};

// True when the kernel tells a mount's root from other files (Linux 5.8).
bool kernel_marks_mount_roots() {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx root {};
  return statx(AT_FDCWD, "/", AT_SYMLINK_NOFOLLOW, 0, &root) == 0 &&
         (root.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  return false;
#endif
}

TEST(SafetyEndToEnd, PosixPinnedFilesAndMountsAtANameAreRefusedBeforeAnythingIsMade) {
  // As the names that could not be replaced: an immutable or append-only
  // wav_x.h, or a file mounted on it, cannot be renamed over at the end.
  if (geteuid() != 0) GTEST_SKIP() << "pinning a file and mounting on one need root";
  TempDir probe;
  write_file(probe / "f", "");
  if (!set_inode_flags(probe / "f", FS_APPEND_FL) || !set_inode_flags(probe / "f", 0)) {
    GTEST_SKIP() << "the temporary folder's file system keeps no inode flags";
  }
  if (!kernel_marks_mount_roots() || run_shell("unshare --mount true") != 0) {
    GTEST_SKIP() << "no mount namespace, or a kernel that does not mark mount roots";
  }
  struct Case {
    std::string what;
    int flags;
    std::string asUser;  // the mount is made in the run's own namespace
    std::string reason;
  };
  const std::string mounting =
      "unshare --mount --propagation private sh -c "
      "'mount --bind mounted wav_x.h && exec \"$0\" \"$@\"'";
  const Case cases[] = {
      {"immutable", FS_IMMUTABLE_FL, "", "Operation not permitted"},
      {"append-only", FS_APPEND_FL, "", "Operation not permitted"},
      {"a mount", 0, mounting, "Device or resource busy"},
  };
  for (const Case& c : cases) {
    for (const Tool& tool : kBothTools) {
      SCOPED_TRACE(tool.name + ", " + c.what);
      TempDir dir;
      write_file(dir / "x.wav", pcm8_mono("ab"));
      write_file(dir / "mounted", "mounted");
      write_file(dir / "wav_x.h", "pinned");
      ASSERT_TRUE(set_inode_flags(dir / "wav_x.h", c.flags));
      const PinnedFile pin{dir / "wav_x.h"};
      const RunResult run = run_program(tool.path, dir.path(), "x", c.asUser);
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.out, console_gbk(kPrompt + "建立文件失败\n"));
      EXPECT_EQ(run.err, "wav_x.h: " + c.reason + "\n");
      EXPECT_EQ(read_file(dir / "wav_x.h"), "pinned");
      EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "mounted", "wav_x.h"}));
    }
  }
}

TEST(SafetyEndToEnd, RunsAtOnceInOneFolderLeaveWholeFiles) {
  // a/c and b/c both write wav_c.h into the folder: each run's file is whole.
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  write_file(dir / "a" / "c.wav", pcm8_mono(std::string(300000, '\x11')));
  write_file(dir / "b" / "c.wav", pcm8_mono(std::string(200000, '\x22')));
  std::set<std::string> whole;
  for (const char* typed : {"a/c", "b/c"}) {
    ASSERT_EQ(run_tool(kWavtoh, dir, typed).exitStatus, 0);
    whole.insert(read_file(dir / "wav_c.h"));
  }
  ASSERT_EQ(whole.size(), 2u);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> runs;
    std::vector<int> statuses(4, -2);
    for (int i = 0; i < 4; ++i) {
      runs.emplace_back(
          [&, i] { statuses[i] = run_tool(kWavtoh, dir, i % 2 == 0 ? "a/c" : "b/c").exitStatus; });
    }
    for (auto& run : runs) run.join();
    EXPECT_EQ(statuses, std::vector<int>(4, 0));
    EXPECT_EQ(whole.count(read_file(dir / "wav_c.h")), 1u) << "round " << round;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a", "b", "wav_c.h"}));
  }
}

TEST(SafetyEndToEnd, PosixPipeAsInputIsRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "x.wav").c_str(), 0644), 0);
  // Nobody writes to the pipe: opening it for reading in the usual way
  // would wait forever.
  const RunResult run = run_tool(kWavtoh, dir, "x");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, console_gbk(kPrompt + "没有此文件\n"));
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"x.wav"});
}

TEST(SafetyEndToEnd, PosixEndlessWordOnStandardInputKeepsMemoryFlat) {
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    TempDir io;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0 || std::freopen("/dev/zero", "rb", stdin) == nullptr ||
          std::freopen((io / "out").c_str(), "wb", stdout) == nullptr) {
        _exit(127);
      }
      execl(tool.path.c_str(), tool.path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(io / "out"), console_gbk(kPrompt + "没有此文件\n"));
    // The word is cut at 4097 bytes: what stays is the program's own
    // footprint, larger when it is instrumented (AddressSanitizer's shadow).
    const long limitKib = tools_reserve_address_space() ? 48 * 1024 : 16 * 1024;
    EXPECT_LT(usage.ru_maxrss, limitKib) << "KiB at the peak";
    EXPECT_TRUE(names_in(dir.path()).empty());
  }
}

TEST(SafetyEndToEnd, WordsOverTheLimitNameNoFile) {
  // A word of 4096 bytes is a name (of no file here); one more byte and it
  // is refused before any file is looked for.
  TempDir dir;
  for (std::size_t length : {4096u, 4097u, 100000u}) {
    const RunResult run = run_tool(kWavtoh, dir, std::string(length, 'w') + "\nrest");
    EXPECT_EQ(run.exitStatus, 1) << length;
    EXPECT_EQ(run.out, console_gbk(kPrompt + "没有此文件\n")) << length;
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

// RIFF header, then `before` empty JUNK chunks, the format chunk, `between`
// more, and a data chunk of two samples.
std::string junk_file(std::size_t before, std::size_t between) {
  const std::string junk = chunk("JUNK", "");
  std::string body = "WAVE";
  for (std::size_t i = 0; i < before; ++i) body += junk;
  body += chunk("fmt ", fmt_payload(1, 1, 8000, 8));
  for (std::size_t i = 0; i < between; ++i) body += junk;
  body += chunk("data", "\x10\x20");
  return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(SafetyEndToEnd, EachChunkSearchSkipsAtMost65536Chunks) {
  struct Case {
    std::size_t before;
    std::size_t between;
    bool converts;
  };
  for (const Case& c :
       {Case{65536, 0, true}, Case{65537, 0, false}, Case{0, 65536, true}, Case{0, 65537, false}}) {
    SCOPED_TRACE(std::to_string(c.before) + " before the format chunk, " +
                 std::to_string(c.between) + " before the data chunk");
    TempDir dir;
    const std::string file = junk_file(c.before, c.between);
    write_file(dir / "j.wav", file);
    const RunResult run = run_tool(kWavtoh, dir, "j");
    const auto riffSize = static_cast<std::uint32_t>(file.size() - 8);
    const std::string riffLines = "WAV格式文件\nwav文件数据大小:" + std::to_string(riffSize) + "\n";
    if (c.converts) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.out, console_gbk(kPrompt + report_utf8(riffSize) + report_utf8(riffSize) +
                                     data_utf8(2)));
      EXPECT_EQ(read_file(dir / "wav_j.h"),
                wavtoh_header_gbk("wav_j", 2, "0.000250", "0x10,0x20,\r\n};\r\n"));
    } else {
      EXPECT_EQ(run.exitStatus, 1);
      const std::string walked =
          c.before > 0 ? riffLines : report_utf8(riffSize) + report_utf8(riffSize);
      EXPECT_EQ(run.out, console_gbk(kPrompt + walked + "不是WAV格式文件\n\a不是WAV文件"));
    }
  }
}

TEST(SafetyEndToEnd, TypedPathsReadThereAndWriteHere) {
  struct Case {
    std::string typed;
    std::string wavPath;  // where the input lies, from the run's folder
    std::string name;     // the outputs' name
    std::string array;
  };
  std::vector<Case> cases = {
      {"sub/chime", "sub/chime.wav", "chime", "wav_chime"},
      {"a/b.c/door.open", "a/b.c/door.open.wav", "door.open", "wav_door_open"},
      {"sub//x", "sub/x.wav", "x", "wav_x"},
      {"./x", "x.wav", "x", "wav_x"},
  };
  const char* wrapper = std::getenv("WAVTOH_TEST_WRAPPER");
  if (wrapper != nullptr && std::string_view(wrapper) == "wine") {
    cases.push_back({"sub\\chime", "sub/chime.wav", "chime", "wav_chime"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempDir dir;
    fs::create_directories((dir / c.wavPath).parent_path());
    write_file(dir / c.wavPath, pcm8_mono("\x42"));
    const RunResult run = run_tool(kAdpcmlab, dir, c.typed);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(read_file(dir / ("wav_" + c.name + ".h")),
              adpcmlab_header_gbk(c.array, 1, "0.000125", "0x42\r\n};\r\n"));
    EXPECT_EQ(read_file(dir / ("m" + c.name + ".m")), "t=0:1:0;\r\ny=[ 66];\r\nplot(t,y,'r');");
  }
}

TEST(SafetyEndToEnd, PosixBothToolsRunOnA128KiBStack) {
  for (const Tool& tool : kBothTools) {
    TempDir dir;
    write_file(dir / "s.wav", pcm8_mono(std::string(100000, '\x70')));
    EXPECT_EQ(run_shell("cd '" + dir.path().string() + "' && ulimit -s 128 && echo s | '" +
                        tool.path + "' > /dev/null"),
              0)
        << tool.name;
  }
}

// An RF64 file: its 32-bit sizes left open, the real data size in ds64.
std::string rf64(std::uint64_t dataSize, std::string_view samples, std::string_view after) {
  const auto le64 = [](std::uint64_t v) {
    return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
  };
  std::string body = "WAVE" + chunk("ds64", le64(0) + le64(dataSize) + le64(0) + le32(0)) +
                     chunk("fmt ", fmt_payload(1, 1, 8000, 8)) +
                     chunk_claiming("data", 0xFFFFFFFFu, samples);
  body += after;
  return "RF64" + le32(0xFFFFFFFFu) + body;
}

TEST(SafetyEndToEnd, Rf64DataSizeComesFromDs64) {
  // ffmpeg puts a LIST chunk after the data: it must not become samples,
  // and nothing is missing, whatever the open size field says.
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / "x.wav", rf64(3, "abc", std::string(1, '\0') + chunk("LIST", "INFOtail")));
    const RunResult run = run_tool(tool, dir, "x");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find(console_gbk(data_utf8(-1))), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(console_gbk("数据块不完整")), std::string::npos);
    const std::string entries = tool == kWavtoh ? "0x61,0x62,0x63," : "0x61,0x62,0x63";
    EXPECT_NE(read_file(dir / "wav_x.h").find("{//"), std::string::npos);
    EXPECT_TRUE(read_file(dir / "wav_x.h").ends_with("\t" + entries + "\r\n};\r\n"));
  }
}

TEST(SafetyEndToEnd, Rf64WhoseDs64SizesAre0RunsToTheEndWithTheWarning) {
  // What an RF64 writer streaming to a pipe leaves: every ds64 size 0. The
  // data is all there is to the end of the file, and the report says so.
  for (const Tool& tool : kBothTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir;
    write_file(dir / "x.wav", rf64(0, "abcde", ""));
    const RunResult run = run_tool(tool, dir, "x");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.out.find(console_gbk(data_utf8(-1) + "\a数据块不完整,实际数据大小(byte):5\n")),
              std::string::npos)
        << run.out;
    const std::string entries =
        tool == kWavtoh ? "0x61,0x62,0x63,0x64,0x65," : "0x61,0x62,0x63,0x64,0x65";
    EXPECT_TRUE(read_file(dir / "wav_x.h").ends_with("\t" + entries + "\r\n};\r\n"));
  }
}

TEST(SafetyEndToEnd, Rf64DataOneByteUnder4GiBIsConvertedNotRefused) {
  // 4 GiB - 1 bytes, the most a 32-bit size can say, is converted: the report
  // shows before the copy, and the copy is interrupted there.
  TempDir dir;
  const std::uint64_t dataSize = 0xFFFFFFFFu;
  write_file(dir / "x.wav", rf64(dataSize, "", ""));
  fs::resize_file(dir / "x.wav", fs::file_size(dir / "x.wav") + dataSize);
  const RunResult run = run_program_until(kWavtoh.path, dir.path(), "x", console_gbk(data_utf8(-1)),
                                          [&](int pid) { kill(pid, SIGINT); });
  EXPECT_EQ(run.out.find(console_gbk("不是WAV文件")), std::string::npos) << run.out;
  EXPECT_NE(run.exitStatus, 1) << "ended by the interrupt, not by a refusal";
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"x.wav"});
}

TEST(SafetyEndToEnd, Rf64DataOver4GiBIsRefusedWhole) {
  // A sparse file of 5 GiB of data: never cut to what 32 bits can say.
  const std::uint64_t dataSize = 5ull << 30;
  TempDir dir;
  write_file(dir / "x.wav", rf64(dataSize, "", ""));
  fs::resize_file(dir / "x.wav", fs::file_size(dir / "x.wav") + dataSize);
  const RunResult run = run_tool(kWavtoh, dir, "x");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.out.ends_with(console_gbk("\a不是WAV文件"))) << run.out;
  EXPECT_EQ(run.err,
            "x.wav: data chunk of 5368709120 bytes, more than one array can hold (4 GiB)\n");
  EXPECT_EQ(read_file(dir / "wav_x.h"), "");
}

}  // namespace
