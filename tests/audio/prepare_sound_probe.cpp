// The audio front end as a command, for tests that need it in a process of
// its own (standard input, peak memory):
//   prepare_sound_probe [--rate HZ] [--gain DB] [--normalize] [--fade MS]
//                       [--dither tpdf|none] FILE|- [OUT]
// prints the facts as key=value lines, or "error=<reason>" and exits 1, and
// writes the samples to OUT (raw bytes) or reads them all and drops them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/prepared_sound.h"

int main(int argc, char** argv) {
  SoundOptions options;
  std::string input;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "0";
    if (arg == "--rate") {
      options.rate = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
      ++i;
    } else if (arg == "--gain") {
      options.gainDb = std::strtod(value, nullptr);
      ++i;
    } else if (arg == "--fade") {
      options.fadeMs = std::strtod(value, nullptr);
      ++i;
    } else if (arg == "--dither") {
      options.dither = std::strcmp(value, "none") == 0 ? Dither::None : Dither::Tpdf;
      ++i;
    } else if (arg == "--normalize") {
      options.normalize = true;
    } else if (input.empty()) {
      input = arg;
    } else {
      output = arg;
    }
  }
  Result<PreparedSound> result = prepare_sound(input, options);
  if (!result) {
    std::printf("error=%s\n", result.reason().c_str());
    return 1;
  }
  PreparedSound& sound = *result;
  std::FILE* out = output.empty() ? nullptr : std::fopen(output.c_str(), "wb");
  std::array<std::uint8_t, 65536> block{};
  std::uint64_t total = 0;
  while (const std::size_t n = sound.read(block)) {
    if (out != nullptr) std::fwrite(block.data(), 1, n, out);
    total += n;
  }
  if (out != nullptr && std::fclose(out) != 0) return 2;
  const SoundFacts& f = sound.facts();
  std::printf("format=%s\ninputFrames=%llu\ninputRate=%u\ninputChannels=%d\nrate=%u\n",
              f.formatName.c_str(), static_cast<unsigned long long>(f.inputFrames), f.inputRate,
              f.inputChannels, f.rate);
  std::printf("sampleCount=%llu\nread=%llu\ngainDb=%.6f\npeak=%.6f\nclipped=%llu\ndithered=%d\n",
              static_cast<unsigned long long>(f.sampleCount),
              static_cast<unsigned long long>(total), f.gainDb, f.peak,
              static_cast<unsigned long long>(f.clipped), f.dithered ? 1 : 0);
  return 0;
}
