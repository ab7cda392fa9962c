/*
 * Handles --help and --version for every tool, and runs a tool's entry point so that running out
 * of memory is reported and gives exit status 1. On Windows, the wide arguments become UTF-8
 * strings, passed on as a null-ended char* array to the narrow run_guarded.
 */
#include "apps/common/standard_options.h"

#include <new>

#ifdef _WIN32
#include <string>
#include <vector>

#include "fileio/file_names.h"
#endif

#include "textout/diagnostics.h"

std::optional<int> handle_standard_options(int argc, char** argv, std::string_view tool,
                                           std::string_view usage, TextWriter& console) {
  // Without an argument, or with anything else in argv[1], the tool goes on.
  if (argc < 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "--help") {
    console.text(usage);
  } else if (option == "--version") {
    console.print("%s %s\n", {tool, std::string_view(WAVTOH_VERSION)});
  } else {
    return std::nullopt;
  }
  // The status is 0 only if the console took the whole text.
  return console.flush() ? 0 : 1;
}

int run_guarded(std::string_view tool, int (*run)(int, char**), int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    report_reason(tool, "out of memory");
    return 1;
  }
}

#ifdef _WIN32

int run_guarded(std::string_view tool, int (*run)(int, char**), int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  std::vector<char*> pointers;
  try {
    for (int k = 0; k < argc; ++k) arguments.push_back(utf8_from_wide(argv[k]));
    // Pointers are taken only once every string is stored, because growing the vector could move
    // the buffers of short strings.
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);  // argv[argc], as main gets it
  } catch (const std::bad_alloc&) {
    report_reason(tool, "out of memory");
    return 1;
  }
  // The run itself is outside this try, so the narrow overload reports its failures.
  return run_guarded(tool, run, argc, pointers.data());
}

#endif
