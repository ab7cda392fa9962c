// What the search encoder gains over the greedy one, and what it costs: for
// each sound (raw 8-bit unsigned samples), the SNR of what the firmware's
// decoder plays from the greedy codes and from the search's at depths 1 to
// 4, and how many samples a second each depth codes. Then the time to code
// ten minutes at 8 kHz, the sounds repeated end to end.
//
//   adpcm_search_gain NAME=FILE.raw...   (bench/adpcm_search_gain.sh makes them)
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "adpcm/adpcm_search_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Signal power about the resting level 128 over the error's power, in dB.
double snr_db(const Bytes& input, const Bytes& played) {
  double signal = 0;
  double noise = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    signal += (input[i] - 128.0) * (input[i] - 128.0);
    noise +=
        (static_cast<double>(input[i]) - played[i]) * (static_cast<double>(input[i]) - played[i]);
  }
  return 10 * std::log10(signal / noise);
}

// The search's codes as the decoder plays them, and the processor time the
// coding took (not the wall clock: on a shared machine that counts others).
Bytes search_played(const Bytes& input, int depth, double& seconds) {
  const std::clock_t begin = std::clock();
  const AdpcmCoding coding = encode_for_firmware(input, depth);
  seconds = static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
  Bytes played(input.size());
  decode_from(coding.packed, coding.start, played);
  return played;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr const char* kUsage =
      "usage: adpcm_search_gain NAME=FILE.raw...\n"
      "The search encoder's SNR at depths 1 to 4 against the greedy coder's, for\n"
      "each sound of raw 8-bit unsigned samples, and its speed.\n";
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::vector<std::pair<std::string, Bytes>> sounds;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const std::size_t eq = arg.find('=');
    std::ifstream file(arg.substr(eq + 1), std::ios::binary);
    if (eq == std::string::npos || !file) {
      std::fputs(kUsage, stderr);
      return 1;
    }
    sounds.emplace_back(arg.substr(0, eq), Bytes(std::istreambuf_iterator<char>(file),
                                                 std::istreambuf_iterator<char>()));
  }
  std::printf("%-12s %8s %8s", "sound", "samples", "greedy");
  for (int depth = 1; depth <= 4; ++depth) std::printf("  depth %d (dB, Msamples/s)", depth);
  std::printf("\n");
  Bytes all;
  for (const auto& [name, input] : sounds) {
    std::printf("%-12s %8zu %7.2f ", name.c_str(), input.size(),
                snr_db(input, greedy_played(input)));
    for (int depth = 1; depth <= 4; ++depth) {
      double seconds = 0;
      const Bytes played = search_played(input, depth, seconds);
      std::printf("  %7.2f %6.2f            ", snr_db(input, played),
                  static_cast<double>(input.size()) / seconds / 1e6);
    }
    std::printf("\n");
    all.insert(all.end(), input.begin(), input.end());
  }
  if (all.empty()) return 0;
  // Ten minutes at 8 kHz.
  Bytes long_sound;
  while (long_sound.size() < 4'800'000) long_sound.insert(long_sound.end(), all.begin(), all.end());
  long_sound.resize(4'800'000);
  for (int depth = 1; depth <= 4; ++depth) {
    double seconds = 0;
    const Bytes played = search_played(long_sound, depth, seconds);
    std::printf("10 minutes at depth %d: %.2f s of CPU, %.2f dB (greedy %.2f dB)\n", depth, seconds,
                snr_db(long_sound, played), snr_db(long_sound, greedy_played(long_sound)));
  }
  return 0;
}
