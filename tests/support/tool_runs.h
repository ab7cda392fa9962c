#pragma once

// Ways the end-to-end tests run a tool: with a typed word in a folder, or
// through the shell. tests/support/tools_under_test.h names the two tools.

#include <ostream>
#include <string>
#include <string_view>

#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"

namespace testing_support {

struct Tool {
  std::string name;  // as the program names itself in --help and --version
  std::string path;  // the program the tests run

  bool operator==(const Tool&) const = default;
};

// Test names and failure messages show a tool by its name, not its path.
inline void PrintTo(const Tool& tool, std::ostream* os) { *os << tool.name; }

// Runs `tool` in `dir` with `typed` on standard input.
RunResult run_tool(const Tool& tool, const TempDir& dir, std::string_view typed);

// The shell words that start `tool`: its quoted path, behind
// WAVTOH_TEST_WRAPPER when that is set, as run_program does.
std::string shell_words(const Tool& tool);

// Runs `command` in the shell; its exit status, or -1 when a signal ended it.
int run_shell(const std::string& command);

// Runs `tool` in `dir` with `words`, its arguments and the redirections
// both shells know (<, >, >>, 2>), through the shell of its platform: sh, or
// Wine's cmd for the Windows build, so that a redirection opens a Windows
// file as it would for a user. Its exit status, or -1.
int run_in_shell(const Tool& tool, const TempDir& dir, const std::string& words);

// The path the tools make of a folder and a file name in it: joined by the
// separator of their platform ('\' for the Windows build under Wine).
std::string made_path(const std::string& folder, const std::string& name);

// A program that runs `tool`, for a Makefile or a CMake rule to run: the
// tool itself, or behind WAVTOH_TEST_WRAPPER a script in `scratch` (made
// there once) that runs it there.
std::string program_for_rules(const Tool& tool, const TempDir& scratch);

// False for a wavtoh built without the audio front end (the Windows build,
// run under Wine through WAVTOH_EXE): it converts at the prompt only, and
// the tests of `wavtoh [options] FILE...` skip.
bool has_command_line_mode(const Tool& tool);

// True when the tools reserve far more address space than they use, so that
// a limit on it (RunOptions::memoryLimit) says nothing: built with
// AddressSanitizer (terabytes of it), or run under valgrind or Wine.
bool tools_reserve_address_space();

// Leaves in `dir` the files of a finished run of `tool` on a short x.wav,
// then puts `nextInput` at x.wav; returns the folder's files as they now are.
Files earlier_run_then(const Tool& tool, const TempDir& dir, std::string_view nextInput);

}  // namespace testing_support
