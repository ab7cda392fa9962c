#pragma once

#include "cli/command_line.h"
#include "textout/text_writer.h"

// `wavtoh --bank HEADER FILE...`: every file into one bank header. Each
// sound's id is <BANK>_<STEM> in capitals, where BANK is --name or the
// header's own stem; previews go into the --preview folder as
// <bank>_<stem>.wav. A file that fails is named on standard error and
// nothing is written. Unless quiet, one line on `console` per sound and one
// for the bank. Returns the exit status: 0 when the bank was written, 1 when
// not, 2 for a command line it cannot use (two files of one id, --preview
// naming no folder).
int run_bank(const CommandLine& line, TextWriter& console);
