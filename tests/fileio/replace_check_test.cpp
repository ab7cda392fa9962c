// The one check before an output's name is replaced, under both policies:
// the tools' own names replace a pipe there, the command line's refuse it
// and any name in /dev or /proc; what creating or renaming would end in
// (a folder there, a name too long) is refused under both.
#include "fileio/replace_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Defaults describe a name that may be replaced: no system folder, no link, not special, no error.
// Each case spells out only what differs.
struct Expected {
  std::string systemFolder;
  bool throughLink = false;
  bool special = false;
  int error = 0;
};

// Runs one policy and compares every field. replaceable() must be true exactly when there is no
// system folder, nothing special and a zero error. throughLink alone never blocks replacing.
void expect_check(const std::string& path, SpecialNames names, const Expected& expected) {
  SCOPED_TRACE(path + (names == SpecialNames::Refused ? " (refused)" : " (replaced)"));
  const ReplaceCheck check = check_replace(path, names);
  EXPECT_EQ(check.systemFolder, expected.systemFolder);
  EXPECT_EQ(check.throughLink, expected.throughLink);
  EXPECT_EQ(check.special, expected.special);
  EXPECT_EQ(check.error, expected.error);
  EXPECT_EQ(check.replaceable(),
            expected.systemFolder.empty() && !expected.special && expected.error == 0);
}

TEST(ReplaceCheck, EachPolicyRefusesItsOwn) {
  TempDir dir;
  write_file(dir / "earlier.h", "x");
  fs::create_directory(dir / "folder.h");
  ASSERT_EQ(mkfifo((dir / "pipe.h").c_str(), 0600), 0);
  fs::create_symlink("pipe.h", dir / "link to pipe.h");
  fs::create_symlink(dir / "nowhere", dir / "dangling.h");
  // One character past NAME_MAX in the last component, so both policies give ENAMETOOLONG.
  const std::string tooLong((dir / std::string(NAME_MAX + 1, 'a')).string());
  struct Case {
    std::string path;
    Expected replaced;  // SpecialNames::Replaced
    Expected refused;   // SpecialNames::Refused
  };
  // A dangling link is taken like a new name under both policies. Only the pipe, directly or
  // through a link, differs between them.
  const Case cases[] = {
      {(dir / "new.h").string(), {}, {}},
      {(dir / "earlier.h").string(), {}, {}},
      {(dir / "dangling.h").string(), {}, {}},
      {(dir / "folder.h").string(), {"", false, false, EISDIR}, {"", false, false, EISDIR}},
      {(dir / "pipe.h").string(), {}, {"", false, true, 0}},
      {(dir / "link to pipe.h").string(), {}, {"", false, true, 0}},
      {tooLong, {"", false, false, ENAMETOOLONG}, {"", false, false, ENAMETOOLONG}},
  };
  for (const Case& c : cases) {
    expect_check(c.path, SpecialNames::Replaced, c.replaced);
    expect_check(c.path, SpecialNames::Refused, c.refused);
  }
}

// These cases run under the Refused policy only.
TEST(ReplaceCheck, CommandLineNamesInTheSystemFoldersAreRefused) {
  TempDir dir;
  fs::create_symlink("/dev/null", dir / "null.h");
  fs::create_symlink("/proc/self", dir / "self");
  fs::create_directory(dir / "sub");
  fs::create_symlink("../null.h", dir / "sub" / "twice.h");
  struct Case {
    std::string path;
    Expected expected;
  };
  // "/dev/no such file" is refused though nothing is there, because its folder decides. twice.h
  // reaches /dev through two links and still sets throughLink. For x.h, the link lies in the
  // folder part, not the last name, so throughLink stays false. "/device.h" shows that only a
  // whole component matches, not a prefix.
  const Case cases[] = {
      {"/dev/null", {"/dev", false, false, 0}},
      {"/dev/no such file", {"/dev", false, false, 0}},
      {"/proc/self/fd/1", {"/proc", false, false, 0}},
      {(dir / "null.h").string(), {"/dev", true, false, 0}},
      {(dir / "sub" / "twice.h").string(), {"/dev", true, false, 0}},
      {(dir / "self" / "x.h").string(), {"/proc", false, false, 0}},  // through the folder's link
      {"/device.h", {}},
  };
  for (const Case& c : cases) expect_check(c.path, SpecialNames::Refused, c.expected);
}

TEST(ReplaceCheck, FolderOfAPath) {
  // folder_of keeps the trailing slash. A bare name gives an empty folder, and a path ending in a
  // slash is its own folder.
  const std::pair<std::string, std::string> cases[] = {
      {"wav_x.h", ""}, {"out/wav_x.h", "out/"}, {"/wav_x.h", "/"}, {"a/b/", "a/b/"}};
  for (const auto& [path, folder] : cases) EXPECT_EQ(folder_of(path), folder) << path;
}

}  // namespace
