#pragma once

#include <cstdint>
#include <string>

#include "audio/decode_pass.h"
#include "audio/input_format.h"
#include "audio/prepared_sound.h"
#include "audio/sound_options.h"
#include "audio/spool.h"
#include "base/result.h"

// A sound decoded once and kept, mixed to mono at its own rate, so that it can
// be prepared at several rates without decoding it again (wavtoh --fit tries
// every rate it offers).
struct DecodedSound {
  InputFormat format;
  MonoSignal signal;  // at format.rate
};

// Decoding and mixing as prepare_sound does, without resampling, in two
// steps, so that what the file announces (its rate, its length) can be
// looked at before anything is decoded. On failure the same one-line
// reasons. The file opened, or why not (a rate outside those converted
// included) ...
Result<SoundDecoder> open_sound(const std::string& path);
// ... and then decoded.
Result<DecodedSound> decode_opened(SoundDecoder& decoder);
// Both steps at once.
Result<DecodedSound> decode_sound(const std::string& path);

// What prepare_sound makes of the same file with `options`; the signal is
// resampled from the spool (rewound first and left at its end).
Result<PreparedSound> prepare_decoded(DecodedSound& sound, const SoundOptions& options);

// `samples` (rewound first) from `inRate` to `outRate` by the front end's
// resampler, spooled; a copy when the rates agree. Or why the spools or the
// resampler failed.
Result<MonoSignal> resample_signal(Spool<float>& samples, std::uint32_t inRate,
                                   std::uint32_t outRate);
