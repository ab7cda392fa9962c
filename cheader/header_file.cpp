/*
 * Writes the single-sound header: a comment block with rate and bit depth, an optional size
 * define, and the samples as one array, streamed in blocks from a SampleSource and copied to any
 * sinks. write_array_entries is also what banks and far pieces write their arrays with.
 */
#include "cheader/header_file.h"

#include <algorithm>

#include "textout/byte_runs.h"
#include "textout/texts.h"

namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;

// "/*", the title, the two attribution lines and the sample-rate line.
void write_comment_opening(TextWriter& header, const HeaderFacts& facts) {
  header.text(texts::kCommentOpen);
  header.text(texts::kCreditLine);
  header.text(texts::kDateLine);
  header.print(texts::kCommentRate, {facts.sampleRate});
}

// The mono line, the bit depth and the end of the comment block.
void write_comment_mono(TextWriter& header, const HeaderFacts& facts) {
  header.text(texts::kCommentMono);
  header.print(texts::kCommentBits, {facts.bitsPerSample});
  header.text(texts::kCommentClose);
}

}  // namespace

Result<void> write_array_entries(TextWriter& header, std::uint32_t count, bool commaAfterLast,
                                 SampleSource& samples, std::span<SampleSink* const> sinks) {
  static std::uint8_t block[kBlock];  // static: the tools run on a small stack
  ByteRun array{header, commaAfterLast ? kArrayEntries : kArrayEntriesLastBare, count};
  for (SampleSink* sink : sinks) sink->begin(count);
  std::uint32_t done = 0;
  while (done < count) {
    // At most 64 KiB a round: 100000 samples go as 65536, then 34464.
    const std::size_t n = std::min<std::size_t>(count - done, kBlock);
    // A short read returns before the sinks' end(), so a sink that saw begin() may not see end().
    if (!samples.read({block, n})) return samples_unread();
    write_byte_run(array, block, n);
    for (SampleSink* sink : sinks) sink->take({block, n});
    done += static_cast<std::uint32_t>(n);
  }
  for (SampleSink* sink : sinks) sink->end();
  return {};
}

double duration_seconds(std::uint32_t dataSize) {
  constexpr float kSecondsPerByte = 0.000125f;
  // The single-precision factor is slightly above 1/8000, so 8000 bytes give about 1.0000000475 s,
  // not exactly 1.
  return static_cast<double>(dataSize) * static_cast<double>(kSecondsPerByte);
}

HeaderWritten write_header_file(TextWriter& header, const HeaderFacts& facts,
                                const HeaderLayout& layout, SampleSource& samples,
                                std::span<SampleSink* const> sinks) {
  write_comment_opening(header, facts);
  // Two channels return right after the opening and the stereo line; nothing below is written.
  if (facts.channels == 2) {
    header.text(texts::kCommentStereo);
    return HeaderWritten::StereoComment;
  }
  write_comment_mono(header, facts);
  if (layout.sizeDefine) header.print("\n%s   %d\n", {facts.sizeDefine, facts.sampleCount});
  header.print(texts::kArrayHead,
               {facts.array, facts.sampleCount, duration_seconds(facts.sampleCount)});
  const bool whole = static_cast<bool>(
      write_array_entries(header, facts.sampleCount, layout.commaAfterLast, samples, sinks));
  header.text("\n};\n");
  // The array is closed with }; even when the source failed, so only the returned value tells a
  // short array from a whole one.
  return whole ? HeaderWritten::Array : HeaderWritten::SourceFailed;
}
