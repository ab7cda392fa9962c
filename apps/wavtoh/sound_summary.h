#pragma once

#include <cstdint>
#include <string>

#include "audio/prepared_sound.h"
#include "conversion/array_style.h"

// What the line of a converted sound tells after its name: "11520 samples at
// 8000 Hz, 1.440 s, peak -6.6 dBFS, 0 clipped, raw 11520 bytes".
std::string sound_summary(const SoundFacts& facts, SampleCodec codec, std::uint64_t arrayBytes);

// A sound converted from a file cut short, damaged or unfinished: one line on
// standard error, "wavtoh: FILE: warning: ...". Nothing for a whole sound.
void report_length_warning(const std::string& input, const SoundFacts& facts);
