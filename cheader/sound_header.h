#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cheader/array_format.h"
#include "cheader/header_file.h"
#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// The header file of the command line: the interactive run's comment block
// and array, but telling the real rate and duration, with the rate and the
// sample count as constants the firmware can use, an include guard, and the
// array declared the way the target compiler wants it. With the avr-gcc
// style, a sound of more than 32767 bytes is written in far pieces
// (cheader/far_pieces.h) with a reader function, <array>_byte(i).

struct SoundHeaderFacts {
  std::string_view array;   // a valid C identifier
  std::string_view source;  // the sound file's name for the comment, in the header's encoding
  std::uint32_t rate;
  std::uint32_t sampleCount;
  ArrayStyle style;
  SampleCodec codec = SampleCodec::Raw;
  std::uint32_t arrayBytes = 0;  // entries of the array; for Raw, sampleCount
  AdpcmStartFacts start{};       // for Adpcm
};

// The codec's name as the command line spells it: "raw" or "adpcm".
std::string_view codec_name(SampleCodec codec);

// A file's name as a C comment can hold it: no line break, no "*/".
std::string comment_safe(std::string_view name);

// The prefix of the constants: the array's name in capitals.
std::string macro_prefix(std::string_view array);

// Or samples_unread(): the file is not whole. `samples` gives the array's
// entries: the samples, or for Adpcm the packed codes.
Result<void> write_sound_header(TextWriter& header, const SoundHeaderFacts& facts,
                                SampleSource& samples);
