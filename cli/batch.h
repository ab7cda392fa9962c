#pragma once

#include "cli/command_line.h"
#include "textout/text_writer.h"

// Converts every file the command line names, in turn. A file that fails is
// named on standard error with the reason and makes no output; the others
// still convert. Unless quiet, one line on `console` per converted file.
// Returns the exit status: 0 when every file converted, else 1; 2, with
// nothing converted, when several files are given and -o or --preview names
// no folder.
int run_batch(const CommandLine& line, TextWriter& console);
