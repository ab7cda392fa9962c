#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Runs a firmware image in simavr and records what the player does: every
// write to the PWM compare register, with the cycle it happened at, how many
// cycles each run of the sample interrupt took from its vector to RETI, and
// whether the compare unit's pin was made an output.
struct PwmWrite {
  std::uint64_t cycle;
  std::uint8_t value;
};

struct SimulatedPlayback {
  std::vector<PwmWrite> writes;
  std::vector<std::uint64_t> interruptCycles;
  bool pwmPinIsOutput;  // when the run ended
};

struct AvrTarget {
  const char* mcu;                // as simavr names it: "atmega328p"
  std::uint32_t frequency;        // F_CPU the image was built for
  std::uint16_t pwmRegister;      // data address of OCR0A (OCR0 on the ATmega16)
  std::uint8_t sampleVector;      // TIMER1_COMPA's vector number
  std::uint16_t pwmPinDirection;  // data address of the DDR register of OC0A's (OC0's) pin
  std::uint8_t pwmPinBit;         // and the pin's bit in it
};

// The chips the example players are built for (examples/firmware/Makefile),
// with the addresses and vectors of avr-libc's <avr/io.h> for each, and the
// pin of OC0A from the chip's data sheet: PD6 on the ATmega328P, PB7 on the
// ATmega2560, PB3 (OC0) on the ATmega16.
inline constexpr AvrTarget kAtmega328p{"atmega328p", 16000000, 0x47, 11, 0x2A, 6};
inline constexpr AvrTarget kAtmega16{"atmega16", 8000000, 0x5C, 6, 0x37, 3};
inline constexpr AvrTarget kAtmega2560{"atmega2560", 16000000, 0x47, 17, 0x24, 7};
inline constexpr std::array kAvrTargets{kAtmega328p, kAtmega16, kAtmega2560};

// The target of that simavr name, or nullptr.
const AvrTarget* find_avr_target(std::string_view mcu);

// Loads `elf` on `target` and runs it for `cycles` cycles.
SimulatedPlayback simulate(const std::string& elf, const AvrTarget& target, std::uint64_t cycles);
