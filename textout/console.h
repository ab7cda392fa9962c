#pragma once

#include <memory>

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
ConsoleOutput prepare_console_output();
