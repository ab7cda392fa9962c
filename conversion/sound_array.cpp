/*
 * Adapts a prepared sound and bytes in memory to the SampleSource the header writer reads, and
 * builds a sound's whole array in memory, raw or ADPCM-coded.
 */
#include "conversion/sound_array.h"

#include <algorithm>

#include "adpcm/adpcm_search_encoder.h"
#include "audio/sound_error.h"

// A SoundError while reading becomes false, like a short read.
bool PreparedSamples::read(std::span<std::uint8_t> out) {
  try {
    return sound_.read(out) == out.size();
  } catch (const SoundError&) {
    return false;
  }
}

bool MemorySamples::read(std::span<std::uint8_t> out) {
  // All or nothing: a request longer than what remains copies nothing and leaves done_ where it
  // was.
  if (out.size() > bytes_.size() - done_) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(done_), out.size(), out.begin());
  done_ += out.size();
  return true;
}

std::optional<SoundArray> make_sound_array(PreparedSound& sound, SampleCodec codec) {
  std::vector<std::uint8_t> samples(sound.facts().sampleCount);
  sound.rewind();
  PreparedSamples source(sound);
  if (!source.read(samples)) return std::nullopt;
  if (codec == SampleCodec::Raw) return SoundArray{std::move(samples), {}, {}};
  // The search encoder looks ahead over the samples: they are all in memory.
  AdpcmCoding coding = encode_for_firmware(samples);
  // The encoder's own start state goes with the codes, so a decoder plays what was measured.
  return SoundArray{
      std::move(coding.packed), std::move(coding.decoded), {coding.start.pred, coding.start.index}};
}
