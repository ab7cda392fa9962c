// Writes the demo sound examples/chime.wav: half a second of a decaying
// two-note chime, 8-bit unsigned mono at 8 kHz, with the plain 44-byte header.
//   make_demo_wav OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileio/riff.h"

namespace {

constexpr const char* kUsage =
    "usage: make_demo_wav OUTPUT.wav\n"
    "Writes the demo sound, half a second of a decaying two-note chime, as an\n"
    "8-bit unsigned mono WAV file at 8000 Hz (examples/chime.wav is its output).\n";

constexpr std::uint32_t kRate = 8000;
constexpr std::uint32_t kSamples = 4000;

unsigned char chime_sample(std::uint32_t i) {
  constexpr double kPi = 3.14159265358979323846;
  const double t = static_cast<double>(i) / kRate;
  const double note = i < kSamples / 2 ? 880.0 : 660.0;  // A5, then E5
  const double since = i < kSamples / 2 ? t : t - 0.25;
  const double level = 100.0 * std::exp(-6.0 * since);
  return static_cast<unsigned char>(128 + std::lround(level * std::sin(2 * kPi * note * since)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  // An option it does not know is no file name (./-x names such a file).
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string wav;
  put_chunk_header(wav, "RIFF", 36 + kSamples);
  wav += "WAVE";
  put_chunk_header(wav, "fmt ", 16);
  put_le16(wav, 1);      // PCM
  put_le16(wav, 1);      // mono
  put_le32(wav, kRate);  // samples per second
  put_le32(wav, kRate);  // bytes per second
  put_le16(wav, 1);      // block alignment
  put_le16(wav, 8);      // bits per sample
  put_chunk_header(wav, "data", kSamples);
  for (std::uint32_t i = 0; i < kSamples; ++i) wav.push_back(static_cast<char>(chime_sample(i)));

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(wav.data(), 1, wav.size(), out) == wav.size();
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
