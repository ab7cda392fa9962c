#include "tests/support/tool_runs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace testing_support {

RunResult run_tool(const Tool& tool, const TempDir& dir, std::string_view typed) {
  return run_program(tool.path, dir.path(), typed);
}

std::string shell_words(const Tool& tool) {
  const char* wrapper = std::getenv("WAVTOH_TEST_WRAPPER");
  const std::string quotedPath = "'" + tool.path + "'";
  return wrapper != nullptr && *wrapper != '\0' ? std::string(wrapper) + " " + quotedPath
                                                : quotedPath;
}

int run_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_in_shell(const Tool& tool, const TempDir& dir, const std::string& words) {
  const std::string here = "cd '" + dir.path().string() + "' && ";
  if (!runs_under_wine()) return run_shell(here + shell_words(tool) + " " + words);
  // Wine shows the root of the file system as drive Z:; the tool's folder is
  // given as WINEPATH, so that no space in its path can split cmd's command.
  const std::filesystem::path program(tool.path);
  std::string folder = "Z:" + program.parent_path().string();
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return run_shell(here + "WINEPATH='" + folder + "' wine cmd /c '" + program.filename().string() +
                   " " + words + "'");
}

std::string made_path(const std::string& folder, const std::string& name) {
  return folder + (runs_under_wine() ? "\\" : "/") + name;
}

std::string program_for_rules(const Tool& tool, const TempDir& scratch) {
  const char* wrapper = std::getenv("WAVTOH_TEST_WRAPPER");
  if (wrapper == nullptr || *wrapper == '\0') return tool.path;
  // Made once: the rules depend on the program, and a newer one would make
  // everything again.
  const std::filesystem::path script = scratch / tool.name;
  if (!std::filesystem::exists(script)) {
    write_file(script, "#!/bin/sh\nexec " + shell_words(tool) + " \"$@\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  return script.string();
}

bool has_command_line_mode(const Tool& tool) {
  TempDir dir;
  RunOptions options;
  options.arguments = {"-q"};  // no FILE: refused by the parser, where there is one
  return run_program(tool.path, dir.path(), "", options).err.find("decodes no sound files") ==
         std::string::npos;
}

bool tools_reserve_address_space() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return std::getenv("WAVTOH_TEST_WRAPPER") != nullptr;
}

Files earlier_run_then(const Tool& tool, const TempDir& dir, std::string_view nextInput) {
  write_file(dir / "x.wav", pcm8_mono("earlier"));
  EXPECT_EQ(run_tool(tool, dir, "x").exitStatus, 0) << "the earlier run of " << tool.name;
  write_file(dir / "x.wav", nextInput);
  return files_in(dir.path());
}

}  // namespace testing_support
