#pragma once

#include <cstdint>
#include <cstdio>

#include "cheader/sample_stream.h"
#include "prompt/convert_input.h"
#include "textout/text_writer.h"

struct ConvertResult {
  ConvertOutcome outcome;
  // Sample bytes converted; the data size of a stereo file; 0 otherwise.
  std::uint32_t dataSize;
  // Every output file reached the disk without a write error.
  bool filesWritten;
};

// The interactive conversion: prompts on `console`, reads the typed path from
// `nameInput`, converts <path>.wav into wav_<name>.h (and, as the variant
// says, m<name>.m, <name> being its last component) in the current
// directory and prints the closing message of a refused or stereo file.
// `keep`, when given, gets a copy of every sample.
ConvertResult convert_wav(TextWriter& console, std::FILE* nameInput,
                          const ConversionVariant& variant, SampleSink* keep = nullptr);
