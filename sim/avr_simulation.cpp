#include "sim/avr_simulation.h"

#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_hex.h>
#include <simavr/sim_interrupts.h>
#include <simavr/sim_io.h>
#include <simavr/sim_irq.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace {

struct Recorder {
  avr_t* avr;
  const AvrTarget& target;
  SimulatedPlayback playback;
  std::uint64_t interruptStart = 0;
  bool inSampleInterrupt = false;
};

// Timer1's period in cycles while it counts in CTC mode up to OCR1A (WGM13..10
// = 0100) from the chip's clock; 0 otherwise.
std::uint32_t clock_period(const avr_t* avr, const AvrTarget& target) {
  const std::uint8_t control = avr->data[target.clockControl];
  if ((control & 0x18u) != 0x08u || (avr->data[target.clockModeLow] & 0x03u) != 0) return 0;
  // CS12..CS10: stopped, then the prescalers; 6 and 7 count an outside pin.
  static constexpr std::uint32_t kPrescalers[8] = {0, 1, 8, 64, 256, 1024, 0, 0};
  const std::uint32_t top =
      avr->data[target.clockCompare] | (std::uint32_t{avr->data[target.clockCompare + 1]} << 8);
  return (top + 1) * kPrescalers[control & 0x07u];
}

void on_pwm_write(avr_irq_t*, std::uint32_t value, void* param) {
  auto* r = static_cast<Recorder*>(param);
  r->playback.writes.push_back({r->avr->cycle, static_cast<std::uint8_t>(value),
                                r->inSampleInterrupt, clock_period(r->avr, r->target)});
}

void on_interrupt_running(avr_irq_t*, std::uint32_t running, void* param) {
  auto* r = static_cast<Recorder*>(param);
  r->inSampleInterrupt = running != 0;
  if (running != 0) {
    r->interruptStart = r->avr->cycle;
  } else {
    r->playback.interruptCycles.push_back(r->avr->cycle - r->interruptStart);
  }
}

// simavr's own lines ("Loaded 1234 .text at address 0x0", "invalid ihex
// format") would mix with a command's output, which says what went wrong in
// its own words.
void silent(avr_t*, const int, const char*, va_list) {}

bool is_elf(const std::string& image) {
  std::FILE* file = std::fopen(image.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error("cannot read " + image + ": " +
                             std::generic_category().message(errno));
  }
  char magic[4] = {};
  const std::size_t got = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  return got == sizeof magic && std::memcmp(magic,
                                            "\x7f"
                                            "ELF",
                                            4) == 0;
}

// Whether every line is a record of Intel HEX, ':' and hex digits. simavr's
// reader prints its own complaint about anything else.
bool looks_like_hex(const std::string& image) {
  std::ifstream in(image, std::ios::binary);
  std::string line;
  bool any = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] != ':' || line.size() < 11 ||
        line.find_first_not_of("0123456789ABCDEFabcdef", 1) != std::string::npos) {
      return false;
    }
    any = true;
  }
  return any;
}

// Flash from an Intel HEX file; its data memory (the .data section's start
// values) is in the flash image too, copied by the start-up code.
void load_hex(avr_t* avr, const std::string& image) {
  ihex_chunk_p chunks = nullptr;
  const int count = looks_like_hex(image) ? read_ihex_chunks(image.c_str(), &chunks) : -1;
  if (count <= 0) {
    if (chunks != nullptr) free_ihex_chunks(chunks);
    throw std::runtime_error("cannot read " + image + ": neither an ELF file nor Intel HEX");
  }
  for (int i = 0; i < count; ++i) {
    if (chunks[i].baseaddr < 0x800000u) {
      avr_loadcode(avr, chunks[i].data, chunks[i].size, chunks[i].baseaddr);
    }
  }
  free_ihex_chunks(chunks);
}

}  // namespace

const AvrTarget* find_avr_target(std::string_view mcu) {
  for (const AvrTarget& target : kAvrTargets) {
    if (mcu == target.mcu) return &target;
  }
  return nullptr;
}

SimulatedPlayback simulate(const std::string& image, const AvrTarget& target,
                           const SimulationLimits& limits) {
  avr_global_logger_set(silent);
  const bool elf = is_elf(image);
  elf_firmware_t firmware{};
  if (elf && elf_read_firmware(image.c_str(), &firmware) != 0)
    throw std::runtime_error("cannot read " + image + ": not an AVR ELF file");
  avr_t* avr = avr_make_mcu_by_name(target.mcu);
  if (avr == nullptr) throw std::runtime_error(std::string("simavr has no ") + target.mcu);
  avr_init(avr);
  avr->frequency = target.frequency;
  avr->log = 0;
  // simavr waits out a sleeping chip's time in real time; a recording needs
  // only the cycles, so the sleep costs nothing here.
  avr->sleep = [](avr_t*, avr_cycle_count_t) {};
  if (elf) {
    avr_load_firmware(avr, &firmware);
  } else {
    try {
      load_hex(avr, image);
    } catch (...) {
      avr_terminate(avr);
      throw;
    }
  }

  Recorder recorder{avr, target, {}};
  avr_irq_register_notify(avr_iomem_getirq(avr, target.pwmRegister, nullptr, AVR_IOMEM_IRQ_ALL),
                          on_pwm_write, &recorder);
  avr_irq_t* vector = avr_get_interrupt_irq(avr, target.sampleVector);
  if (vector == nullptr) throw std::runtime_error("no such interrupt vector");
  avr_irq_register_notify(vector + AVR_INT_IRQ_RUNNING, on_interrupt_running, &recorder);

  while (avr->cycle < limits.cycles) {
    const int state = avr_run(avr);
    if (state == cpu_Done) break;
    if (state == cpu_Crashed) {
      recorder.playback.crashed = true;
      break;
    }
    if (limits.quietCycles != 0) {
      const std::uint64_t last =
          recorder.playback.writes.empty() ? 0 : recorder.playback.writes.back().cycle;
      if (avr->cycle - last > limits.quietCycles) break;
    }
  }
  recorder.playback.pwmPinIsOutput = (avr->data[target.pwmPinDirection] >> target.pwmPinBit) & 1u;
  recorder.playback.cycles = avr->cycle;
  avr_terminate(avr);
  return recorder.playback;
}

SimulatedPlayback simulate(const std::string& image, const AvrTarget& target,
                           std::uint64_t cycles) {
  return simulate(image, target, SimulationLimits{cycles});
}
