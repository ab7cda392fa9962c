#include "tests/support/tool_runs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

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
