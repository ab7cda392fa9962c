#pragma once

#include <cstdint>
#include <span>

#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// The writer of the header file wav_<name>.h: the comment block, for the lab
// the size constant, and the samples as a "flash unsigned char" array, ten
// entries a line. Whoever produced the samples.

enum class HeaderWritten {
  Array,          // the whole comment block and the whole array
  StereoComment,  // the comment block, left open at its stereo line; no array
  SourceFailed,   // the samples could not be read: the file is not whole
};

HeaderWritten write_header_file(TextWriter& header, const HeaderFacts& facts,
                                const HeaderLayout& layout, SampleSource& samples,
                                std::span<SampleSink* const> sinks);

// The array's entries, ten to a line, as they stream from `samples`; each
// sink gets a copy. Or samples_unread().
Result<void> write_array_entries(TextWriter& header, std::uint32_t count, bool commaAfterLast,
                                 SampleSource& samples, std::span<SampleSink* const> sinks);

// Seconds of sound at one byte per sample at 8 kHz, whatever the real format:
// the factor is the single-precision 0.000125, as the firmware side uses it.
double duration_seconds(std::uint32_t dataSize);
