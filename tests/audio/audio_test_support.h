#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/prepared_sound.h"

// Sound files built in memory, the front end run over them, and measures of
// what comes out.
namespace audio_testing {

// WAV files of interleaved samples: 32-bit float (full scale 1.0), 16-bit and
// 8-bit PCM.
std::string float_wav(std::uint32_t rate, std::uint16_t channels, std::span<const float> samples);
std::string pcm16_wav(std::uint32_t rate, std::uint16_t channels,
                      std::span<const std::int16_t> samples);
std::string pcm8_wav(std::uint32_t rate, std::uint16_t channels,
                     std::span<const std::uint8_t> samples);

// `seconds` of a sine of `amplitude` (full scale 1.0) at `frequency`,
// starting at `phase` radians, sampled at `rate`.
std::vector<float> sine(double frequency, double amplitude, std::uint32_t rate, double seconds,
                        double phase = 0);

// What the front end made: its facts and every sample read back.
struct Prepared {
  SoundFacts facts;
  std::vector<std::uint8_t> samples;
};
// Throws std::runtime_error with the front end's reason when it refuses.
Prepared prepare_bytes(std::string_view bytes, const SoundOptions& options = {});
Prepared prepare_path(const std::filesystem::path& path, const SoundOptions& options = {});
// The reason the front end gives, or "" when it prepares the sound.
std::string refusal_for_bytes(std::string_view bytes, const SoundOptions& options = {});
std::string refusal_for_path(const std::string& path, const SoundOptions& options = {});

// A sound the system's tools make at test time.
struct MadeSound {
  const char* name;
  const char* make;  // shell command writing $OUT
};

// The sounds the front ends' output is measured on against sox's: speech as
// espeak-ng speaks it (22.05 kHz), two tones on each channel of a 44.1 kHz
// stereo 16-bit file, and a chirp from 50 Hz to 20 kHz, well past the
// output's 4 kHz, so the anti-alias filter is part of the test.
inline constexpr MadeSound kQualityInputs[] = {
    {"speech",
     "espeak-ng -w \"$OUT\" 'The quick brown fox jumps over the lazy dog. "
     "Sound check, one two three.'"},
    {"multi-tone",
     "sox -n -r 44100 -c 2 -b 16 \"$OUT\" synth 3 sine 300 sine 700 "
     "synth 3 sine mix 1250 sine mix 2900 vol 0.4"},
    {"chirp", "sox -n -r 44100 -c 1 -b 16 \"$OUT\" synth 3 sine 50-20000 vol 0.5"},
};

// Makes `sound` as NAME.wav in `dir`; returns its path.
std::filesystem::path make_sound(const std::filesystem::path& dir, const MadeSound& sound);

// Bytes the front end refuses, and the whole of its reason.
struct RefusalCase {
  const char* name;
  std::string bytes;
  const char* reason;
};
// Expects each case refused from memory with its reason, word for word, on
// one line.
void expect_refusals(std::span<const RefusalCase> cases);

// 8-bit unsigned samples as levels, full scale 1.0: (u - 128) / 128, as sox
// and libsndfile read them.
std::vector<float> levels(std::span<const std::uint8_t> samples);
// Raw native 32-bit floats and raw bytes from a file.
std::vector<float> read_f32(const std::filesystem::path& path);
std::vector<std::uint8_t> read_u8(const std::filesystem::path& path);

// 10 log10(Σ reference² / Σ (signal - reference)²) over [first, end) of the
// reference, sample for sample (no shift: the alignment is part of the test).
double snr_db(std::span<const float> reference, std::span<const float> signal,
              std::size_t first = 0, std::size_t end = SIZE_MAX);

// Power of `signal` at `frequency` (a DFT bin, by Goertzel's recurrence).
double tone_power(std::span<const double> signal, double frequency, std::uint32_t rate);

// Largest step between neighbouring levels from sample first - 1 to sample
// end (end <= size), the resting level 128 standing before the first sample
// and after the last.
int largest_step(std::span<const std::uint8_t> samples, std::size_t first, std::size_t end);

}  // namespace audio_testing
