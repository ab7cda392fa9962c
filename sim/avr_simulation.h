#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Runs a firmware image in simavr and records what the player does: every
// write to the PWM compare register, with the cycle it happened at, whether
// the sample clock's interrupt made it and the clock's period then, how many
// cycles each run of the sample interrupt took from its vector to RETI, and
// whether the compare unit's pin was made an output.
struct PwmWrite {
  std::uint64_t cycle;
  std::uint8_t value;
  bool bySampleInterrupt = false;
  // Cycles between the sample clock's interrupts when the value was written:
  // Timer1 in CTC mode, (OCR1A + 1) times its prescaler; 0 when it was not
  // counting so.
  std::uint32_t clockPeriod = 0;
};

struct SimulatedPlayback {
  std::vector<PwmWrite> writes;
  std::vector<std::uint64_t> interruptCycles;
  bool pwmPinIsOutput;       // when the run ended
  std::uint64_t cycles = 0;  // how long it ran
  bool crashed = false;      // simavr stopped the chip (an invalid instruction or address)
};

struct AvrTarget {
  const char* mcu;                // as simavr names it: "atmega328p"
  std::uint32_t frequency;        // F_CPU the image was built for
  std::uint16_t pwmRegister;      // data address of OCR0A (OCR0 on the ATmega16)
  std::uint8_t sampleVector;      // TIMER1_COMPA's vector number
  std::uint16_t pwmPinDirection;  // data address of the DDR register of OC0A's (OC0's) pin
  std::uint8_t pwmPinBit;         // and the pin's bit in it
  std::uint16_t clockModeLow;     // data address of TCCR1A (WGM11..WGM10 are bits 1..0)
  std::uint16_t clockControl;     // of TCCR1B (WGM13..WGM12 bits 4..3, CS12..CS10 bits 2..0)
  std::uint16_t clockCompare;     // of OCR1AL (OCR1AH follows it)
};

// The chips the example players are built for (examples/firmware/Makefile),
// with the addresses and vectors of avr-libc's <avr/io.h> for each, and the
// pin of OC0A from the chip's data sheet: PD6 on the ATmega328P, PB7 on the
// ATmega2560, PB3 (OC0) on the ATmega16.
inline constexpr AvrTarget kAtmega328p{"atmega328p", 16000000, 0x47, 11, 0x2A, 6, 0x80, 0x81, 0x88};
inline constexpr AvrTarget kAtmega16{"atmega16", 8000000, 0x5C, 6, 0x37, 3, 0x4F, 0x4E, 0x4A};
inline constexpr AvrTarget kAtmega2560{"atmega2560", 16000000, 0x47, 17, 0x24, 7, 0x80, 0x81, 0x88};
inline constexpr std::array kAvrTargets{kAtmega328p, kAtmega16, kAtmega2560};

// The target of that simavr name, or nullptr.
const AvrTarget* find_avr_target(std::string_view mcu);

// How long a simulation runs: at most `cycles`, and, when `quietCycles` is
// not 0, no longer than that after the last write to the PWM register (or
// after the start, when nothing is written).
struct SimulationLimits {
  std::uint64_t cycles;
  std::uint64_t quietCycles = 0;
};

// Loads `image` (an ELF file, or Intel HEX) on `target` and runs it within
// `limits`. Throws std::runtime_error when the image cannot be read.
SimulatedPlayback simulate(const std::string& image, const AvrTarget& target,
                           const SimulationLimits& limits);
// The same for `cycles` cycles.
SimulatedPlayback simulate(const std::string& image, const AvrTarget& target, std::uint64_t cycles);
