#pragma once

#include <optional>
#include <string_view>

#include "textout/text_writer.h"

// The two options every command-line user tries first. When argv[1] is
// --help or --version, prints the usage text or "<tool> <version>" on
// `console` and returns the exit status: 0, or 1 when the console could not
// take it. Any other argument is ignored (nothing returned), as the tools take
// their input from the prompt.
std::optional<int> handle_standard_options(int argc, char** argv, std::string_view tool,
                                           std::string_view usage, TextWriter& console);

// Runs a tool's `run` and turns an allocation failure into one line on
// standard error and status 1. Unwinding gives every unfinished output up, so
// the earlier files stay and no temporary is left.
int run_guarded(std::string_view tool, int (*run)(int, char**), int argc, char** argv);

#ifdef _WIN32
// The same from wmain: the arguments arrive in UTF-16, whatever the system's
// code page can spell, and `run` gets them in UTF-8, as every name is inside
// the tools (fileio/file_names.h).
int run_guarded(std::string_view tool, int (*run)(int, char**), int argc, wchar_t** argv);
#endif
