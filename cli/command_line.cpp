#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "cheader/identifiers.h"
#include "cli/size_argument.h"
#include "textout/diagnostics.h"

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
        return array_name_problem(name);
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
        const std::optional<double> value = parse_decimal(input, whole);
        if (!value) {
          return input + (whole ? " is not a whole decimal number " : " is not a decimal number ") +
                 range;
        }
        if (!(*value >= low && *value <= high)) return input + " is not " + range;
        if constexpr (whole) input = std::to_string(static_cast<Number>(*value));
        return {};
      },
      range);
}

// The words of the options that take one, before they become values.
struct OptionWords {
  std::string dither = "tpdf";
  std::string style = "flash";
  std::string text = "gbk";
  std::string codec = "raw";
  std::string fit;
};

// The options a bank's sound may set for itself: given before a FILE, they
// hold for it and the files after it. Elsewhere each is given once.
constexpr const char* kPerSoundOptions[] = {"--rate", "--gain", "--fade", "--codec"};

void define_options(CLI::App& app, CommandLine& line, OptionWords& words) {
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
  app.add_option("--dither", words.dither, "tpdf or none")->check(CLI::IsMember({"tpdf", "none"}));
  app.add_option("--style", words.style, "flash, avr-gcc or c")
      ->check(CLI::IsMember({"flash", "avr-gcc", "c"}));
  app.add_option("--text", words.text, "gbk or utf-8")->check(CLI::IsMember({"gbk", "utf-8"}));
  app.add_option("--name", line.name, "the array's name")->check(identifier());
  app.add_option("-o,--output", line.output, "output file, or folder for several inputs");
  app.add_option("--preview", line.preview, "also write what the array holds as a WAV file");
  app.add_option("--codec", words.codec, "raw or adpcm")->check(CLI::IsMember({"raw", "adpcm"}));
  app.add_option("--fit", words.fit, "choose the rate and codec that fit SIZE bytes best");
  app.add_flag("-q,--quiet", line.quiet, "no line per converted file");
  app.add_option("--bank", line.bank, "one header holding every FILE, with a table of them");
  for (const char* name : kPerSoundOptions) {
    app.get_option(name)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
}

// Each file's settings in a bank: every per-sound option's value as it
// stood when the file came, walking the arguments in their order. The
// values passed their checks when they were parsed (whole numbers written
// back in decimal).
bool settings_per_file(const CLI::App& app, CommandLine& line) {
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
      current.codec = value == "adpcm" ? SampleCodec::Adpcm : SampleCodec::Raw;
    } else {
      continue;
    }
    pending = option;
  }
  if (pending != nullptr) {
    report_reason("wavtoh", pending->get_name() +
                                " after the last FILE sets nothing: with --bank, a sound's "
                                "settings come before it");
    return false;
  }
  return true;
}

// What --bank cannot go with, and the settings of each of its files.
bool check_bank(const CLI::App& app, CommandLine& line) {
  if (line.bank.empty()) {
    report_reason("wavtoh", "--bank needs the name of the header to write, such as sounds.h");
    return false;
  }
  if (app.count("--output") > 0) {
    report_reason("wavtoh", "--bank names the header itself: -o is not used with it");
    return false;
  }
  if (app.count("--fit") > 0) {
    report_reason("wavtoh", "--fit chooses for one sound's header; it is not used with --bank");
    return false;
  }
  return settings_per_file(app, line);
}

// Without --bank, a setting given twice is a mistake: it would hold for
// every file either way.
bool each_given_once(const CLI::App& app) {
  for (const char* name : kPerSoundOptions) {
    if (app.count(name) > 1) {
      report_reason("wavtoh", std::string(name) +
                                  " is given more than once; a setting for each sound is "
                                  "for --bank");
      return false;
    }
  }
  return true;
}

// CLI11's reason, but for an unknown option: that one first, since CLI11
// names the FILE missing instead when the option was meant as one (-x.mp3).
std::string parse_error_reason(const CLI::App& app, const CLI::ParseError& error) {
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra[0] == '-') {
      const std::string example = "wavtoh [options] -- " + extra;
      return "unknown option " + extra +
             " (a FILE whose name starts with - goes after --: " + example + ")";
    }
  }
  return std::string(error.what()) + " (see wavtoh --help)";
}

}  // namespace

std::optional<CommandLine> parse_command_line(int argc, char** argv) {
  CommandLine line;
  OptionWords words;
  CLI::App app("wavtoh", "wavtoh");
  app.set_help_flag();  // --help is the tool's own text
  define_options(app, line, words);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // One line, as for every other refusal.
    report_reason("wavtoh", parse_error_reason(app, error));
    return std::nullopt;
  }
  if (!line.name.empty() && line.files.size() > 1 && line.bank.empty()) {
    report_reason("wavtoh", "--name names one array: give one FILE with it");
    return std::nullopt;
  }
  if (app.count("--fit") > 0) {
    line.fit = parse_size(words.fit);
    if (!line.fit) {
      report_reason("wavtoh", "--fit " + words.fit + ": " + size_problem(words.fit));
      return std::nullopt;
    }
  }
  line.rateGiven = app.count("--rate") > 0;
  line.codecGiven = app.count("--codec") > 0;
  line.sound.dither = words.dither == "none" ? Dither::None : Dither::Tpdf;
  const std::map<std::string, ArrayStyle> styles = {
      {"flash", ArrayStyle::Flash}, {"avr-gcc", ArrayStyle::AvrGcc}, {"c", ArrayStyle::PlainC}};
  line.style = styles.at(words.style);
  line.text = words.text == "utf-8" ? Encoding::Utf8 : Encoding::Gbk;
  line.codec = words.codec == "adpcm" ? SampleCodec::Adpcm : SampleCodec::Raw;
  const bool bank = app.count("--bank") > 0;
  if (bank ? !check_bank(app, line) : !each_given_once(app)) return std::nullopt;
  return line;
}
