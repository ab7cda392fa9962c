#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cheader/array_format.h"
#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// A bank: several sounds in one header, for firmware that plays sound N by
// its id. The sounds' bytes follow each other in one data array (in far
// pieces when the avr-gcc style needs them, cheader/far_pieces.h); a
// table gives each sound's place in it, its length, rate and codec.
// Firmware reads through two macros of the header:
//   <BANK>_GET(id, &sound)  copies the table's entry, a struct wavtoh_sound
//   <BANK>_BYTE(offset)     byte `offset` of the data
// whatever the style keeps where.

struct BankSound {
  std::string id;      // the enum constant, such as SOUNDS_DOOR
  std::string source;  // the sound file's name for the comment, in the header's encoding
  std::uint32_t rate;
  std::uint32_t sampleCount;
  SampleCodec codec;
  AdpcmStartFacts start;  // for Adpcm
  std::uint32_t bytes;    // its bytes in the data
};

struct BankFacts {
  std::string_view prefix;  // a lower-case C identifier: the names' common start
  ArrayStyle style;
  std::vector<BankSound> sounds;
};

// The data array's name: <prefix>_data.
std::string bank_data_name(std::string_view prefix);

// Writes the header; `data` gives every sound's bytes, one sound after the
// other. Or samples_unread() when they could not be read: the file is not
// whole.
Result<void> write_bank_header(TextWriter& header, const BankFacts& facts, SampleSource& data);
