#pragma once

#include "audio/decode_pass.h"
#include "audio/input_format.h"
#include "audio/prepared_sound.h"
#include "audio/sound_options.h"

// The second half of prepare_sound: `signal`, already at options.rate, made
// into 8-bit samples (gain or normalizing, fades, dither). `format` is the
// input's. Throws SoundError.
PreparedSound prepare_from_signal(MonoSignal& signal, const InputFormat& format,
                                  const SoundOptions& options);

// Why prepare_sound would refuse `options`, or "".
std::string sound_options_problem(const SoundOptions& options);

// Why a file at `rate` is not converted, or "".
std::string input_rate_problem(std::uint32_t rate);

// Why a sound of no frames is refused: "no audio frames", or the file's
// shortfall when it announced frames it does not hold.
std::string no_frames_reason(const DecodedLength& length);
