#pragma once

#include <cstdint>

#include "audio/resampler.h"
#include "audio/sound_decoder.h"
#include "audio/decoded_length.h"
#include "audio/spool.h"

// The decoded sound as one channel at the output rate.
struct MonoSignal {
  Spool<float> samples;
  std::uint64_t inputFrames = 0;
  DecodedLength length;  // inputFrames against what the file announced
  float peak = 0;        // largest magnitude
  // Every sample is exactly one of the 256 8-bit levels (an 8-bit sound kept
  // at its rate): such a sound needs no dither to stay as it is.
  bool onLevels = true;
};

// The first pass: decodes block by block, mixes each frame to the mean of its
// channels, resamples to `rate` unless the sound already has it, and spools the
// result, so that memory stays the same whatever the sound's length. A file
// that ends before the frames it announces, or whose decoder stops after some
// frames, gives those frames, and `length` says so. Throws SoundError when the
// decoder fails before any frame.
MonoSignal decode_to_mono(SoundDecoder& decoder, std::uint32_t rate);
