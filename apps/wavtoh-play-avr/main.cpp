// wavtoh-play-avr: runs a firmware image for an AVR in simavr, records what
// its PWM pin plays, writes it as a WAV file and compares it with wavtoh's
// preview of the sound, so that a player can be heard and checked without a
// board.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/common/standard_options.h"
#include "cheader/preview_wav.h"
#include "fileio/riff.h"
#include "sim/avr_simulation.h"
#include "sim/pin_sound.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

namespace {

// Prefixes every line that complain writes and is the first word of the --version output.
constexpr const char* kTool = "wavtoh-play-avr";

// Printed by main only, before the arguments are parsed, so the usage text never depends on the
// other options being valid.
constexpr const char* kUsage =
    "usage: wavtoh-play-avr --mcu CHIP [--freq HZ] [--wav OUT.wav] [--compare PREVIEW.wav]\n"
    "                       [--rate HZ] [--seconds S] IMAGE\n"
    "\n"
    "Runs a firmware image (.elf or .hex) in simavr and records what its PWM pin\n"
    "plays: the pin of OC0A (OC0 on the ATmega16), a value each time the sample\n"
    "clock's interrupt (Timer1 compare A) comes, as the example players of\n"
    "wavtoh do (examples/firmware/pwm_output.h).\n"
    "  --mcu CHIP      atmega328p, atmega2560 or atmega16\n"
    "  --freq HZ       the chip's clock, its F_CPU (default 16000000; 8000000 for\n"
    "                  the atmega16)\n"
    "  --wav PATH      write what the pin plays as an 8-bit mono WAV file, from\n"
    "                  the first sample to the last value the interrupt writes\n"
    "  --compare PATH  compare that with a preview (wavtoh --preview): prints the\n"
    "                  first difference, or \"plays as the preview\"\n"
    "  --rate HZ       the WAV's rate; by default the sample clock's: F_CPU over\n"
    "                  its period, named as the rate the players set it for\n"
    "                  (1451 cycles at 16 MHz: 11025 Hz)\n"
    "  --seconds S     run at most S seconds of the chip's time (default 600); it\n"
    "                  stops sooner once the pin gets no value for 2 s\n"
    "  --help          show this text\n"
    "  --version       show the version\n"
    "\n"
    "Exit status: 0 when it ran (with --compare: the chip plays as the preview);\n"
    "1 when the firmware played nothing, or not as the preview; 2 for bad\n"
    "arguments, an image or preview it cannot read, or a WAV it cannot write.\n";

// Filled by parse_arguments. target points into the table find_avr_target searches and is copied
// in run before any change. An empty frequency or rate means the default: the chip's clock, or the
// rate sound_of works out. An empty wav or compare means that step is skipped.
struct Arguments {
  const AvrTarget* target = nullptr;
  std::optional<std::uint32_t> frequency;
  std::optional<std::uint32_t> rate;
  double seconds = 600.0;
  std::string wav;
  std::string compare;
  std::string image;
};

// A whole number from `low` to `high`, decimal digits only.
std::optional<std::uint32_t> whole_number(std::string_view text, std::uint32_t low,
                                          std::uint32_t high) {
  // Left at 0 when parsing fails; the result is then decided only by the error check below.
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no sign and no spaces, and it reports overflow past 32 bits as an error. The
  // end check refuses trailing text, so "8000Hz" fails while "08000" gives 8000.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Why the arguments cannot be used, or nothing.
std::optional<std::string> parse_arguments(int argc, char** argv, Arguments& out) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A bare "-" or any word without a leading dash is the image, so a lone dash is taken as a
    // file name and not as standard input.
    if (arg.size() < 2 || arg[0] != '-') {
      if (!out.image.empty()) return "one image only: " + out.image + " and " + std::string(arg);
      out.image = arg;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Only the first '=' splits: --wav=a=b.wav names the file a=b.wav, and --wav= leaves an empty
    // value that is refused further down.
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const bool takesValue = name == "--mcu" || name == "--freq" || name == "--wav" ||
                            name == "--compare" || name == "--rate" || name == "--seconds";
    // --help and --version never get this far, because main returns before run when either is
    // anywhere in argv.
    if (!takesValue) return std::string(name) + ": not an option it knows (see --help)";
    if (!value) {
      if (i + 1 >= argc) return std::string(name) + " needs a value";
      // The separate form takes the next argument whatever it is, so "--wav --rate" names a WAV
      // file called --rate.
      value = argv[++i];
    }
    if (name == "--mcu") {
      // A repeated option overwrites the earlier value; the last one given wins.
      out.target = find_avr_target(*value);
      if (out.target == nullptr) {
        return "--mcu " + std::string(*value) +
               ": a chip it does not know (atmega328p, "
               "atmega2560 or atmega16)";
      }
    } else if (name == "--freq") {
      out.frequency = whole_number(*value, 1000, 100000000);
      if (!out.frequency) return "--freq " + std::string(*value) + ": Hz, 1000 to 100000000";
    } else if (name == "--rate") {
      out.rate = whole_number(*value, 1, 10000000);
      if (!out.rate) return "--rate " + std::string(*value) + ": Hz, 1 to 10000000";
    } else if (name == "--seconds") {
      double seconds = 0;
      const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(),
                                                seconds, std::chars_format::fixed);
      if (error != std::errc() || end != value->data() + value->size() || !(seconds > 0) ||
          seconds > 86400) {
        return "--seconds " + std::string(*value) + ": seconds above 0, at most 86400";
      }
      out.seconds = seconds;
    } else if (value->empty()) {
      return std::string(name) + " needs a file name";
    } else if (name == "--wav") {
      out.wav = *value;
    } else {
      out.compare = *value;
    }
  }
  // Checked after the loop, so options and the image may come in any order.
  if (out.target == nullptr) return "--mcu is needed: atmega328p, atmega2560 or atmega16";
  if (out.image.empty()) return "no image: give the firmware's .elf or .hex file";
  return std::nullopt;
}

