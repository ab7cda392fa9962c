/*
 * Adapts prepared sounds and spools to the SampleSource that the header writer reads, treating a
 * short read or a SoundError as a failed read. PlayedSamples decodes an ADPCM array back into the
 * samples the chip plays, one nibble at a time. append_sound_array streams a prepared sound into a
 * spool in 16 KiB blocks, either raw or through the search encoder, and reports the array's size
 * and ADPCM start.
 */
#include "cli/sound_array.h"

#include <algorithm>

#include "adpcm/adpcm_search_encoder.h"
#include "audio/sound_error.h"

namespace {

constexpr std::size_t kBlock = std::size_t{16} * 1024;

}  // namespace

bool PreparedSamples::read(std::span<std::uint8_t> out) {
  try {
    // A read succeeds only if it fills `out` completely. A partial read counts as a failure.
    return sound_.read(out) == out.size();
  } catch (const SoundError&) {
    return false;
  }
}

bool SpoolSamples::read(std::span<std::uint8_t> out) {
  try {
    return spool_.read(out) == out.size();
  } catch (const SoundError&) {
    return false;
  }
}

PlayedSamples::PlayedSamples(SampleSource& array, SampleCodec codec, AdpcmStartFacts start,
                             std::uint64_t samples)
    : array_(array),
      codec_(codec),
      state_(state_at(start.pred, start.index)),
      codesLeft_(packed_size(samples)) {}

bool PlayedSamples::read(std::span<std::uint8_t> out) {
  if (codec_ == SampleCodec::Raw) return array_.read(out);
  for (std::uint8_t& sample : out) {
    // An even sample starts a byte, its code in the high nibble.
    if (played_ % 2 == 0 && nextCode_ == codes_.size()) {
      // Never past the codes' end: a source fails a read it cannot fill.
      codes_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, codesLeft_)));
      // An empty refill means every code byte has been used. Asking for more samples than the
      // array holds therefore fails instead of reading past its end.
      if (codes_.empty() || !array_.read(codes_)) return false;
      codesLeft_ -= codes_.size();
      nextCode_ = 0;
    }
    const std::uint8_t byte = codes_[nextCode_];
    // The high nibble is taken first, and the byte advances only after its low nibble. For
    // example, 0xA3 gives code 10, then code 3.
    std::uint8_t code = byte >> 4;
    if (played_ % 2 == 1) {
      code = byte & 0x0F;
      ++nextCode_;
    }
    sample = adpcm_decode_code(&state_, code);
    ++played_;
  }
  return true;
}

namespace {

Failure unread() { return Failure{"its prepared samples could not be read back"}; }

// Throws SoundError when a spool fails.
Result<SoundArray> append_array(PreparedSound& sound, SampleCodec codec, Spool<std::uint8_t>& out) {
  const std::uint64_t count = sound.facts().sampleCount;
  // The block is no larger than the sound, so a short sound allocates only its own size.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count)));
  sound.rewind();
  PreparedSamples samples(sound);
  if (codec == SampleCodec::Raw) {
    for (std::uint64_t done = 0; done < count; done += block.size()) {
      block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - done)));
      if (!samples.read(block)) return unread();
      out.write(std::span<const std::uint8_t>(block));
    }
    return SoundArray{count, {}};
  }
  // The first block chooses the start (from its opening kStartWindow
  // samples); the search then needs only the few samples it looks ahead.
  if (!samples.read(block)) return unread();
  const AdpcmState start = choose_start(block);
  SearchEncoderStream encoder(start);
  std::vector<std::uint8_t> codes;
  // Two codes pack into a byte, so a block of n samples needs about n/2 bytes.
  codes.reserve(block.size() / 2 + 1);
  for (std::uint64_t done = 0;;) {
    codes.clear();
    encoder.add(block, codes);
    out.write(std::span<const std::uint8_t>(codes));
    done += block.size();
    // `done` grows by the size of each block read, and the last block is trimmed to the remainder.
    // The loop therefore ends on exactly `count`.
    if (done == count) break;
    block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - done)));
    if (!samples.read(block)) return unread();
  }
  codes.clear();
  // finish emits whatever codes the stream still holds after the last sample.
  encoder.finish(codes);
  out.write(std::span<const std::uint8_t>(codes));
  return SoundArray{packed_size(count), {start.pred, start.index}};
}

}  // namespace

Result<SoundArray> append_sound_array(PreparedSound& sound, SampleCodec codec,
                                      Spool<std::uint8_t>& out) {
  try {
    return append_array(sound, codec, out);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}
