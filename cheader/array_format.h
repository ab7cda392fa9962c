#pragma once

#include <cstdint>

// How the command line's headers declare their arrays, and what the arrays
// hold.

enum class ArrayStyle {
  Flash,   // "flash unsigned char": compilers that know the keyword
  AvrGcc,  // "const unsigned char ... PROGMEM" with <avr/pgmspace.h>
  PlainC,  // "const unsigned char": ESP32, RP2040, a host
};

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