struct Preview {
  std::vector<std::uint8_t> samples;
  std::uint32_t rate;
};

// An 8-bit mono PCM WAV file, as wavtoh --preview writes one.
Result<Preview> read_preview(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{std::string("cannot read it: ") + system_reason(errno)};
  // The whole file is read into memory before any of it is checked.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  const Failure notPreview{"not an 8-bit mono PCM WAV file, as wavtoh --preview writes"};
  const ByteView view(bytes);
  // The size check comes first, so wave_container and the chunk walk below never read a header the
  // file is too short to hold.
  if (bytes.size() < kRiffHeaderBytes || wave_container(view) != WaveContainer::Riff) {
    return notPreview;
  }
  std::optional<std::uint32_t> rate;
  for (std::size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= bytes.size();) {
    const RiffChunk chunk = chunk_header(view.subspan(at));
    const std::size_t payload = at + kChunkHeaderBytes;
    // A chunk that claims more than the file holds is cut to the bytes present, so a cut-short
    // preview still gives its samples.
    const std::size_t size = std::min<std::size_t>(chunk.size, bytes.size() - payload);
    if (chunk.is("fmt ")) {
      // Standard fmt layout: format tag 1 (PCM) at offset 0, 1 channel at 2, the sample rate at 4,
      // and 8 bits per sample at 14.
      if (size < 16 || le_u16(view, payload) != 1 || le_u16(view, payload + 2) != 1 ||
          le_u16(view, payload + 14) != 8) {
        return notPreview;
      }
      rate = le_u32(view, payload + 4);
    } else if (chunk.is("data")) {
      // A data chunk before any fmt chunk, or a rate of 0, is refused rather than read with a
      // guessed rate.
      if (!rate || *rate == 0) return notPreview;
      // The first data chunk ends the walk; any chunks after it are never looked at.
      return Preview{{bytes.begin() + static_cast<std::ptrdiff_t>(payload),
                      bytes.begin() + static_cast<std::ptrdiff_t>(payload + size)},
                     *rate};
    }
    // Each step moves at least past the chunk header, so the walk always ends.
    at = payload + padded_size(size);
  }
  return notPreview;
}

// Feeds the recorded samples to write_preview_wav in the pieces it asks for. It keeps a reference,
// so the vector must outlive it: here that is the sound that write_wav is given.
class VectorSource : public SampleSource {
 public:
  explicit VectorSource(const std::vector<std::uint8_t>& samples) : samples_(samples) {}
  bool read(std::span<std::uint8_t> out) override {
    // Written as a subtraction so it cannot overflow, since done_ never exceeds the size. A
    // request past the end consumes nothing and returns false.
    if (out.size() > samples_.size() - done_) return false;
    std::memcpy(out.data(), samples_.data() + done_, out.size());
    done_ += out.size();
    return true;
  }

 private:
  const std::vector<std::uint8_t>& samples_;
  std::size_t done_ = 0;
};

