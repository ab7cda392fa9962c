#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "conversion/header_file.h"
#include "conversion/sample_path.h"
#include "textout/text_writer.h"

// The header file of the command line: the interactive run's comment block
// and array, but telling the real rate and duration, with the rate and the
// sample count as constants the firmware can use, an include guard, and the
// array declared the way the target compiler wants it.

enum class ArrayStyle {
  Flash,   // "flash unsigned char": compilers that know the keyword
  AvrGcc,  // "const unsigned char ... PROGMEM" with <avr/pgmspace.h>
  PlainC,  // "const unsigned char": ESP32, RP2040, a host
};

struct SoundHeaderFacts {
  std::string_view array;   // a valid C identifier
  std::string_view source;  // the sound file's name for the comment, in the header's encoding
  std::uint32_t rate;
  std::uint32_t sampleCount;
  ArrayStyle style;
};

// The prefix of the constants: the array's name in capitals.
std::string macro_prefix(std::string_view array);

// False when the samples could not be read: the file is not whole.
bool write_sound_header(TextWriter& header, const SoundHeaderFacts& facts, SampleSource& samples,
                        std::span<SampleSink* const> sinks = {});
