// Runs a player image in simavr and prints every value it puts on the PWM
// output, as "<seconds> <value>" lines, for plots of what the chip plays
// (simavr itself prints a "Loaded ..." line for each section it loads).
//   trace_firmware IMAGE.elf atmega328p|atmega16|atmega2560 SECONDS
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/avr_simulation.h"

namespace {

constexpr const char* kUsage =
    "usage: trace_firmware IMAGE.elf atmega328p|atmega16|atmega2560 SECONDS\n"
    "Runs a player image in simavr for SECONDS and prints every value it puts\n"
    "on the PWM output as \"<seconds> <value>\" lines.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  }
  const AvrTarget* target = argc == 4 ? find_avr_target(argv[2]) : nullptr;
  char* end = nullptr;
  const double seconds = target != nullptr ? std::strtod(argv[3], &end) : 0.0;
  if (target == nullptr || end == argv[3] || *end != '\0' || !(seconds > 0.0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const SimulatedPlayback playback =
      simulate(argv[1], *target, static_cast<std::uint64_t>(seconds * target->frequency));
  for (const PwmWrite& w : playback.writes) {
    std::printf("%.9f %u\n", static_cast<double>(w.cycle) / target->frequency, w.value);
  }
  return 0;
}
