#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "textout/byte_sink.h"
#include "textout/encoding.h"

// Sets standard output up for the tools' texts and tells how they must be
// encoded there. Pipes and files always get the canonical GBK bytes (the
// stream is switched to binary, so no platform adds a CR). A terminal whose
// locale uses UTF-8 gets UTF-8, so the Chinese texts read correctly on an
// ordinary Linux terminal; a Windows console gets them through the system's
// code page 936 converter, whatever the console's own code page. Only the
// character type follows the locale: numbers are formatted by the tools.
// On POSIX it also makes a closed pipe and a file-size limit fail writes
// instead of ending the process.
struct ConsoleOutput {
  std::unique_ptr<ByteSink> sink;
  Encoding encoding;  // of the tools' texts on the way to the sink
};

// What the file names in a run's lines are. On Windows the console shows
// them by it; elsewhere, and on Windows in a pipe or file, they go out as
// they are.
enum class NameBytes {
  // Typed at the prompt, in the system's code page: shown as they always
  // have been (standard output through code page 936 with the tools' texts,
  // standard error's bytes as the console reads them).
  Typed,
  // The command line's UTF-8: the Windows console shows the run's lines and
  // standard error's as UTF-8.
  Utf8,
};

ConsoleOutput prepare_console_output(NameBytes names);

// Standard error as the run's lines and reasons go there (see
// prepare_console_output, which must come first).
std::unique_ptr<ByteSink> standard_error_sink();
// The same for one line, unbuffered. False when it did not arrive.
bool write_standard_error(std::string_view bytes);

// How many of `bytes` form whole UTF-8 characters: a character cut at the
// end is left for the bytes that follow. What the Windows console takes in
// one write; here on every system, so that it is tested everywhere.
std::size_t whole_utf8_length(std::string_view bytes);
