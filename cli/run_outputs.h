#pragma once

#include <string>
#include <vector>

#include "base/result.h"

// The outputs a run would make, looked at before anything is decoded.

// Where an output named `path` goes: "-" (standard output) for "-" and for a
// name that is the process's own standard output (/dev/stdout, a link to
// /proc/self/fd/1, the file standard output is redirected to), else `path`.
std::string output_destination(const std::string& path);

// A name as one file, absolute and without "." and "..": the same for
// ./x and ../d/x, also for files that are not there yet.
std::string spelled_whole(const std::string& path);

// How an output is named in messages: "standard output" for "-".
std::string shown_output(const std::string& path);

// One output a run would make.
struct PlannedOutput {
  std::string path;   // "-": standard output
  std::string what;   // "header", "preview"
  std::string input;  // the input it is made from
};

// Whether none of `outputs` would replace one of `inputs` ("-" is standard
// input): the same regular file, however it is spelled or linked. Why not in
// words that name both.
Result<void> check_no_input_replaced(const std::vector<PlannedOutput>& outputs,
                                     const std::vector<std::string>& inputs);