// Writes the sound as a WAV file, replacing `path` only once it is whole.
Result<void> write_wav(const std::string& path, const PinSound& sound) {
  TextWriter file(path);
  if (!file.is_open()) return Failure{system_reason(file.open_error())};
  VectorSource source(sound.samples);
  if (Result<void> written = write_preview_wav(
          file, sound.rate, static_cast<std::uint32_t>(sound.samples.size()), source);
      !written) {
    // Gives up the unfinished output before the failure is passed back, so nothing half written
    // takes the path's place.
    file.discard();
    return written;
  }
  if (!file.close()) return Failure{"it could not be written"};
  return {};
}

void complain(const std::string& line) { std::fprintf(stderr, "%s: %s\n", kTool, line.c_str()); }

int run(int argc, char** argv) {
  Arguments args;
  if (const auto bad = parse_arguments(argc, argv, args)) {
    complain(*bad);
    return 2;
  }
  // Copied so that --freq changes this run only and not the shared table entry.
  AvrTarget target = *args.target;
  if (args.frequency) target.frequency = *args.frequency;

  std::optional<Preview> preview;
  // The preview is read before the simulation, so an unreadable preview fails at once instead of
  // after minutes of simulated time.
  if (!args.compare.empty()) {
    Result<Preview> read = read_preview(args.compare);
    if (!read) {
      complain(args.compare + ": " + read.reason());
      return 2;
    }
    preview = std::move(*read);
  }

  SimulatedPlayback playback;
  try {
    playback =
        simulate(args.image, target,
                 SimulationLimits{static_cast<std::uint64_t>(args.seconds * target.frequency),
                                  2ull * target.frequency});
  } catch (const std::runtime_error& e) {
    complain(e.what());
    return 2;
  }
  // A crash is only a note: whatever the pin played before it is still turned into sound and
  // checked.
  if (playback.crashed) {
    char note[96];
    // Cycles over the clock give the seconds; 24,000,000 cycles at 16 MHz print 1.500 s.
    std::snprintf(note, sizeof note, "note: the chip crashed at %.3f s; simavr stopped it there",
                  static_cast<double>(playback.cycles) / target.frequency);
    complain(note);
  }
  // An empty args.rate lets sound_of choose the rate itself.
  const Result<PinSound> sound = sound_of(playback, target.frequency, args.rate);
  if (!sound) {
    char ran[48];
    std::snprintf(ran, sizeof ran, " in %.3f s",
                  static_cast<double>(playback.cycles) / target.frequency);
    // Status 1 with the simulated time, so a run that stopped early shows how far it got.
    complain(args.image + ": " + sound.reason() + ran);
    return 1;
  }
  // A changeCycle of 0 means the sample clock never changed. The time is counted from the first
  // sample, not from reset.
  if (sound->changeCycle != 0) {
    char note[160];
    std::snprintf(note, sizeof note,
                  "note: the sample clock changes to %.2f Hz at %.3f s; the WAV keeps %u Hz, "
                  "each value held as long as it plays",
                  sound->changedRate,
                  static_cast<double>(sound->changeCycle - sound->firstCycle) / target.frequency,
                  sound->rate);
    complain(note);
  }
  if (!args.wav.empty()) {
    // The WAV is written before the summary line, so a failed write returns 2 and prints no
    // summary.
    if (Result<void> written = write_wav(args.wav, *sound); !written) {
      complain(args.wav + ": " + written.reason());
      return 2;
    }
  }

  // For example, 11025 samples at 11025 Hz print 1.000 s.
  std::printf("%s: %zu samples at %u Hz, %.3f s", args.image.c_str(), sound->samples.size(),
              sound->rate, static_cast<double>(sound->samples.size()) / sound->rate);
  // A clockPeriod of 0 means the period could not be read from Timer1, so the rate came from
  // --rate.
  if (sound->clockPeriod != 0) {
    std::printf(" (the sample clock: every %u cycles at %u Hz, %.2f Hz)\n", sound->clockPeriod,
                target.frequency, sound->playedRate);
  } else {
    std::printf(" (the rate given; the sample clock was not Timer1 in CTC mode)\n");
  }
  int status = 0;
  if (preview) {
    // The text of the first difference, or nothing when the recording matches the preview.
    if (const auto difference = difference_from_preview(*sound, preview->samples, preview->rate)) {
      std::printf("differs from the preview: %s\n", difference->c_str());
      status = 1;
    } else {
      std::printf("plays as the preview\n");
    }
  }
  // Output that could not be delivered overrides even a matching comparison, giving status 2.
  if (std::fflush(stdout) != 0) return 2;
  return status;
}

}  // namespace

// Scans all of argv, so "--mcu x --help" still prints the usage. It answers before run_guarded,
// with 1 when standard output fails.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      return std::printf("%s %s\n", kTool, WAVTOH_VERSION) > 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return run_guarded(kTool, run, argc, argv);
}
