#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/prepared_sound.h"
#include "audio/sound_options.h"
#include "base/result.h"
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

// One sound of the bank, made.
struct BankSoundMade {
  SoundFacts facts;
  std::uint32_t bytes = 0;  // its bytes in the bank's data
};

struct BankResult {
  // Each sound made, or why not, in the job's order; none when the bank
  // failed before a sound was made.
  std::vector<Result<BankSoundMade>> entries;
  // The data's size, once the header and the previews are in place; or why
  // not ("a sound of the bank could not be made" when one of them failed).
  Result<std::uint64_t> written;
};

// Either the header and every preview are put in place whole, or none is
// touched: a bank with a sound missing is no bank.
BankResult convert_bank(const BankJob& job);
