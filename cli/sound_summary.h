#pragma once

#include <cstdint>
#include <string>

#include "audio/prepared_sound.h"
#include "cheader/array_format.h"

// What the line of a converted sound tells after its name: "11520 samples at
// 8000 Hz, 1.440 s, peak -6.6 dBFS, 0 clipped, raw 11520 bytes", with
// "gain +11.9 dB, " before the peak when a gain was asked for or normalizing
// chose one.
std::string sound_summary(const SoundFacts& facts, SampleCodec codec, std::uint64_t arrayBytes);

// The note for standard error when normalizing met its limit or took the
// sound far down, or "".
std::string gain_note(const SoundFacts& facts);

// The note for standard error when `bytes` of data in one array of `style`
// are more than avr-gcc takes, or "".
std::string large_array_note(ArrayStyle style, std::uint64_t bytes);

// A sound converted from a file cut short, damaged or unfinished: one line on
// standard error, "wavtoh: FILE: warning: ...". Nothing for a whole sound.
void report_length_warning(const std::string& input, const SoundFacts& facts);
