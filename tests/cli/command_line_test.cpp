// The command line's options in-process: what each accepted form sets, and
// the exact line a refusal gives (the program prints it after "wavtoh: " and
// ends with status 2).
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds argv the way main receives it: the program name first, then one pointer into each string,
// then a null so that argv[argc] is null. The name is inserted before any pointer is taken.
// Inserting it afterwards could move the strings and leave the pointers dangling. The vector is
// taken by value, so it outlives the call that reads it.
Result<CommandLine> parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "wavtoh");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // argc counts the program name but not the trailing null. For {"a.wav"} it is 2.
  return parse_command_line(static_cast<int>(arguments.size()), argv.data());
}

// Joins the arguments for SCOPED_TRACE, each followed by a space. {"--rate", "0"} shows as "--rate
// 0 ".
std::string shown(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += argument + " ";
  return line;
}

// Each case pairs the arguments with a check on the parsed line. A check looks only at the fields
// it names, so every other field may hold anything.
TEST(CommandLineOptions, EachAcceptedFormSetsItsField) {
  struct Case {
    std::vector<std::string> arguments;
    std::function<void(const CommandLine&)> expect;
  };
  // The first case is the only one that checks the defaults a lone FILE gets. The later cases
  // assume them, for example Raw before --codec.
  const Case cases[] = {
      {{"a.wav"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.files, std::vector<std::string>{"a.wav"});
         EXPECT_EQ(l.style, ArrayStyle::Flash);
         EXPECT_EQ(l.text, Encoding::Gbk);
         EXPECT_EQ(l.codec, SampleCodec::Raw);
         EXPECT_EQ(l.sound.dither, Dither::Tpdf);
         EXPECT_EQ(l.sound.rate, 8000u);
         // rateGiven and codecGiven record that the option appeared, not what it set. "--codec
         // raw" below leaves the default value and still sets codecGiven.
         EXPECT_FALSE(l.rateGiven || l.codecGiven || l.quiet || l.fit);
         EXPECT_TRUE(l.perFile.empty());
       }},
      // The words of the word options, each to its value.
      {{"--style", "flash", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.style, ArrayStyle::Flash); }},
      {{"--style", "avr-gcc", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.style, ArrayStyle::AvrGcc); }},
      {{"--style", "c", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.style, ArrayStyle::PlainC); }},
      {{"--text", "utf-8", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.text, Encoding::Utf8); }},
      {{"--text", "gbk", "a.wav"}, [](const CommandLine& l) { EXPECT_EQ(l.text, Encoding::Gbk); }},
      {{"--dither", "none", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.sound.dither, Dither::None); }},
      {{"--dither", "tpdf", "a.wav"},
       [](const CommandLine& l) { EXPECT_EQ(l.sound.dither, Dither::Tpdf); }},
      {{"--codec", "adpcm", "a.wav"},
       [](const CommandLine& l) {
         // The word maps to SampleCodec::Adpcm, and naming it marks the codec as given.
         EXPECT_EQ(l.codec, SampleCodec::Adpcm);
         EXPECT_TRUE(l.codecGiven);
       }},
      {{"--codec", "raw", "a.wav"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.codec, SampleCodec::Raw);
         EXPECT_TRUE(l.codecGiven);
       }},
      // Numbers are decimal, leading zeros and all.
      {{"--rate", "011025", "a.wav"},
       [](const CommandLine& l) {
         // "011025" is read as decimal 11025, not as octal.
         EXPECT_EQ(l.sound.rate, 11025u);
         EXPECT_TRUE(l.rateGiven);
       }},
      {{"--gain", "-3.5", "--fade", "0", "a.wav"},
       [](const CommandLine& l) {
         // A negative fraction is taken for --gain, and "0" is taken for --fade.
         EXPECT_EQ(l.sound.gainDb, -3.5);
         EXPECT_EQ(l.sound.fadeMs, 0.0);
       }},
      {{"--normalize", "a.wav"}, [](const CommandLine& l) { EXPECT_TRUE(l.sound.normalize); }},
      // Sizes as people write them for flash; only a size takes hex.
      {{"--fit", "32KiB", "a.wav"}, [](const CommandLine& l) { EXPECT_EQ(l.fit, 32768u); }},
      {{"--fit", "0x7800", "a.wav"}, [](const CommandLine& l) { EXPECT_EQ(l.fit, 30720u); }},
      {{"--name", "door", "-o", "out", "--preview", "p.wav", "-q", "a.wav"},
       [](const CommandLine& l) {
         // One case covers the four options that take a plain value, together with the flag -q.
         EXPECT_EQ(l.name, "door");
         EXPECT_EQ(l.output, "out");
         EXPECT_EQ(l.preview, "p.wav");
         EXPECT_TRUE(l.quiet);
       }},
      // A file whose name starts with - goes after --.
      {{"--", "-x.wav", "-"},
       [](const CommandLine& l) {
         // After "--", both "-x.wav" and a lone "-" are kept as file names in their order.
         EXPECT_EQ(l.files, (std::vector<std::string>{"-x.wav", "-"}));
       }},
      // In a bank, a setting holds for the file after it and those that follow.
      {{"--bank", "s.h", "--rate", "6000", "a.wav", "--codec", "adpcm", "--gain", "2", "b.wav",
        "--rate", "4000", "c.wav"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.bank, "s.h");
         // The settings accumulate from left to right. a.wav gets rate 6000, with Raw and gain 0
         // still at their defaults. b.wav keeps 6000 and adds Adpcm and gain 2. c.wav changes only
         // the rate to 4000 and keeps Adpcm.
         ASSERT_EQ(l.perFile.size(), 3u);
         EXPECT_EQ(l.perFile[0].sound.rate, 6000u);
         EXPECT_EQ(l.perFile[0].codec, SampleCodec::Raw);
         EXPECT_EQ(l.perFile[0].sound.gainDb, 0.0);
         EXPECT_EQ(l.perFile[1].sound.rate, 6000u);
         EXPECT_EQ(l.perFile[1].codec, SampleCodec::Adpcm);
         EXPECT_EQ(l.perFile[1].sound.gainDb, 2.0);
         // The rate change before c.wav does not reach back to the earlier files.
         EXPECT_EQ(l.perFile[2].sound.rate, 4000u);
         EXPECT_EQ(l.perFile[2].codec, SampleCodec::Adpcm);
       }},
      // The words in a bank's settings too.
      {{"--bank", "s.h", "--codec", "adpcm", "a.wav", "--codec", "raw", "b.wav"},
       [](const CommandLine& l) {
         // A later "--codec raw" undoes the earlier adpcm, but only for the files after it.
         ASSERT_EQ(l.perFile.size(), 2u);
         EXPECT_EQ(l.perFile[0].codec, SampleCodec::Adpcm);
         EXPECT_EQ(l.perFile[1].codec, SampleCodec::Raw);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const Result<CommandLine> line = parse(c.arguments);
    // ASSERT returns from the test, so the first refused line ends every remaining case. It also
    // keeps *line from being read when there is no value.
    ASSERT_TRUE(line) << line.reason();
    c.expect(*line);
  }
}

