#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cheader/identifiers.h"
#include "cli/size_argument.h"

namespace {

// A C identifier: what --name must be. Made when the options are defined, not
// at start-up, where an exception could not be caught.
CLI::Validator identifier() {
  return CLI::Validator(
      [](std::string& name) -> std::string {
        const auto letter = [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        };
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (name.empty() || !letter(name[0])) return "must start with a letter";
        for (char c : name) {
          if (!letter(c) && !digit(c)) return "may hold only letters, digits and _";
        }
        const Result<void> allowed = check_array_name(name);
        return allowed ? std::string() : allowed.reason();
      },
      "C IDENTIFIER");
}

// A decimal number from `low` to `high`, said plainly when it is not one. A
// whole number is written back without its leading zeros: CLI11 would read
// "010000" as octal, where every number here is decimal.
template <typename Number>
CLI::Validator within(Number low, Number high, const char* unit) {
  std::ostringstream description;
  description << "from " << low << " to " << high << " " << unit;
  const std::string range = description.str();
  constexpr bool whole = std::is_integral_v<Number>;
  return CLI::Validator(
      [low, high, range](std::string& input) -> std::string {
        const Result<double> value = parse_decimal(input, whole);
        if (!value) return input + " is " + value.reason() + " " + range;
        if (!(*value >= low && *value <= high)) return input + " is not " + range;
        if constexpr (whole) input = std::to_string(static_cast<Number>(*value));
        return {};
      },
      range);
}

// The words an option takes and the values they stand for.
template <typename Enum>
using Words = std::vector<std::pair<std::string, Enum>>;

// A word option: CLI11's CheckedTransformer turns the word into its value.
// It would also take the value's number (--style 1), which is no word: only
// the words pass, and anything else is refused as a word not in the set.
template <typename Enum>
CLI::Validator one_of(const Words<Enum>& words) {
  std::string set;
  for (const auto& word : words) set += (set.empty() ? "{" : ",") + word.first;
  set += "}";
  const CLI::CheckedTransformer toValue(words);
  return CLI::Validator(
      [words, set, toValue](std::string& input) -> std::string {
        const auto named = [&input](const auto& word) { return word.first == input; };
        if (std::none_of(words.begin(), words.end(), named)) return input + " not in " + set;
        return toValue(input);
      },
      set);
}

// The options a bank's sound may set for itself: given before a FILE, they
// hold for it and the files after it. Elsewhere each is given once.
constexpr const char* kPerSoundOptions[] = {"--rate", "--gain", "--fade", "--codec"};

void define_options(CLI::App& app, CommandLine& line, std::string& fit) {
  app.add_option("FILE", line.files, "sound files; - reads standard input")->required();
  // The audio front end's own limits: a value it would refuse for every file
  // is a mistake on the command line. A transform, not a check: a check's
  // changes to the text are dropped.
  app.add_option("--rate", line.sound.rate, "output rate in Hz")
      ->transform(within(kMinSoundRate, kMaxSoundRate, "Hz"));
  app.add_option("--gain", line.sound.gainDb, "gain in dB")
      ->transform(within(-kMaxGainDb, kMaxGainDb, "dB"));
  app.add_flag("--normalize", line.sound.normalize, "loudest sample to full scale")
      ->excludes("--gain");
  app.add_option("--fade", line.sound.fadeMs, "fade at each end in ms; 0: none")
      ->transform(within(0.0, 10000.0, "ms"));
  app.add_option("--dither", line.sound.dither, "tpdf or none")
      ->transform(one_of(Words<Dither>{{"tpdf", Dither::Tpdf}, {"none", Dither::None}}));
  app.add_option("--style", line.style, "flash, avr-gcc or c")
      ->transform(one_of(Words<ArrayStyle>{{"flash", ArrayStyle::Flash},
                                           {"avr-gcc", ArrayStyle::AvrGcc},
                                           {"c", ArrayStyle::PlainC}}));
  app.add_option("--text", line.text, "gbk or utf-8")
      ->transform(one_of(Words<Encoding>{{"gbk", Encoding::Gbk}, {"utf-8", Encoding::Utf8}}));
  app.add_option("--name", line.name, "the array's name")->check(identifier());
  app.add_option("-o,--output", line.output, "output file, or folder for several inputs");
  app.add_option("--preview", line.preview, "also write what the array holds as a WAV file");
  app.add_option("--codec", line.codec, "raw or adpcm")
      ->transform(
          one_of(Words<SampleCodec>{{"raw", SampleCodec::Raw}, {"adpcm", SampleCodec::Adpcm}}));
  app.add_option("--fit", fit, "choose the rate and codec that fit SIZE bytes best");
  app.add_flag("-q,--quiet", line.quiet, "no line per converted file");
  app.add_option("--bank", line.bank, "one header holding every FILE, with a table of them");
  for (const char* name : kPerSoundOptions) {
    app.get_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
}

// Each file's settings in a bank: every per-sound option's value as it
// stood when the file came, walking the arguments in their order. The
// values passed their checks when they were parsed (whole numbers written
// back in decimal, words as their values' numbers).
Result<void> settings_per_file(const CLI::App& app, CommandLine& line) {
  SoundSettings current;
  current.sound = line.sound;
  // The values before the first occurrence: the defaults, not the last value given.
  current.sound.rate = SoundOptions{}.rate;
  current.sound.gainDb = SoundOptions{}.gainDb;
  current.sound.fadeMs = SoundOptions{}.fadeMs;
  current.codec = SampleCodec::Raw;
  const CLI::Option* files = app.get_option("FILE");
  std::map<const CLI::Option*, std::size_t> seen;
  const CLI::Option* pending = nullptr;  // a setting no file has followed yet
  for (const CLI::Option* option : app.parse_order()) {
    const std::string& value = option->results()[seen[option]++];
    const std::string name = option->get_name();
    if (option == files) {
      line.perFile.push_back(current);
      pending = nullptr;
      continue;
    }
    if (name == "--rate") {
      CLI::detail::lexical_cast(value, current.sound.rate);
    } else if (name == "--gain") {
      CLI::detail::lexical_cast(value, current.sound.gainDb);
    } else if (name == "--fade") {
      CLI::detail::lexical_cast(value, current.sound.fadeMs);
    } else if (name == "--codec") {
      CLI::detail::lexical_cast(value, current.codec);
    } else {
      continue;
    }
    pending = option;
  }
  if (pending != nullptr) {
    return Failure{pending->get_name() +
                   " after the last FILE sets nothing: with --bank, a sound's settings come "
                   "before it"};
  }
  return {};
}

// What --bank cannot go with, and the settings of each of its files.
Result<void> check_bank(const CLI::App& app, CommandLine& line) {
  if (line.bank.empty()) {
    return Failure{"--bank needs the name of the header to write, such as sounds.h"};
  }
  if (app.count("--output") > 0) {
    return Failure{"--bank names the header itself: -o is not used with it"};
  }
  if (app.count("--fit") > 0) {
    return Failure{"--fit chooses for one sound's header; it is not used with --bank"};
  }
  return settings_per_file(app, line);
}

// Without --bank, a setting given twice is a mistake: it would hold for
// every file either way.
Result<void> each_given_once(const CLI::App& app) {
  for (const char* name : kPerSoundOptions) {
    if (app.count(name) > 1) {
      return Failure{std::string(name) +
                     " is given more than once; a setting for each sound is for --bank"};
    }
  }
  return {};
}

// CLI11's reason, but for an unknown option: that one first, since CLI11
// names the FILE missing instead when the option was meant as one (-x.mp3).
std::string parse_error_reason(const CLI::App& app, const CLI::ParseError& error) {
  for (const std::string& extra : app.remaining()) {
    if (extra == "--") break;  // the rest are files, whatever their names
    if (extra.size() > 1 && extra[0] == '-') {
      std::string reason = "unknown option ";
      reason += extra;
      reason += " (a FILE whose name starts with - goes after --: wavtoh [options] -- ";
      reason += extra;
      reason += ")";
      return reason;
    }
  }
  return std::string(error.what()) + " (see wavtoh --help)";
}

}  // namespace

Result<CommandLine> parse_command_line(int argc, char** argv) {
  CommandLine line;
  std::string fit;
  CLI::App app("wavtoh", "wavtoh");
  app.set_help_flag();  // --help is the tool's own text
  // On Windows too, options start with - only: /sounds/door.wav is a file
  // there (CLI11 would take it for an option of its own).
  app.allow_windows_style_options(false);
  define_options(app, line, fit);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // One line, as for every other refusal.
    return Failure{parse_error_reason(app, error)};
  }
  if (!line.name.empty() && line.files.size() > 1 && line.bank.empty()) {
    return Failure{"--name names one array: give one FILE with it"};
  }
  if (app.count("--fit") > 0) {
    const Result<std::uint32_t> size = parse_size(fit);
    if (!size) return Failure{"--fit " + fit + ": " + size.reason()};
    line.fit = *size;
  }
  line.rateGiven = app.count("--rate") > 0;
  line.codecGiven = app.count("--codec") > 0;
  const bool bank = app.count("--bank") > 0;
  if (Result<void> usable = bank ? check_bank(app, line) : each_given_once(app); !usable) {
    return usable.failure();
  }
  return line;
}
