#pragma once

// The two programs under test, named once for every test that runs them.
// The build passes its own through the tools_under_test target
// (tests/CMakeLists.txt); WAVTOH_EXE and ADPCMLAB_EXE in the environment name
// others, such as the Windows build run under Wine (see WAVTOH_TEST_WRAPPER).

#include <cstdlib>
#include <string>

#include "tests/support/tool_runs.h"

#if !defined(WAVTOH_EXE) || !defined(ADPCMLAB_EXE) || !defined(WAVTOH_VERSION)
#error "a test that runs the tools links the tools_under_test target"
#endif

namespace testing_support {

// The program the environment variable `variable` names, else `built`.
inline std::string program_under_test(const char* variable, const char* built) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : built;
}

inline const Tool kWavtoh{"wavtoh", program_under_test("WAVTOH_EXE", WAVTOH_EXE)};
inline const Tool kAdpcmlab{"adpcmlab", program_under_test("ADPCMLAB_EXE", ADPCMLAB_EXE)};
inline const Tool kBothTools[] = {kWavtoh, kAdpcmlab};

// The version both tools report.
inline const std::string kToolVersion = WAVTOH_VERSION;

}  // namespace testing_support
