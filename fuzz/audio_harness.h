#pragma once

#include <cstddef>
#include <cstdint>

// Runs one file's bytes, from memory, through the audio front end with
// options picked from one of the bytes, so each path is taken (resampling or
// not, gain, normalizing, dither, fades), and reads every sample back. Traps
// when the samples read differ in number from the facts.
void run_audio_harness(const std::uint8_t* data, std::size_t size);
