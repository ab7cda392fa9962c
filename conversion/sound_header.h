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

// What the array holds.
enum class SampleCodec {
  Raw,    // one 8-bit unsigned sample a byte
  Adpcm,  // 4-bit codes, two a byte (adpcm/adpcm_search_encoder.h), for adpcm_decode_code
};

// Where the decoder of ADPCM codes starts: the prediction and the index into
// the step table.
struct AdpcmStartFacts {
  std::uint8_t pred = 0;
  int index = 0;
};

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

// The prefix of the constants: the array's name in capitals.
std::string macro_prefix(std::string_view array);

// False when the samples could not be read: the file is not whole. `samples`
// gives the array's entries: the samples, or for Adpcm the packed codes.
bool write_sound_header(TextWriter& header, const SoundHeaderFacts& facts, SampleSource& samples,
                        std::span<SampleSink* const> sinks = {});
