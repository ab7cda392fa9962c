#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_options.h"
#include "base/result.h"
#include "cheader/sound_header.h"
#include "textout/encoding.h"

// The settings a bank's sound may have of its own.
struct SoundSettings {
  SoundOptions sound;
  SampleCodec codec = SampleCodec::Raw;
};

// What `wavtoh [options] FILE...` asks for.
struct CommandLine {
  std::vector<std::string> files;  // "-" is standard input
  SoundOptions sound;
  ArrayStyle style = ArrayStyle::Flash;
  Encoding text = Encoding::Gbk;
  std::string name;     // the array's name, for one input; empty: from the file
  std::string output;   // -o: a file for one input, a folder for several
  std::string preview;  // --preview: the same
  bool quiet = false;
  SampleCodec codec = SampleCodec::Raw;
  // --fit: the bytes the array may take; the rate and codec are chosen. With
  // --rate or --codec given, only that rate or codec is tried.
  std::optional<std::uint32_t> fit;
  bool rateGiven = false;
  bool codecGiven = false;
  // --bank: the header all the files go into, and each file's settings
  // (--rate, --codec, --gain and --fade given before it), in their order.
  std::string bank;
  std::vector<SoundSettings> perFile;
};

// Parses the arguments (argv[0] is the program), or says why they cannot be
// used: the line for standard error after "wavtoh: ", where the run ends with
// status 2.
Result<CommandLine> parse_command_line(int argc, char** argv);
