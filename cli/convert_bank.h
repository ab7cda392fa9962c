#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/prepared_sound.h"
#include "audio/sound_options.h"
#include "cheader/array_format.h"
#include "textout/encoding.h"

// Several sound files made into one bank header (cheader/bank_header.h),
// each with its own options and codec, and when asked a preview WAV of what
// the chip plays for each.

struct BankEntry {
  std::string input;  // a path, or "-" for standard input
  SoundOptions sound;
  SampleCodec codec = SampleCodec::Raw;
  std::string id;       // its enum constant
  std::string preview;  // where its preview goes; empty: none
};

struct BankJob {
  std::string header;
  std::string prefix;  // the names' common start, a lower-case C identifier
  ArrayStyle style = ArrayStyle::Flash;
  Encoding text = Encoding::Gbk;
  std::vector<BankEntry> entries;
};

struct BankEntryResult {
  bool converted = false;
  std::string reason;  // why not, one line of English
  SoundFacts facts;    // when converted
  std::uint32_t bytes = 0;
};

struct BankResult {
  bool written = false;
  std::string reason;  // why not, when no sound is to blame
  std::vector<BankEntryResult> entries;
  std::uint64_t bytes = 0;  // the data's size, when written
};

// Either the header and every preview are put in place whole, or none is
// touched: a bank with a sound missing is no bank.
BankResult convert_bank(const BankJob& job);