TEST(CommandLineOptions, ARefusalIsOneLineThatSaysWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;
  };
  // Only a refused option value ends with this pointer to --help. Size, name and bank refusals
  // carry their own guidance instead.
  const std::string help = " (see wavtoh --help)";
  const Case cases[] = {
      // A word option takes its words and nothing else: not the number a
      // word stands for either.
      {{"--style", "foo", "a.wav"}, "--style: foo not in {flash,avr-gcc,c}" + help},
      {{"--style", "1", "a.wav"}, "--style: 1 not in {flash,avr-gcc,c}" + help},
      {{"--style", "C", "a.wav"}, "--style: C not in {flash,avr-gcc,c}" + help},
      {{"--text", "latin1", "a.wav"}, "--text: latin1 not in {gbk,utf-8}" + help},
      {{"--text", "0", "a.wav"}, "--text: 0 not in {gbk,utf-8}" + help},
      {{"--dither", "1", "a.wav"}, "--dither: 1 not in {tpdf,none}" + help},
      {{"--codec", "mp3", "a.wav"}, "--codec: mp3 not in {raw,adpcm}" + help},
      {{"--codec", "1", "a.wav"}, "--codec: 1 not in {raw,adpcm}" + help},
      {{"--bank", "s.h", "--codec", "1", "a.wav"}, "--codec: 1 not in {raw,adpcm}" + help},
      // Numbers: decimal, within the front end's limits.
      {{"--rate", "0", "a.wav"}, "--rate: 0 is not from 1000 to 768000 Hz" + help},
      {{"--rate", "8000.5", "a.wav"},
       "--rate: 8000.5 is not a whole decimal number from 1000 to 768000 Hz" + help},
      {{"--gain", "0x10", "a.wav"},
       "--gain: 0x10 is not a decimal number from -100 to 100 dB" + help},
      {{"--fit", "0", "a.wav"}, "--fit 0: not a size above 0 bytes"},
      {{"--fit", "12Q", "a.wav"},
       "--fit 12Q: not a size in bytes, such as 30000, 30K, 32KiB or 0x7800"},
      {{"--name", "x", "a.wav", "b.wav"}, "--name names one array: give one FILE with it"},
      {{"--name", "int", "a.wav"}, "--name: int is a keyword of C or C++" + help},
      {{"-x.mp3"},
       "unknown option -x.mp3 (a FILE whose name starts with - goes after --: wavtoh [options] -- "
       "-x.mp3)"},
      // Names after -- are files, never taken for the unknown option.
      {{"--rate", "0", "--", "a.wav"}, "--rate: 0 is not from 1000 to 768000 Hz" + help},
      {{"--fade", "-1", "--", "-a.wav"}, "--fade: -1 is not from 0 to 10000 ms" + help},
      {{"--rate", "8000", "--rate", "6000", "a.wav"},
       "--rate is given more than once; a setting for each sound is for --bank"},
      {{"--bank", "", "a.wav"}, "--bank needs the name of the header to write, such as sounds.h"},
      {{"--bank", "s.h", "-o", "x.h", "a.wav"},
       "--bank names the header itself: -o is not used with it"},
      {{"--bank", "s.h", "--fit", "30K", "a.wav"},
       "--fit chooses for one sound's header; it is not used with --bank"},
      {{"--bank", "s.h", "a.wav", "--codec", "adpcm"},
       "--codec after the last FILE sets nothing: with --bank, a sound's settings come before it"},
  };
  // Each reason is compared in full, so any change to a refusal's wording must be matched here.
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.arguments));
    const Result<CommandLine> line = parse(c.arguments);
    // The reason is read only after the parse is known to have failed.
    ASSERT_FALSE(line);
    EXPECT_EQ(line.reason(), c.reason);
  }
}

TEST(CommandLineOptions, NoFileIsRefused) {
  // "-q" alone sets an option but names no FILE.
  const Result<CommandLine> line = parse({"-q"});
  ASSERT_FALSE(line);
  // Only the phrase is required, so the rest of the wording may change freely.
  EXPECT_NE(line.reason().find("FILE is required"), std::string::npos) << line.reason();
}

}  // namespace
