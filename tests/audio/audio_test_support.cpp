/*
 * Builds WAV files in memory, runs the front end over bytes or a path, and measures what comes
 * out. Every prepare and refusal entry point passes its Result<PreparedSound> through run, which
 * drains all the samples into a Prepared. or_throw then turns a refusal into an exception, while
 * reason_of turns it into a string that is empty on success. The measures compare that output
 * against references made by sine, taking 8-bit bytes as levels first.
 */
#include "tests/audio/audio_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace audio_testing {

namespace {

using testing_support::chunk;
using testing_support::fmt_payload;
using testing_support::riff;

std::string bytes_of(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

// Reads until read returns 0, appending only the n bytes filled in each pass, so a short last
// block carries no stale bytes from the pass before. A refusal is passed on without reading.
Result<Prepared> run(Result<PreparedSound> result) {
  if (!result) return result.failure();
  PreparedSound& sound = *result;
  Prepared prepared{sound.facts(), {}};
  std::vector<std::uint8_t> block(4096);
  while (const std::size_t n = sound.read(block)) {
    prepared.samples.insert(prepared.samples.end(), block.begin(),
                            block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return prepared;
}

std::span<const std::uint8_t> span_of(std::string_view bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// The Result is moved from, so the samples vector is not copied a second time.
Prepared or_throw(Result<Prepared> result) {
  if (!result) throw std::runtime_error(result.reason());
  return *std::move(result);
}

std::string reason_of(const Result<Prepared>& result) { return result ? "" : result.reason(); }

}  // namespace

std::string float_wav(std::uint32_t rate, std::uint16_t channels, std::span<const float> samples) {
  // With the size of an (empty) extension, as float formats have it.
  return riff({chunk("fmt ", fmt_payload(3, channels, rate, 32, testing_support::le16(0))),
               chunk("data", bytes_of(samples.data(), samples.size_bytes()))});
}

std::string pcm16_wav(std::uint32_t rate, std::uint16_t channels,
                      std::span<const std::int16_t> samples) {
  return riff({chunk("fmt ", fmt_payload(1, channels, rate, 16)),
               chunk("data", bytes_of(samples.data(), samples.size_bytes()))});
}

std::string pcm8_wav(std::uint32_t rate, std::uint16_t channels,
                     std::span<const std::uint8_t> samples) {
  return riff({chunk("fmt ", fmt_payload(1, channels, rate, 8)),
               chunk("data", bytes_of(samples.data(), samples.size()))});
}

std::vector<float> sine(double frequency, double amplitude, std::uint32_t rate, double seconds,
                        double phase) {
  // The sample count is rounded rather than truncated: 0.1 s at 8000 Hz gives 800, and (22050 × 2
  // + 7) / 22050 s at 22050 Hz gives back 44107.
  const auto count = static_cast<std::size_t>(std::lround(seconds * rate));
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(
        amplitude *
        std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate + phase));
  }
  return samples;
}

Prepared prepare_bytes(std::string_view bytes, const SoundOptions& options) {
  return or_throw(run(prepare_sound_from_memory(span_of(bytes), options)));
}

Prepared prepare_path(const std::filesystem::path& path, const SoundOptions& options) {
  return or_throw(run(prepare_sound(path.string(), options)));
}

std::string refusal_for_bytes(std::string_view bytes, const SoundOptions& options) {
  return reason_of(run(prepare_sound_from_memory(span_of(bytes), options)));
}

std::string refusal_for_path(const std::string& path, const SoundOptions& options) {
  return reason_of(run(prepare_sound(path, options)));
}

std::filesystem::path make_sound(const std::filesystem::path& dir, const MadeSound& sound) {
  const std::filesystem::path path = dir / (std::string(sound.name) + ".wav");
  // The assignment of OUT comes first, so the command's "$OUT" names the quoted path. The returned
  // path is whatever the command wrote there.
  external_tools::shell("OUT=" + external_tools::quoted(path) + "; " + sound.make);
  return path;
}

void expect_refusals(std::span<const RefusalCase> cases) {
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal_for_bytes(c.bytes);
    EXPECT_EQ(reason, c.reason);
    // Each reason has to fit on a single line.
    EXPECT_EQ(reason.find('\n'), std::string::npos);
  }
}

std::vector<float> levels(std::span<const std::uint8_t> samples) {
  std::vector<float> out(samples.size());
  // Maps 0 to -1.0, 128 to 0 and 255 to 0.9921875, so the top byte never reaches +1.0.
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](std::uint8_t u) { return (static_cast<float>(u) - 128.0f) / 128.0f; });
  return out;
}

std::vector<float> read_f32(const std::filesystem::path& path) {
  const std::string bytes = testing_support::read_file(path);
  // Rounds down to whole floats: a 10-byte file gives 2 floats and the last 2 bytes are ignored.
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

std::vector<std::uint8_t> read_u8(const std::filesystem::path& path) {
  const std::string bytes = testing_support::read_file(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

double snr_db(std::span<const float> reference, std::span<const float> signal, std::size_t first,
              std::size_t end) {
  // The range is clamped to the shorter of the two spans, so the SIZE_MAX default covers all the
  // samples they share.
  end = std::min({end, reference.size(), signal.size()});
  double power = 0;
  double error = 0;
  for (std::size_t i = first; i < end; ++i) {
    power += static_cast<double>(reference[i]) * reference[i];
    const double d = static_cast<double>(signal[i]) - reference[i];
    error += d * d;
  }
  return 10 * std::log10(power / error);
}

double tone_power(std::span<const double> signal, double frequency, std::uint32_t rate) {
  // w is the tone's angle per sample: 441 Hz at 8000 Hz gives about 0.3464 rad.
  const double w = 2 * std::numbers::pi * frequency / rate;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0;
  double s2 = 0;
  for (const double x : signal) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // After the recurrence, s1 and s2 hold its last two states. This combination is the squared
  // magnitude at that frequency, divided by the length to make it a power per sample.
  return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / static_cast<double>(signal.size());
}

int largest_step(std::span<const std::uint8_t> samples, std::size_t first, std::size_t end) {
  // Any index at or past the end reads as the resting level 128. With samples {255}, first 0 and
  // end 1, the steps are |255 − 128| and |128 − 255|, so the result is 127.
  const auto level = [samples](std::size_t i) { return i < samples.size() ? samples[i] : 128; };
  int largest = 0;
  // The bound is inclusive, so the step from the sample at end − 1 into the sample at end, or into
  // rest when end equals the size, is counted.
  for (std::size_t i = first; i <= end; ++i) {
    const int before = i == 0 ? 128 : level(i - 1);
    largest = std::max(largest, std::abs(level(i) - before));
  }
  return largest;
}

}  // namespace audio_testing
