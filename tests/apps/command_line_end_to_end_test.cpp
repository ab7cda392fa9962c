// wavtoh [options] FILE... from the outside: batches with files that fail,
// files cut short or unfinished, the names and places of the outputs, the
// preview against the array, the comment's encoding, the options refused,
// standard input, and the sample count against independent decoders.
// Expected values come from the rules and from sox, ffmpeg and iconv, never
// from an earlier run of wavtoh.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "adpcm/adpcm_rules.h"
#include "tests/integration/external_tools.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

RunResult wavtoh(const TempDir& dir, std::vector<std::string> arguments,
                 std::string_view input = "", std::uint64_t fileSizeLimit = 0) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.fileSizeLimit = fileSizeLimit;
  return run_program(kWavtoh.path, dir.path(), input, options);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Every regular file under `dir`, by its path from there.
std::set<std::string> all_files(const fs::path& dir) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return files;
}

// An 8-bit mono sound at 8000 Hz: wavtoh keeps such samples as they are, so
// with --fade 0 the array is these bytes.
std::string ramp(std::size_t n) {
  std::string samples(n, '\0');
  for (std::size_t i = 0; i < n; ++i) samples[i] = static_cast<char>(64 + (i * 7) % 128);
  return samples;
}

// A 16-bit stereo WAV at 44.1 kHz, made without outside tools: a tone on the
// left, another on the right.
std::string stereo_16bit(std::size_t frames) {
  std::string data;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    for (double hz : {440.0, 700.0}) {
      const auto v =
          static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * hz * t)));
      data += le16(static_cast<std::uint16_t>(v));
    }
  }
  return riff({chunk("fmt ", fmt_payload(1, 2, 44100, 16)), chunk("data", data)});
}

// The header's name for the constants: the array's name in capitals.
std::string capitals(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// A header as its reader sees it, read from the UTF-8 text of the header.
struct HeaderReading {
  std::string array;  // the declared name
  std::uint64_t rateConstant = 0;
  std::uint64_t lengthConstant = 0;
  std::uint64_t commentRate = 0;   // 采样频率 in the comment block
  std::uint64_t commentCount = 0;  // 数据大小 on the array's line
  std::string commentSeconds;      // 时间长度 on the array's line
  std::string samples;             // the array's entries
};

std::uint64_t number_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) throw std::runtime_error("no " + label + " in the header");
  return std::stoull(text.substr(at + label.size()));
}

HeaderReading read_header(const std::string& text) {
  HeaderReading reading;
  const std::size_t declaration = text.find("unsigned char ");
  if (declaration == std::string::npos) throw std::runtime_error("no array in the header");
  const std::size_t name = declaration + std::string("unsigned char ").size();
  reading.array = text.substr(name, text.find('[', name) - name);
  const std::string prefix = "#define " + capitals(reading.array);
  reading.rateConstant = number_after(text, prefix + "_RATE ");
  reading.lengthConstant = number_after(text, prefix + "_LENGTH ");
  reading.commentRate = number_after(text, "** 采样频率:");
  reading.commentCount = number_after(text, "数据大小:");
  const std::size_t seconds = text.find("时间长度:") + std::string("时间长度:").size();
  const std::size_t lineEnd = text.find("\r\n", declaration);
  reading.commentSeconds = text.substr(seconds, lineEnd - seconds);
  reading.samples = external_tools::hex_list_bytes(std::string_view(text).substr(lineEnd));
  return reading;
}

// A header in the default encoding, GBK, read through iconv.
HeaderReading read_gbk_header(const fs::path& file) {
  return read_header(shell("iconv -f GBK -t UTF-8 " + quoted(file)));
}

std::string six_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// The line a converted file gets on standard output, taken apart.
struct ConvertedLine {
  std::string input;
  std::string header;
  std::uint64_t samples;
  std::uint64_t rate;
  std::string seconds;
  std::string codec;
  std::uint64_t bytes;
  std::string gain;  // "+11.9": said when a gain was asked for or normalizing chose one
};

std::vector<ConvertedLine> converted_lines(const std::string& out) {
  static const std::regex kLine(
      R"(^(.+) -> (.+): (\d+) samples at (\d+) Hz, (\d+\.\d{3}) s, (?:gain ([-+]\d+\.\d) dB, )?peak (-?\d+\.\d|-inf) dBFS, (\d+) clipped, (raw|adpcm) (\d+) bytes\r$)");
  std::vector<ConvertedLine> converted;
  for (const std::string& line : lines_of(out)) {
    std::smatch parts;
    if (!std::regex_match(line, parts, kLine)) {
      ADD_FAILURE() << "not a converted file's line: " << line;
      continue;
    }
    converted.push_back({parts[1], parts[2], std::stoull(parts[3]), std::stoull(parts[4]), parts[5],
                         parts[9], std::stoull(parts[10]), parts[6]});
  }
  return converted;
}

std::string three_decimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Checks a converted file's line against its header.
void expect_line_tells(const ConvertedLine& line, const HeaderReading& header) {
  EXPECT_EQ(line.samples, header.lengthConstant);
  EXPECT_EQ(line.rate, header.rateConstant);
  EXPECT_EQ(line.seconds, three_decimals(static_cast<double>(header.lengthConstant) /
                                         static_cast<double>(header.rateConstant)));
  EXPECT_EQ(line.bytes, header.commentCount);  // the array's size, whatever the codec
}

// The lines on standard error that name `input` as wavtoh names a failed file.
std::vector<std::string> failures_naming(const std::string& err, const std::string& input) {
  std::vector<std::string> named;
  for (const std::string& line : lines_of(err)) {
    if (line.starts_with("wavtoh: " + input + ": ")) named.push_back(line);
  }
  return named;
}

std::size_t wavtoh_lines(const std::string& err) {
  std::size_t count = 0;
  for (const std::string& line : lines_of(err)) count += line.starts_with("wavtoh: ") ? 1 : 0;
  return count;
}

// The tests need wavtoh's command-line mode, which a build without the audio
// front end lacks (the Windows build, run under Wine through WAVTOH_EXE).
class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  }
};

class CommandLineBatch : public CommandLineTest {};
class CommandLinePreview : public CommandLineTest {};
class CommandLineNames : public CommandLineTest {};
class CommandLineOutputs : public CommandLineTest {};
class CommandLineText : public CommandLineTest {};
class CommandLineOptions : public CommandLineTest {};
class CommandLineInput : public CommandLineTest {};
class CommandLineCodec : public CommandLineTest {};
class CommandLineFit : public CommandLineTest {};
class CommandLineSummary : public CommandLineTest {};
class CommandLineMemory : public CommandLineTest {};

// The value of `#define NAME value` in a header; nothing when it is not there.
std::optional<std::uint64_t> defined(const std::string& header, const std::string& name) {
  const std::size_t at = header.find("#define " + name + " ");
  if (at == std::string::npos) return std::nullopt;
  return std::stoull(header.substr(at + name.size() + 9));
}

// Speech made at test time, at 22050 Hz.
fs::path make_speech(const TempDir& dir, const std::string& words) {
  shell("espeak-ng -w " + quoted(dir / "voice.wav") + " '" + words + "' 2>&1");
  shell("sox " + quoted(dir / "voice.wav") + " -r 22050 " + quoted(dir / "speech.wav") + " 2>&1");
  fs::remove(dir / "voice.wav");
  return dir / "speech.wav";
}

std::uint64_t frames_of(const fs::path& sound) {
  return std::stoull(shell("soxi -s " + quoted(sound)));
}

// The samples at `rate` for `frames` at `inRate`, rounded to the nearest.
std::uint64_t count_at(std::uint64_t frames, std::uint64_t inRate, std::uint64_t rate) {
  return (frames * rate + inRate / 2) / inRate;
}

// An ADPCM header and its preview: the codes, decoded by the chip's rules from
// the header's start, are the preview's samples, and the constants agree.
void expect_codes_play_as_preview(const fs::path& header, const fs::path& preview) {
  const std::string text = shell("iconv -f GBK -t UTF-8 " + quoted(header));
  const HeaderReading reading = read_header(text);
  const std::string prefix = capitals(reading.array);
  EXPECT_EQ(defined(text, prefix + "_CODEC_ADPCM"), 1u);
  EXPECT_NE(text.find("4 bit ADPCM codes"), std::string::npos);
  const std::uint64_t samples = reading.lengthConstant;
  EXPECT_EQ(defined(text, prefix + "_BYTES"), (samples + 1) / 2);
  EXPECT_EQ(reading.samples.size(), (samples + 1) / 2);
  EXPECT_EQ(reading.commentCount, reading.samples.size());
  const auto pred = defined(text, prefix + "_START_PRED");
  const auto index = defined(text, prefix + "_START_INDEX");
  ASSERT_TRUE(pred && index);
  ASSERT_LE(*index, static_cast<std::uint64_t>(ADPCM_LAST_INDEX));
  AdpcmState state{static_cast<std::uint8_t>(*pred), static_cast<std::int8_t>(*index),
                   kStepTable[*index]};
  std::string played;
  for (std::uint64_t i = 0; i < samples; ++i) {
    const auto byte = static_cast<std::uint8_t>(reading.samples[i / 2]);
    const auto code = static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    played.push_back(static_cast<char>(adpcm_decode_code(&state, code)));
  }
  EXPECT_EQ(shell("sox " + quoted(preview) + " -t u8 -"), played);
  EXPECT_EQ(shell("soxi -r " + quoted(preview)), std::to_string(reading.rateConstant) + "\n");
}

TEST_F(CommandLineCodec, AdpcmHoldsCodesThatPlayAsThePreview) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  // A stereo tone at 44.1 kHz, and an odd count: its last code sits alone.
  write_file(dir / "tone.wav", stereo_16bit(11025));
  write_file(dir / "odd.wav", pcm8_mono(ramp(1001)));
  const RunResult run = wavtoh(dir, {"--codec", "adpcm", "--preview", ".", "tone.wav", "odd.wav"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<ConvertedLine> lines = converted_lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  for (const ConvertedLine& line : lines) {
    SCOPED_TRACE(line.input);
    EXPECT_EQ(line.codec, "adpcm");
    expect_line_tells(line, read_gbk_header(dir / line.header));
    expect_codes_play_as_preview(dir / line.header,
                                 dir.path() / fs::path(line.header).replace_extension(".wav"));
  }
  EXPECT_EQ(lines[0].samples, 2000u);  // 11025 frames at 44.1 kHz
  EXPECT_EQ(lines[1].samples, 1001u);
}

// One line of the --fit table, taken apart.
struct TableLine {
  std::uint64_t rate;
  std::string codec;
  std::uint64_t bytes;
  std::optional<double> snr;  // "-": not measured
  bool fits;
  bool chosen;
};

std::vector<TableLine> fit_table_lines(const std::string& out) {
  static const std::regex kRow(
      R"(^ *(\d+)  (raw|adpcm) +(\d+) +(-?\d+\.\d\d|-?inf|-)  (yes|no)(  <- chosen)?\r$)");
  std::vector<TableLine> rows;
  for (const std::string& line : lines_of(out)) {
    std::smatch parts;
    if (!std::regex_match(line, parts, kRow)) continue;
    const std::optional<double> snr =
        parts[4] == "-" ? std::nullopt : std::optional<double>(std::stod(parts[4]));
    rows.push_back({std::stoull(parts[1]), parts[2], std::stoull(parts[3]), snr, parts[5] == "yes",
                    parts[6].matched});
  }
  return rows;
}

TEST_F(CommandLineFit, SpeechGetsTheBestCandidateThatFits) {
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  const fs::path speech = make_speech(dir, "Open the door, please.");
  const std::uint64_t frames = frames_of(speech);
  const std::uint64_t rates[] = {4000, 5000, 6000, 8000, 11025, 12000, 16000};
  for (const std::string size : {"8K", "16K", "32K"}) {
    SCOPED_TRACE(size);
    const std::uint64_t bytes = std::stoull(size) * 1000;
    const RunResult run = wavtoh(dir, {"--fit", size, "--preview", "p.wav", "speech.wav"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<TableLine> rows = fit_table_lines(run.out);
    // Every rate up to the input's with each codec, sized by the rules.
    ASSERT_EQ(rows.size(), 2 * std::size(rates)) << run.out;
    const TableLine* chosen = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TableLine& row = rows[i];
      EXPECT_EQ(row.rate, rates[i / 2]);
      EXPECT_EQ(row.codec, i % 2 == 0 ? "raw" : "adpcm");
      const std::uint64_t count = count_at(frames, 22050, row.rate);
      EXPECT_EQ(row.bytes, row.codec == "raw" ? count : (count + 1) / 2);
      EXPECT_EQ(row.fits, row.bytes <= bytes);
      if (row.chosen) {
        EXPECT_EQ(chosen, nullptr) << "one chosen";
        chosen = &row;
      }
    }
    ASSERT_NE(chosen, nullptr) << run.out;
    EXPECT_TRUE(chosen->fits);
    for (const TableLine& row : rows) {
      if (!row.fits) continue;
      ASSERT_TRUE(row.snr) << "every candidate that fits is measured";
      EXPECT_LE(*row.snr, *chosen->snr) << row.rate << " " << row.codec;
    }
    // The header and the preview are the chosen candidate's.
    const std::string text = shell("iconv -f GBK -t UTF-8 " + quoted(dir / "wav_speech.h"));
    const HeaderReading header = read_header(text);
    EXPECT_EQ(header.rateConstant, chosen->rate);
    EXPECT_EQ(header.lengthConstant, count_at(frames, 22050, chosen->rate));
    EXPECT_EQ(header.samples.size(), chosen->bytes);
    EXPECT_EQ(shell("soxi -s " + quoted(dir / "p.wav")),
              std::to_string(header.lengthConstant) + "\n");
    if (chosen->codec == "adpcm") {
      expect_codes_play_as_preview(dir / "wav_speech.h", dir / "p.wav");
    } else {
      EXPECT_FALSE(defined(text, "WAV_SPEECH_CODEC_ADPCM"));
      EXPECT_EQ(shell("sox " + quoted(dir / "p.wav") + " -t u8 -"), header.samples);
    }
    const std::vector<ConvertedLine> converted = converted_lines(lines_of(run.out).back() + "\n");
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0].codec, chosen->codec);
    EXPECT_EQ(converted[0].bytes, chosen->bytes);
  }
}

TEST_F(CommandLineFit, RateOrCodecGivenNarrowsTheCandidates) {
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  REQUIRE_TOOL("sox", "sox");
  TempDir dir;
  make_speech(dir, "Open the door.");
  const RunResult raw = wavtoh(dir, {"--fit", "1M", "--codec", "raw", "speech.wav"});
  ASSERT_EQ(raw.exitStatus, 0) << raw.err;
  const std::vector<TableLine> rawRows = fit_table_lines(raw.out);
  EXPECT_EQ(rawRows.size(), 7u);
  for (const TableLine& row : rawRows) EXPECT_EQ(row.codec, "raw");
  const RunResult rate = wavtoh(dir, {"--fit", "1M", "--rate", "6000", "speech.wav"});
  ASSERT_EQ(rate.exitStatus, 0) << rate.err;
  const std::vector<TableLine> rateRows = fit_table_lines(rate.out);
  ASSERT_EQ(rateRows.size(), 2u);
  for (const TableLine& row : rateRows) EXPECT_EQ(row.rate, 6000u);
}

TEST_F(CommandLineFit, ALongSoundIsJudgedOnExcerptsAndMadeWhole) {
  // Over 64 s, the candidates are measured on excerpts; the sizes and the
  // header are still the whole sound's.
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  make_speech(dir, "Open the door, please, and close it again behind you.");
  shell("sox " + quoted(dir / "speech.wav") + " " + quoted(dir / "long.wav") + " repeat 40");
  const std::uint64_t frames = frames_of(dir / "long.wav");
  ASSERT_GT(frames, 70u * 22050);
  const RunResult run = wavtoh(dir, {"--fit", "1M", "long.wav"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<TableLine> rows = fit_table_lines(run.out);
  ASSERT_EQ(rows.size(), 14u) << run.out;
  const TableLine* chosen = nullptr;
  for (const TableLine& row : rows) {
    const std::uint64_t count = count_at(frames, 22050, row.rate);
    EXPECT_EQ(row.bytes, row.codec == "raw" ? count : (count + 1) / 2);
    if (row.chosen) chosen = &row;
  }
  ASSERT_NE(chosen, nullptr);
  for (const TableLine& row : rows) {
    if (row.fits) {
      EXPECT_LE(*row.snr, *chosen->snr) << row.rate << " " << row.codec;
    }
  }
  const std::string text = shell("iconv -f GBK -t UTF-8 " + quoted(dir / "wav_long.h"));
  const HeaderReading header = read_header(text);
  EXPECT_EQ(header.lengthConstant, count_at(frames, 22050, chosen->rate));
  EXPECT_EQ(header.samples.size(), chosen->bytes);
}

TEST_F(CommandLineFit, NothingThatFitsIsNamedAndWritesNothing) {
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  REQUIRE_TOOL("sox", "sox");
  TempDir dir;
  const fs::path speech = make_speech(dir, "Open the door, please.");
  const std::uint64_t smallest = (count_at(frames_of(speech), 22050, 4000) + 1) / 2;
  const RunResult run =
      wavtoh(dir, {"--fit", std::to_string(smallest - 1), "--preview", "p.wav", "speech.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<std::string> lines = lines_of(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_TRUE(lines[0].starts_with("wavtoh: speech.wav: nothing fits in ")) << lines[0];
  EXPECT_NE(lines[0].find("adpcm at 4000 Hz, takes " + std::to_string(smallest) + " bytes"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"speech.wav"}));
  // -q keeps the table to itself, not the reason.
  const RunResult quiet = wavtoh(dir, {"-q", "--fit", "100", "speech.wav"});
  EXPECT_EQ(quiet.exitStatus, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(lines_of(quiet.err).size(), 1u);
}

TEST_F(CommandLineFit, NothingFitsIsToldFromTheAnnouncedLengthWithoutDecoding) {
  // Decoding spools the whole signal to a temporary file, far more than the
  // 64 KiB the run's files may take here: only a file whose announced
  // length already rules every candidate out is answered, at once, with the
  // sizes of that length (the frames ffmpeg decodes; LAME's tag states the
  // MP3's exactly).
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("lame", "lame");
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  TempDir dir;
  shell("sox -n -r 44100 -c 2 -b 16 " + quoted(dir / "long.wav") +
        " synth 20 sine 300 sine 500 vol 0.5 2>&1");
  shell("lame --quiet " + quoted(dir / "long.wav") + " " + quoted(dir / "long.mp3") + " 2>&1");
  for (const std::string input : {"long.wav", "long.mp3"}) {
    SCOPED_TRACE(input);
    const std::uint64_t frames =
        shell("ffmpeg -loglevel error -i " + quoted(dir / input) + " -f s16le -").size() / 4;
    ASSERT_GT(frames, 19u * 44100);
    const RunResult run = wavtoh(dir, {"--fit", "1000", input}, "", 64 * 1024);
    EXPECT_EQ(run.exitStatus, 1);
    const std::uint64_t smallest = (count_at(frames, 44100, 4000) + 1) / 2;
    EXPECT_EQ(run.err, "wavtoh: " + input + ": nothing fits in 1000 bytes: the smallest, " +
                           "adpcm at 4000 Hz, takes " + std::to_string(smallest) + " bytes\n");
    const std::vector<TableLine> rows = fit_table_lines(run.out);
    ASSERT_EQ(rows.size(), 14u) << run.out;
    for (const TableLine& row : rows) {
      const std::uint64_t count = count_at(frames, 44100, row.rate);
      EXPECT_EQ(row.bytes, row.codec == "raw" ? count : (count + 1) / 2);
      EXPECT_FALSE(row.fits || row.snr || row.chosen) << row.rate << " " << row.codec;
    }
  }
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"long.wav", "long.mp3"}));
}

TEST_F(CommandLineMemory, StaysUnder32MiBWhateverTheLength) {
  // 12 million samples (a minute at 8 kHz made 200 kHz): a byte each, or
  // more, held in memory would pass the limit. Raw samples, ADPCM codes
  // and a bank of both, each with its preview.
  if (tools_reserve_address_space()) GTEST_SKIP() << "address space limits do not apply here";
  std::string tone(60 * 8000, '\0');
  for (std::size_t i = 0; i < tone.size(); ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    tone[i] = static_cast<char>(std::lround(128 + 90 * std::sin(2 * std::numbers::pi * 300 * t)));
  }
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::uint64_t>> previews;  // and their samples
  };
  const Case cases[] = {
      // (--style c: a flash array this large gets a note on standard error)
      {"raw", {"--style", "c", "--rate", "200000", "--preview", "p.wav", "a.wav"},
       {{"p.wav", 12'000'000}}},
      {"adpcm",
       {"--style", "c", "--codec", "adpcm", "--rate", "200000", "--preview", "p.wav", "a.wav"},
       {{"p.wav", 12'000'000}}},
      {"bank",
       {"--bank", "b.h", "--style", "c", "--preview", "p", "--rate", "200000", "a.wav", "--codec",
        "adpcm", "--rate", "150000", "c.wav"},
       {{"p/b_a.wav", 12'000'000}, {"p/b_c.wav", 9'000'000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "a.wav", pcm8_mono(tone));
    write_file(dir / "c.wav", pcm8_mono(tone));
    fs::create_directory(dir / "p");
    RunOptions options;
    options.arguments = c.arguments;
    options.arguments.insert(options.arguments.begin(), "-q");
    options.memoryLimit = std::uint64_t{32} << 20;
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const auto& [preview, samples] : c.previews) {
      std::error_code missing;
      EXPECT_EQ(fs::file_size(dir / preview, missing), 44 + samples) << preview;
    }
  }
}

TEST_F(CommandLineBatch, EachBadFileIsNamedOnceAndTheGoodOnesStillConvert) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("lame", "lame");
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  write_file(dir / "first.wav", pcm8_mono(ramp(800)));
  shell("sox -n -r 44100 -c 1 -b 16 " + quoted(dir / "tone.wav") + " synth 0.5 sine 440 2>&1");
  shell("lame --quiet " + quoted(dir / "tone.wav") + " " + quoted(dir / "second.mp3") + " 2>&1");
  fs::remove(dir / "tone.wav");

  struct Bad {
    std::string name;
    std::string bytes;
  };
  const Bad bad[] = {
      {"notes.txt", "Not a sound, just words.\n"},
      {"empty.wav", ""},
      {"no_frames.wav", pcm8_mono("")},
      {"zero_rate.wav", riff({chunk("fmt ", fmt_payload(1, 1, 0, 8)), chunk("data", ramp(100))})},
  };
  for (const Bad& b : bad) write_file(dir / b.name, b.bytes);

  // Good and bad files interleaved: a failure stops nothing after it.
  const RunResult run = wavtoh(
      dir, {"first.wav", "notes.txt", "second.mp3", "empty.wav", "no_frames.wav", "zero_rate.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const std::vector<std::string> named = failures_naming(run.err, b.name);
    ASSERT_EQ(named.size(), 1u) << run.err;
    EXPECT_GT(named[0].size(), ("wavtoh: " + b.name + ": ").size()) << "a reason follows";
  }
  // wavtoh's line for each, and nothing else: no decoder's notes of its own.
  EXPECT_EQ(wavtoh_lines(run.err), std::size(bad)) << run.err;
  EXPECT_EQ(lines_of(run.err).size(), std::size(bad)) << run.err;

  std::set<std::string> expected = {"wav_first.h", "wav_second.h", "first.wav", "second.mp3"};
  for (const Bad& b : bad) expected.insert(b.name);
  EXPECT_EQ(names_in(dir.path()), expected) << "no output, and no temporary, for a bad file";

  const std::vector<ConvertedLine> lines = converted_lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0].input, "first.wav");
  EXPECT_EQ(lines[0].header, "wav_first.h");
  EXPECT_EQ(lines[1].input, "second.mp3");
  EXPECT_EQ(lines[1].header, "wav_second.h");
  expect_line_tells(lines[0], read_gbk_header(dir / "wav_first.h"));
  expect_line_tells(lines[1], read_gbk_header(dir / "wav_second.h"));
  EXPECT_EQ(read_gbk_header(dir / "wav_first.h").lengthConstant, 800u);

  // The good ones alone: status 0, nothing on standard error, and -q leaves
  // standard output empty.
  const Files before = files_in(dir.path());
  const RunResult good = wavtoh(dir, {"-q", "first.wav", "second.mp3"});
  EXPECT_EQ(good.exitStatus, 0);
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(good.out, "");
  EXPECT_EQ(files_in(dir.path()), before) << "the same sounds make the same headers";
}

// A folder named as a sound is called a folder, on Windows too, where the
// system refuses to open one only as "access denied"; the files after it
// still convert.
TEST_F(CommandLineBatch, AFolderNamedAsASoundIsCalledAFolder) {
  TempDir dir;
  fs::create_directory(dir / "bells.wav");
  write_file(dir / "x.wav", pcm8_mono(ramp(30)));
  const RunResult run = wavtoh(dir, {"-q", "bells.wav", "x.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  const std::vector<std::string> named = failures_naming(run.err, "bells.wav");
  ASSERT_EQ(named.size(), 1u) << run.err;
  EXPECT_TRUE(named[0].starts_with("wavtoh: bells.wav: a folder, not a sound file")) << named[0];
  EXPECT_TRUE(fs::exists(dir / "wav_x.h"));
}

// A file cut short converts as far as it goes, status 0, with one warning
// line naming the frames read and those its header announces, however it is
// converted. The counts are sox's: soxi reads the header, sox the frames.
TEST_F(CommandLineBatch, AFileCutShortConvertsWithAWarningInEveryMode) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("soxi", "sox");
  TempDir dir;
  shell("sox -n -r 8000 -c 1 -b 8 -e unsigned-integer " + quoted(dir / "whole.wav") +
        " synth 0.5 sine 440 2>&1");
  write_file(dir / "cut.wav", read_file(dir / "whole.wav").substr(0, 2000));
  const std::string announced = shell("soxi -s " + quoted(dir / "cut.wav"));
  const std::string frames = shell("sox " + quoted(dir / "cut.wav") + " -t u8 - 2>/dev/null");
  ASSERT_EQ(announced, "4000\n");
  ASSERT_GT(frames.size(), 1000u);
  const std::string warning = "wavtoh: cut.wav: warning: cut short: the file ends after " +
                              std::to_string(frames.size()) +
                              " of the 4000 frames it announces; converted as far as it goes\n";
  struct Mode {
    const char* name;
    std::vector<std::string> arguments;
    std::string header;
  };
  const Mode modes[] = {
      {"one file", {"--fade", "0", "cut.wav"}, "wav_cut.h"},
      {"--fit",
       {"--fade", "0", "--fit", "1M", "--rate", "8000", "--codec", "raw", "cut.wav"},
       "wav_cut.h"},
      {"--bank", {"--fade", "0", "--bank", "bank.h", "cut.wav"}, "bank.h"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const RunResult run = wavtoh(dir, m.arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, warning);
    EXPECT_EQ(external_tools::array_bytes(read_file(dir / m.header)), frames);
    fs::remove(dir / m.header);
  }
}

TEST_F(CommandLinePreview, HoldsExactlyTheArraysSamplesAtItsRate) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("iconv", "libc-bin");
  struct Pair {
    std::string header;
    std::string preview;
    std::uint32_t rate;
  };
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::vector<Pair> pairs;
  };
  const Case cases[] = {
      {"stereo 44.1 kHz at 11025 Hz",
       {"--rate", "11025", "--preview", "heard.wav", "tone.wav"},
       {{"wav_tone.h", "heard.wav", 11025}}},
      // 1001 samples: the preview's data chunk takes a pad byte, which must
      // not become a sample.
      {"an odd count", {"--preview", "p.wav", "odd.wav"}, {{"wav_odd.h", "p.wav", 8000}}},
      {"several, into folders",
       {"--preview", "previews", "-o", "headers", "tone.wav", "odd.wav"},
       {{"headers/wav_tone.h", "previews/wav_tone.wav", 8000},
        {"headers/wav_odd.h", "previews/wav_odd.wav", 8000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "tone.wav", stereo_16bit(11025));
    write_file(dir / "odd.wav", pcm8_mono(ramp(1001)));
    fs::create_directory(dir / "previews");
    fs::create_directory(dir / "headers");
    const RunResult run = wavtoh(dir, c.arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const Pair& p : c.pairs) {
      SCOPED_TRACE(p.preview);
      const HeaderReading header = read_gbk_header(dir / p.header);
      const fs::path preview = dir / p.preview;
      EXPECT_EQ(shell("sox " + quoted(preview) + " -t u8 -"), header.samples);
      EXPECT_EQ(shell("soxi -r " + quoted(preview)), std::to_string(p.rate) + "\n");
      EXPECT_EQ(shell("soxi -c " + quoted(preview)), "1\n");
      EXPECT_EQ(shell("soxi -b " + quoted(preview)), "8\n");
      EXPECT_EQ(shell("soxi -s " + quoted(preview)), std::to_string(header.samples.size()) + "\n");
      // The 44-byte canonical header, the samples, a pad byte after an odd count.
      EXPECT_EQ(fs::file_size(preview), 44 + header.samples.size() + header.samples.size() % 2);

      EXPECT_EQ(header.rateConstant, p.rate);
      EXPECT_EQ(header.commentRate, p.rate);
      EXPECT_EQ(header.lengthConstant, header.samples.size());
      EXPECT_EQ(header.commentCount, header.samples.size());
      EXPECT_EQ(header.commentSeconds,
                six_decimals(static_cast<double>(header.samples.size()) / p.rate));
    }
  }
}

TEST_F(CommandLinePreview, AnEightBitSoundIsKeptAsItIs) {
  // An 8-bit sound at the output rate is kept as it is: without fades, the
  // array and the preview are the input's own bytes.
  REQUIRE_TOOL("sox", "sox");
  TempDir dir;
  const std::string samples = ramp(1001);
  write_file(dir / "odd.wav", pcm8_mono(samples));
  ASSERT_EQ(wavtoh(dir, {"--fade", "0", "--preview", "p.wav", "odd.wav"}).exitStatus, 0);
  EXPECT_EQ(external_tools::array_bytes(read_file(dir / "wav_odd.h")), samples);
  EXPECT_EQ(shell("sox " + quoted(dir / "p.wav") + " -t u8 -"), samples);
}

TEST_F(CommandLineNames, OneFileNamesItsHeaderAndArray) {
  struct Case {
    std::string input;  // written with the sound
    std::vector<std::string> options;
    std::string header;
    std::string array;
  };
  // Non-identifier ASCII bytes become '_'; every byte from 0x80 up is spelled
  // as two lower-case hex digits: 门铃 is E9 97 A8 E9 93 83 in UTF-8, 警报
  // E8 AD A6 E6 8A A5.
  const Case cases[] = {
      {"door.open.wav", {}, "wav_door.open.h", "wav_door_open"},
      {"door-bell.wav", {}, "wav_door-bell.h", "wav_door_bell"},
      {"门铃.wav", {}, "wav_门铃.h", "wav_e997a8e99383"},
      {"警报.wav", {}, "wav_警报.h", "wav_e8ada6e68aa5"},
      {"no_extension", {}, "wav_no_extension.h", "wav_no_extension"},
      {"sounds/bell.wav", {}, "wav_bell.h", "wav_bell"},  // into the current folder
      {"x.wav", {"--name", "chime_1"}, "chime_1.h", "chime_1"},
      {"x.wav", {"-o", "out.h"}, "out.h", "wav_x"},
      {"x.wav", {"-o", "sub/sound.h"}, "sub/sound.h", "wav_x"},
      {"x.wav", {"-o", "sub"}, "sub/wav_x.h", "wav_x"},
      {"x.wav", {"--name", "Door", "-o", "sub"}, "sub/Door.h", "Door"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " " + (c.options.empty() ? "" : c.options[0]));
    TempDir dir;
    fs::create_directory(dir / "sub");
    fs::create_directory(dir / "sounds");
    write_file(dir / c.input, pcm8_mono(ramp(50)));
    std::vector<std::string> arguments = c.options;
    arguments.push_back(c.input);
    const RunResult run = wavtoh(dir, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(all_files(dir.path()), (std::set<std::string>{c.input, c.header}));
    const std::vector<ConvertedLine> lines = converted_lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].input, c.input);
    // Into the folder sub, the tool joins the folder and the name itself.
    const bool intoFolder = std::find(c.options.begin(), c.options.end(), "sub") != c.options.end();
    EXPECT_EQ(lines[0].header,
              intoFolder ? made_path("sub", fs::path(c.header).filename().string()) : c.header);

    const std::string header = read_file(dir / c.header);
    const std::string macro = capitals(c.array);
    EXPECT_NE(header.find("\r\nflash unsigned char " + c.array + "[]={//"), std::string::npos);
    EXPECT_NE(header.find("#ifndef " + macro + "_H\r\n#define " + macro + "_H\r\n"),
              std::string::npos);
    EXPECT_NE(header.find("#define " + macro + "_LENGTH 50\r\n"), std::string::npos);
  }
}

TEST_F(CommandLineNames, TwoChineseNamesMakeTwoArrays) {
  // Were every byte from 0x80 up made '_', as in the prompt's names, both
  // would be wav______ and could not be linked into one firmware.
  TempDir dir;
  write_file(dir / "门铃.wav", pcm8_mono(ramp(10)));
  write_file(dir / "警报.wav", pcm8_mono(ramp(20)));
  ASSERT_EQ(wavtoh(dir, {"-q", "门铃.wav", "警报.wav"}).exitStatus, 0);
  const std::string both = read_file(dir / "wav_门铃.h") + read_file(dir / "wav_警报.h");
  EXPECT_NE(both.find("wav_e997a8e99383[]"), std::string::npos);
  EXPECT_NE(both.find("wav_e8ada6e68aa5[]"), std::string::npos);
}

// Names from the root, as Makefiles and CMake rules give them, are files
// for every option that takes one and as FILE, on Windows too, where a word
// that starts with / may be taken for an option.
TEST_F(CommandLineNames, NamesFromTheRootAreFiles) {
  struct Case {
    std::vector<std::string> options;  // before the input; "@" stands for the folder
    std::set<std::string> made;
  };
  const Case cases[] = {
      {{}, {"wav_x.h"}},
      {{"-o", "@/out.h"}, {"out.h"}},
      {{"-o", "@/sub"}, {"sub/wav_x.h"}},
      {{"--preview", "@/p.wav"}, {"wav_x.h", "p.wav"}},
      {{"--bank", "@/b.h", "--preview", "@/sub"}, {"b.h", "sub/b_x.wav"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "" : c.options[0]);
    TempDir dir;
    fs::create_directory(dir / "sub");
    write_file(dir / "x.wav", pcm8_mono(ramp(50)));
    std::vector<std::string> arguments = {"-q"};
    for (std::string option : c.options) {
      if (option.starts_with("@")) option.replace(0, 1, dir.path().string());
      arguments.push_back(option);
    }
    arguments.push_back((dir / "x.wav").string());
    const RunResult run = wavtoh(dir, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::set<std::string> expected = c.made;
    expected.insert("x.wav");
    EXPECT_EQ(all_files(dir.path()), expected);
  }
}

TEST_F(CommandLineSummary, ThePeakIsTwentyLog10OfTheLoudestSample) {
  // A 16-bit sound at the output rate with its loudest sample in the middle,
  // past the fades: the peak the line tells is 20 log10 of that sample over
  // full scale (32768), after the gain, to one decimal.
  struct Case {
    std::int16_t loudest;
    std::vector<std::string> options;
    double gainDb;
  };
  const Case cases[] = {
      {16384, {}, 0},                  // -6.0
      {3277, {}, 0},                   // -20.0
      {-8192, {"--gain", "3"}, 3},     // -9.0
      {1000, {"--gain", "-40"}, -40},  // -70.3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loudest);
    TempDir dir;
    std::string data;
    for (int i = 0; i < 2000; ++i) {
      const std::int16_t v = i == 1000 ? c.loudest : static_cast<std::int16_t>(c.loudest / 4);
      data += le16(static_cast<std::uint16_t>(v));
    }
    write_file(dir / "x.wav",
               riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk("data", data)}));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("x.wav");
    const RunResult run = wavtoh(dir, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    char expected[64];
    std::snprintf(expected, sizeof expected, "peak %.1f dBFS,",
                  20 * std::log10(std::abs(c.loudest) / 32768.0) + c.gainDb);
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out << " lacks " << expected;
  }
  // Silence has no peak at all.
  TempDir dir;
  write_file(dir / "x.wav", pcm8_mono(std::string(100, '\x80')));
  const RunResult silent = wavtoh(dir, {"x.wav"});
  EXPECT_NE(silent.out.find("peak -inf dBFS,"), std::string::npos) << silent.out;
}

TEST_F(CommandLineOutputs, SeveralFilesIntoAFolder) {
  TempDir dir;
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "more");
  write_file(dir / "a.wav", pcm8_mono(ramp(30)));
  write_file(dir / "more/b.c.wav", pcm8_mono(ramp(40)));
  const RunResult run = wavtoh(dir, {"-o", "out", "a.wav", "more/b.c.wav"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(all_files(dir.path()),
            (std::set<std::string>{"a.wav", "more/b.c.wav", "out/wav_a.h", "out/wav_b.c.h"}));
  const std::vector<ConvertedLine> lines = converted_lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].header, made_path("out", "wav_a.h"));
  EXPECT_EQ(lines[1].header, made_path("out", "wav_b.c.h"));
  EXPECT_NE(read_file(dir / "out/wav_b.c.h").find("wav_b_c[]"), std::string::npos);
}

TEST_F(CommandLineOutputs, TheSecondInputOfOneStemIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  write_file(dir / "a/door.wav", pcm8_mono(ramp(30)));
  write_file(dir / "b/door.wav", pcm8_mono(ramp(60)));
  const RunResult run = wavtoh(dir, {"a/door.wav", "b/door.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(failures_naming(run.err, "b/door.wav").size(), 1u) << run.err;
  EXPECT_EQ(wavtoh_lines(run.err), 1u) << run.err;
  EXPECT_NE(read_file(dir / "wav_door.h").find("_LENGTH 30\r\n"), std::string::npos)
      << "the first one's header stays";
  EXPECT_EQ(all_files(dir.path()),
            (std::set<std::string>{"a/door.wav", "b/door.wav", "wav_door.h"}));
}

TEST_F(CommandLineOutputs, AHeaderAndAPreviewOfOneNameAreRefused) {
  TempDir dir;
  write_file(dir / "x.wav", pcm8_mono(ramp(30)));
  for (const std::string preview : {"same.h", "./same.h"}) {
    SCOPED_TRACE(preview);
    const RunResult run = wavtoh(dir, {"-o", "same.h", "--preview", preview, "x.wav"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(failures_naming(run.err, "x.wav").size(), 1u) << run.err;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav"}));
  }
}

TEST_F(CommandLineOutputs, AnEarlierHeaderIsReplacedOnlyByAWholeOne) {
  struct Case {
    std::string what;
    std::string input;  // x.wav's bytes
    std::vector<std::string> arguments;
    std::uint64_t fileSizeLimit;
    std::string says;  // in the line that names x.wav
  };
  const std::string good = pcm8_mono(ramp(20000));
  const Case cases[] = {
      {"the input is no sound", "words, not sound", {"x.wav"}, 0, "not a sound file"},
      {"the preview cannot be created",
       good,
       {"--preview", "missing/p.wav", "x.wav"},
       0,
       "cannot create missing/p.wav: No such file or directory"},
      // A full disk, as a limit on the size of every file: one that the
      // decoding's temporary files outgrow, and one that only the header
      // (over 100 KiB for 20000 samples) outgrows. (The reason is the
      // system's: a limit, not a disk, under Wine.)
      {"the disk is full early", good, {"x.wav"}, 8192, "cannot write the temporary file: "},
      {"the disk is full for the header", good, {"x.wav"}, 90 * 1024, "cannot write wav_x.h: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "x.wav", c.input);
    write_file(dir / "wav_x.h", "an earlier header\n");
    const RunResult run = wavtoh(dir, c.arguments, "", c.fileSizeLimit);
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<std::string> named = failures_naming(run.err, "x.wav");
    ASSERT_EQ(named.size(), 1u) << run.err;
    EXPECT_NE(named[0].find(c.says), std::string::npos) << named[0];
    EXPECT_EQ(read_file(dir / "wav_x.h"), "an earlier header\n");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "wav_x.h"}))
        << "no temporary left";
  }

  TempDir dir;
  write_file(dir / "x.wav", good);
  write_file(dir / "wav_x.h", "an earlier header\n");
  ASSERT_EQ(wavtoh(dir, {"x.wav"}).exitStatus, 0);
  EXPECT_TRUE(read_file(dir / "wav_x.h").starts_with("/*\r\n"));
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "wav_x.h"}));
}

// Windows replaces no file that another program holds open without sharing
// its deletion, here cmd for the run's standard input. After its retries the
// run fails and says why, and the earlier header stays, with no temporary.
TEST_F(CommandLineOutputs, WindowsAHeaderInUseIsKeptAndTheLineSaysWhy) {
  if (!runs_under_wine()) GTEST_SKIP() << "an open file is replaced freely on POSIX systems";
  TempDir dir;
  write_file(dir / "x.wav", pcm8_mono(ramp(30)));
  write_file(dir / "wav_x.h", "an earlier header\n");
  EXPECT_EQ(run_in_shell(kWavtoh, dir, "-q x.wav < wav_x.h 2> err.txt"), 1);
  const std::string err = read_file(dir / "err.txt");
  EXPECT_EQ(err, crlf("wavtoh: x.wav: cannot write wav_x.h: Permission denied\n"));
  EXPECT_EQ(read_file(dir / "wav_x.h"), "an earlier header\n");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "wav_x.h", "err.txt"}));
}

// The command prefix that runs the program with a small, empty file system
// mounted on `folder` (of its working folder) in a mount namespace of its
// own, gone with it: a full disk under that folder alone. `then` runs
// before the program, in the same shell.
std::string on_a_full_disk(const std::string& folder, const std::string& then = "") {
  return "unshare --mount --propagation private sh -c 'mount -t tmpfs -o size=16k tmpfs " + folder +
         " && " + then + "exec \"$0\" \"$@\"'";
}

bool can_mount_a_full_disk() {
  if (geteuid() != 0) return false;
  TempDir probe;
  return run_shell("cd " + quoted(probe.path()) + " && mkdir small && " + on_a_full_disk("small") +
                   " true") == 0;
}

TEST_F(CommandLineOutputs, PosixAFullDiskUnderAnyOutputKeepsTheEarlierHeader) {
  // Every output is written whole before any is put in place: a preview or
  // a temporary file that does not fit fails the run, and the header of an
  // earlier run stays as it was.
  if (!can_mount_a_full_disk()) GTEST_SKIP() << "mounting a file system needs root and unshare";
  struct Case {
    std::string what;
    std::vector<std::string> arguments;
    std::string header;  // the earlier header, which must stay
    std::string prefix;
    std::string named;  // in the line on standard error
  };
  const Case cases[] = {
      {"the preview's folder is full",
       {"--preview", "small/p.wav", "x.wav"},
       "wav_x.h",
       on_a_full_disk("small"),
       "small/p.wav: No space left on device"},
      {"a bank's preview folder is full",
       {"--bank", "sounds.h", "--preview", "small", "x.wav"},
       "sounds.h",
       on_a_full_disk("small"),
       "small/sounds_x.wav: No space left on device"},
      {"the temporary folder is full",
       {"x.wav"},
       "wav_x.h",
       on_a_full_disk("small", "TMPDIR=$PWD/small; export TMPDIR; "),
       "the temporary file: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directory(dir / "small");
    write_file(dir / "x.wav", pcm8_mono(ramp(20000)));  // a preview of 20044 bytes
    write_file(dir / c.header, "an earlier header\n");
    RunOptions options;
    options.arguments = c.arguments;
    options.asUser = c.prefix;
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_TRUE(read_file(dir / c.header) == "an earlier header\n") << "it was replaced";
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "small", c.header}))
        << "no temporary left";
  }
}

TEST_F(CommandLineOutputs, PosixAPreviewThatCannotBePutInPlaceFailsTheRun) {
  // Written whole, the preview cannot be renamed into an append-only folder
  // (nothing may leave one, a temporary name included): the run says so and
  // fails, for one sound and for a bank.
  if (geteuid() != 0) GTEST_SKIP() << "making a folder append-only needs root";
  REQUIRE_TOOL("chattr", "e2fsprogs");
  struct Case {
    std::vector<std::string> arguments;
    std::string preview;
  };
  const Case cases[] = {
      {{"--preview", "heard/p.wav", "x.wav"}, "heard/p.wav"},
      {{"--bank", "sounds.h", "--preview", "heard", "x.wav"}, "heard/sounds_x.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preview);
    TempDir dir;
    fs::create_directory(dir / "heard");
    write_file(dir / "x.wav", pcm8_mono(ramp(300)));
    if (run_shell("chattr +a " + quoted(dir / "heard") + " 2>/dev/null") != 0) {
      GTEST_SKIP() << "the temporary folder's file system keeps no inode flags";
    }
    const RunResult run = wavtoh(dir, c.arguments);
    run_shell("chattr -a " + quoted(dir / "heard"));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot write " + c.preview), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / c.preview));
  }
}

TEST_F(CommandLineOutputs, APipeAtAnOutputNameIsRefusedNotReplaced) {
  if (runs_under_wine()) GTEST_SKIP() << "Windows has no pipes at file names (mkfifo)";
  TempDir dir;
  write_file(dir / "x.wav", pcm8_mono(ramp(20)));
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "link");
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"-o", "pipe", "x.wav"},
                                                    {"--preview", "pipe", "x.wav"},
                                                    {"-o", "link", "x.wav"}}) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const RunResult run = wavtoh(dir, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(failures_naming(run.err, "x.wav").size(), 1u) << run.err;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "pipe")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"x.wav", "pipe", "link"}));
  }
}

// Every file under `dir` with its bytes, links as "-> target".
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = read_file(entry.path());
    } else {
      contents[name] = "(folder)";
    }
  }
  return contents;
}

// An output that is one of the inputs, however it is spelled or reached,
// would turn a sound into C source: the run is refused before anything is
// decoded, with one line that names both.
TEST_F(CommandLineOutputs, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsMade) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // as the line must name them
    std::string input;
  };
  TempDir dir;
  write_file(dir / "door.mp3", pcm8_mono(ramp(30)));  // any sound, whatever its name
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "pv");
  fs::create_directories(dir / "pl");
  write_file(dir / "a/door.wav", pcm8_mono(ramp(40)));
  write_file(dir / "pv/wav_door.wav", pcm8_mono(ramp(50)));
  fs::create_symlink("door.mp3", dir / "link.mp3");
  const std::string roundabout = "../" + dir.path().filename().string() + "/door.mp3";
  const Case cases[] = {
      {{"-o", "door.mp3", "door.mp3"}, "door.mp3", "door.mp3"},
      {{"--preview", "door.mp3", "door.mp3"}, "door.mp3", "door.mp3"},
      {{"-o", "./door.mp3", roundabout}, "./door.mp3", roundabout},
      {{"-o", "door.mp3", "link.mp3"}, "door.mp3", "link.mp3"},
      {{"--fit", "1000", "-o", "link.mp3", "door.mp3"}, "link.mp3", "door.mp3"},
      // The first file's preview is the second file, not read yet.
      {{"-o", ".", "--preview", "pv", "a/door.wav", "pv/wav_door.wav"},
       made_path("pv", "wav_door.wav"),
       "pv/wav_door.wav"},
      // The same, the second file not there yet and named another way: the
      // preview would be made there, then read as that file.
      {{"-o", ".", "--preview", "pl", "a/door.wav", "pl/../pl/wav_door.wav"},
       made_path("pl", "wav_door.wav"),
       "pl/../pl/wav_door.wav"},
  };
  const auto before = tree(dir.path());
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult run = wavtoh(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(" " + c.output + " "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the input " + c.input), std::string::npos) << run.err;
    EXPECT_EQ(tree(dir.path()), before) << "nothing made or replaced";
  }
}

// The run's lines go to standard output: redirected without truncation into
// one of the inputs (1<>; cmd has only >>, which appends), they would
// overwrite it. Refused like any output that is an input, in a batch and in
// a bank.
TEST_F(CommandLineOutputs, StandardOutputThatIsAnInputIsRefused) {
  TempDir dir;
  const std::string kept = pcm8_mono(ramp(60));
  write_file(dir / "c.wav", pcm8_mono(ramp(40)));
  write_file(dir / "e.wav", kept);
  const std::string intoInput = runs_under_wine() ? ">> e.wav" : "1<>e.wav";
  for (const std::string options : {"", "--bank s.h "}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(run_in_shell(kWavtoh, dir, options + "c.wav e.wav " + intoInput + " 2> err.txt"), 2);
    const std::string err = read_file(dir / "err.txt");
    EXPECT_NE(err.find("would replace the input e.wav"), std::string::npos) << err;
    EXPECT_EQ(read_file(dir / "e.wav"), kept);
    EXPECT_FALSE(fs::exists(dir / "wav_c.h"));
    EXPECT_FALSE(fs::exists(dir / "s.h"));
  }
}

// Two headers that define one array (and its constants and include guard)
// cannot both be included in a firmware: refused before anything is decoded.
TEST_F(CommandLineOutputs, TwoHeadersOfOneArrayAreRefusedBeforeAnythingIsMade) {
  struct Case {
    std::vector<std::string> arguments;
    std::string first, second, named;  // the inputs and the name they share
  };
  const Case cases[] = {
      {{"--style", "c", "-o", "o", "b/door-x.wav", "b/door_x.wav"},
       "b/door-x.wav",
       "b/door_x.wav",
       "wav_door_x"},
      // Apart only in case: the constants, in capitals, are the same.
      {{"b/Door.wav", "b/door.wav"}, "b/Door.wav", "b/door.wav", "WAV_DOOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    TempDir dir;
    fs::create_directories(dir / "b");
    fs::create_directories(dir / "o");
    write_file(dir / c.first, pcm8_mono(ramp(30)));
    write_file(dir / c.second, pcm8_mono(ramp(60)));
    const auto before = tree(dir.path());
    const RunResult run = wavtoh(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(lines_of(run.err).size(), 1u) << run.err;
    for (const std::string& named : {c.first, c.second, c.named}) {
      EXPECT_NE(run.err.find(named), std::string::npos) << named << ": " << run.err;
    }
    EXPECT_EQ(tree(dir.path()), before) << "nothing made";
  }
}

// "-o -", and a name that is the run's own standard output, write the header
// there (and "--preview -" the preview); the lines about the run go to
// standard error. Standard output takes one of them only.
TEST_F(CommandLineOutputs, StandardOutputTakesTheHeaderOrThePreview) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  const std::string samples = ramp(300);
  write_file(dir / "x.wav", pcm8_mono(samples));
  // A name that is the run's standard output: a private link to
  // /proc/self/fd/1, or on Windows, which has no such link, the file that
  // standard output is redirected to.
  const std::string ownOutput = runs_under_wine() ? "out.h" : "mystdout";
  if (!runs_under_wine()) fs::create_symlink("/proc/self/fd/1", dir / "mystdout");
  // 8-bit samples at 8000 Hz without fades are the array's bytes as they are.
  const auto expect_header_of_x = [&](const std::string& text) {
    write_file(dir / "got.h", text);
    const HeaderReading header = read_gbk_header(dir / "got.h");
    fs::remove(dir / "got.h");
    EXPECT_EQ(header.array, "wav_x");
    EXPECT_EQ(header.samples, samples);
    EXPECT_EQ(header.lengthConstant, samples.size());
  };

  const RunResult dash = wavtoh(dir, {"--fade", "0", "-o", "-", "x.wav"});
  EXPECT_EQ(dash.exitStatus, 0) << dash.err;
  expect_header_of_x(dash.out);
  EXPECT_TRUE(dash.err.starts_with("x.wav -> standard output: 300 samples at 8000 Hz")) << dash.err;

  // Standard output a file.
  ASSERT_EQ(run_in_shell(kWavtoh, dir, "-q --fade 0 -o " + ownOutput + " x.wav > out.h"), 0);
  expect_header_of_x(read_file(dir / "out.h"));
  if (!runs_under_wine()) {
    EXPECT_TRUE(fs::is_symlink(dir / "mystdout")) << "the link stays";
  }

  const RunResult preview = wavtoh(dir, {"-q", "--fade", "0", "--preview", "-", "x.wav"});
  EXPECT_EQ(preview.exitStatus, 0) << preview.err;
  write_file(dir / "heard.wav", preview.out);
  EXPECT_EQ(shell("sox " + quoted(dir / "heard.wav") + " -t u8 -"), samples);
  EXPECT_EQ(shell("soxi -r " + quoted(dir / "heard.wav")), "8000\n");
  EXPECT_NE(read_file(dir / "wav_x.h").find("wav_x[]"), std::string::npos);

  fs::remove(dir / "out.h");
  fs::remove(dir / "heard.wav");
  fs::remove(dir / "wav_x.h");
  EXPECT_EQ(run_in_shell(kWavtoh, dir, "-o - --preview " + ownOutput + " x.wav > out.h 2> err.txt"),
            2);
  EXPECT_EQ(read_file(dir / "out.h"), "");
  const std::string err = read_file(dir / "err.txt");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  std::set<std::string> left{"x.wav", "out.h", "err.txt"};
  if (!runs_under_wine()) left.insert("mystdout");
  EXPECT_EQ(names_in(dir.path()), left);
}

// A fresh folder in /dev/shm, removed at the end; its path is empty where
// none can be made.
struct SharedMemoryFolder {
  std::string path;
  SharedMemoryFolder() {
    char pattern[] = "/dev/shm/wavtoh-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path = pattern;
  }
  ~SharedMemoryFolder() {
    std::error_code error;
    if (!path.empty()) fs::remove_all(path, error);
  }
  SharedMemoryFolder(const SharedMemoryFolder&) = delete;
  SharedMemoryFolder& operator=(const SharedMemoryFolder&) = delete;
};

// A name in /dev or /proc, or a link that leads there, is never replaced
// and nothing is created there: as root, a rename would take /dev/stdout
// away from the whole system. Private links stand in for the real names.
TEST_F(CommandLineOutputs, NamesInDevOrProcAreRefusedNotReplaced) {
  if (runs_under_wine()) GTEST_SKIP() << "/dev and /proc are folders of the POSIX system only";
  TempDir dir;
  write_file(dir / "x.wav", pcm8_mono(ramp(30)));
  fs::create_symlink("/proc/self/fd/2", dir / "mystderr");
  fs::create_symlink("/proc/self/fd/1", dir / "mystdout");
  std::vector<std::vector<std::string>> runs = {{"-o", "mystderr", "x.wav"},
                                                {"--preview", "mystderr", "x.wav"},
                                                {"--bank", "mystdout", "x.wav"}};
  // A folder of our own in /dev, where one can be made.
  const SharedMemoryFolder shm;
  if (!shm.path.empty()) {
    runs.push_back({"-o", shm.path + "/x.h", "x.wav"});
    runs.push_back({"--preview", shm.path, "x.wav"});
  }
  const auto before = tree(dir.path());
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    const RunResult run = wavtoh(dir, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(arguments[1]), std::string::npos) << run.err;
    EXPECT_EQ(wavtoh_lines(run.err), 1u) << run.err;
    EXPECT_EQ(tree(dir.path()), before);
    if (!shm.path.empty()) {
      EXPECT_TRUE(fs::is_empty(shm.path));
    }
  }
}

TEST_F(CommandLineText, TheCommentIsGbkUnlessUtf8IsAsked) {
  REQUIRE_TOOL("iconv", "libc-bin");
  TempDir dir;
  write_file(dir / "门铃.wav", pcm8_mono(ramp(12000)));
  ASSERT_EQ(wavtoh(dir, {"-q", "-o", "gbk.h", "门铃.wav"}).exitStatus, 0);
  ASSERT_EQ(wavtoh(dir, {"-q", "--text", "utf-8", "-o", "utf8.h", "门铃.wav"}).exitStatus, 0);
  const std::string utf8 = read_file(dir / "utf8.h");
  const std::string expectedTop = crlf(
      "/*\n"
      "******************** PCM编码数据文件 **********************\n"
      "** 制作:wavtoh 转换工具,生成后请勿手工修改\n"
      "** 源文件:门铃.wav\n"
      "** 采样频率:8000 sps\n"
      "** 单声道\n"
      "** 采样位数:8 bit\n"
      "***********************************************************\n"
      "*/\n"
      "#ifndef WAV_E997A8E99383_H\n"
      "#define WAV_E997A8E99383_H\n"
      "\n"
      "#define WAV_E997A8E99383_RATE 8000\n"
      "#define WAV_E997A8E99383_LENGTH 12000\n"
      "\n"
      "flash unsigned char wav_e997a8e99383[]={//数据大小:12000 时间长度:1.500000\n"
      "\t0x");
  EXPECT_TRUE(utf8.starts_with(expectedTop)) << utf8.substr(0, expectedTop.size());
  EXPECT_TRUE(utf8.ends_with(crlf("\n};\n\n#endif\n")));
  // The default is the same text in GBK, byte for byte as iconv makes it.
  EXPECT_EQ(read_file(dir / "gbk.h"), iconv_gbk(utf8));
}

TEST_F(CommandLineOptions, MistakesAreRefusedWithStatusTwoAndOneLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;  // what the line on standard error must mention
  };
  const Case cases[] = {
      {{"--rate", "0", "a.wav"}, "--rate"},
      {{"--rate", "abc", "a.wav"}, "--rate"},
      {{"--rate", "8000.5", "a.wav"}, "--rate"},
      {{"--gain", "3", "--normalize", "a.wav"}, "--normalize"},
      // Values the conversion of every file would refuse.
      {{"--gain", "101", "a.wav"}, "--gain"},
      {{"--gain", "nan", "a.wav"}, "--gain"},
      {{"--fade", "nan", "a.wav"}, "--fade"},
      {{"--fade", "-1", "a.wav"}, "--fade"},
      {{"--style", "foo", "a.wav"}, "--style"},
      {{"--text", "latin1", "a.wav"}, "--text"},
      {{"--dither", "white", "a.wav"}, "--dither"},
      {{"--name", "1abc", "a.wav"}, "--name"},
      {{"--name", "a-b", "a.wav"}, "--name"},
      {{"--name", "x", "a.wav", "b.wav"}, "--name"},
      {{"-o", "one.h", "a.wav", "b.wav"}, "one.h"},
      {{"--preview", "one.wav", "a.wav", "b.wav"}, "one.wav"},
      {{"--bogus", "a.wav"}, "--bogus"},
      {{"--codec", "mp3", "a.wav"}, "--codec"},
      {{"--fit", "0", "a.wav"}, "--fit 0"},
      {{"--fit", "12Q", "a.wav"}, "--fit 12Q"},
      {{"-q"}, "FILE"},
      // A setting given twice holds for one file each only in a bank.
      {{"--rate", "8000", "--rate", "6000", "a.wav"}, "--rate"},
      {{"--codec", "raw", "a.wav", "--codec", "adpcm", "b.wav"}, "--codec"},
      {{"--bank", "", "a.wav"}, "--bank"},
      {{"--bank", "s.h", "-o", "x.h", "a.wav"}, "-o"},
      {{"--bank", "s.h", "--fit", "30K", "a.wav"}, "--fit"},
      {{"--bank", "s.h", "a.wav", "b.wav", "--rate", "6000"}, "--rate"},
      {{"--bank", "s.h", "--preview", "one.wav", "a.wav", "b.wav"}, "one.wav"},
      {{"--bank", "s.h", "a.wav", "./a.wav"}, "S_A"},
      // Every number is decimal; only a size may be written in hex.
      {{"--rate", "0x1F40", "a.wav"}, "--rate"},
      {{"--gain", "0x10", "a.wav"}, "--gain"},
      {{"--fit", "10G", "a.wav"}, "the largest size, 4294967295 bytes"},
      // An unknown option, and how to give a file whose name starts with -.
      {{"-x.mp3"}, "unknown option -x.mp3 (a FILE whose name starts with - goes after --"},
      {{"-x.mp3", "a.wav"}, "unknown option -x.mp3"},
      {{"-x"}, "unknown option -x"},
      // Names the header cannot declare: keywords, the compiler's, its own.
      {{"--name", "int", "a.wav"}, "int is a keyword"},
      {{"--name", "for", "a.wav"}, "for is a keyword"},
      {{"--name", "typeof", "a.wav"}, "typeof is a keyword"},  // since C23
      {{"--name", "_Bool", "a.wav"}, "_Bool starts with _"},
      {{"--name", "_x", "a.wav"}, "_x starts with _"},
      {{"--name", "main", "a.wav"}, "main is a name the header or its includes use"},
      {{"--name", "flash", "a.wav"}, "flash is a name the header"},
      {{"--name", "PROGMEM", "a.wav"}, "PROGMEM is a name the header"},
      {{"--name", "uint8_t", "a.wav"}, "uint8_t ends with _t"},
      {{"--name", "size_t", "a.wav"}, "size_t ends with _t"},
      {{"--name", "INT8_MAX", "a.wav"}, "INT8_MAX is a name the header"},
      {{"--name", "PGM_P", "a.wav"}, "PGM_P is a name the header"},
      // A folder that is not there is said to be missing.
      {{"--preview", "missing", "a.wav", "b.wav"}, "missing: there is no such folder"},
      {{"-o", "missing", "a.wav", "b.wav"}, "missing: there is no such folder"},
      {{"--bank", "s.h", "--preview", "missing", "a.wav"}, "missing: there is no such folder"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    TempDir dir;
    write_file(dir / "a.wav", pcm8_mono(ramp(10)));
    write_file(dir / "b.wav", pcm8_mono(ramp(10)));
    const RunResult run = wavtoh(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("wavtoh: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.wav", "b.wav"}));
  }
}

TEST_F(CommandLineOptions, TheEndsOfEachRangeAreTaken) {
  const std::vector<std::string> cases[] = {
      {"--rate", "1000"}, {"--rate", "768000"}, {"--gain", "-100"},
      {"--gain", "100"},  {"--fade", "0"},      {"--fade", "10000"},
  };
  for (std::vector<std::string> arguments : cases) {
    SCOPED_TRACE(arguments[0] + " " + arguments[1]);
    TempDir dir;
    write_file(dir / "a.wav", pcm8_mono(ramp(100)));
    arguments.insert(arguments.end(), {"-q", "--style", "c", "a.wav"});
    const RunResult run = wavtoh(dir, arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir / "wav_a.h"));
  }
}

TEST_F(CommandLineOptions, EveryNumberIsDecimal) {
  // A leading zero makes no octal number, as it does in C.
  struct Case {
    std::vector<std::string> arguments;
    std::string header;
    std::string holds;
  };
  const Case cases[] = {
      {{"--rate", "010000", "a.wav"}, "wav_a.h", "#define WAV_A_RATE 10000\r\n"},
      {{"--rate", "08000", "a.wav"}, "wav_a.h", "#define WAV_A_RATE 8000\r\n"},
      {{"--rate", "+011025", "a.wav"}, "wav_a.h", "#define WAV_A_RATE 11025\r\n"},
      // A bank's settings for each sound are read the same way.
      {{"--bank", "s.h", "--rate", "010000", "a.wav"}, "s.h", "10000UL, WAVTOH_RAW"},
      // 20000 raw samples fit in 30000 bytes, not in 030000 read as octal (12288).
      {{"--fit", "030000", "--codec", "raw", "--rate", "8000", "long.wav"}, "wav_long.h",
       "#define WAV_LONG_LENGTH 20000\r\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    TempDir dir;
    write_file(dir / "a.wav", pcm8_mono(ramp(100)));
    write_file(dir / "long.wav", pcm8_mono(ramp(20000)));
    const RunResult run = wavtoh(dir, c.arguments);
    if (run.exitStatus != 0) {
      ADD_FAILURE() << "status " << run.exitStatus << ": " << run.err;
      continue;
    }
    EXPECT_NE(read_file(dir / c.header).find(c.holds), std::string::npos);
  }
}

// A mono WAV file of 32-bit floats at 8000 Hz (full scale 1.0).
std::string float_mono(const std::vector<float>& samples) {
  std::string data(samples.size() * sizeof(float), '\0');
  std::memcpy(data.data(), samples.data(), data.size());
  return riff({chunk("fmt ", fmt_payload(3, 1, 8000, 32)), chunk("data", data)});
}

std::string one_decimal_db(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", db);
  return text;
}

class CommandLineGain : public CommandLineTest {};

TEST_F(CommandLineGain, TheLineSaysTheGainAppliedAndANoteItsLimit) {
  // Normalizing aims the loudest sample at 126.5/128 of full scale (what the
  // dither leaves), and makes a sound at most 40 dB louder.
  const auto wanted = [](double peak) { return 20 * std::log10(126.5 / 128 / peak); };
  std::vector<float> quarter(8000);
  for (std::size_t i = 0; i < quarter.size(); ++i) {
    quarter[i] = i % 4 == 1 ? 0.25f : i % 4 == 3 ? -0.25f : 0.0f;
  }
  std::vector<float> spike = quarter;
  spike[101] = 1e30f;  // held at 10^6 (120 dB over full scale) when mixed
  std::string lsb;     // 16-bit samples of -1, 0 and 1: a silent recording's dither
  const std::vector<float> silence(8000, 0.0f);
  for (int i = 0; i < 8000; ++i) lsb += le16(static_cast<std::uint16_t>(i % 3 - 1));
  struct Case {
    std::string what;
    std::string bytes;  // of x.wav
    std::vector<std::string> options;
    std::string gain;  // on the line; "" for none
    std::string note;  // on standard error; "" for none
  };
  const Case cases[] = {
      {"normalized", float_mono(quarter), {"--normalize"}, one_decimal_db(wanted(0.25)), ""},
      {"nearly silent", riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk("data", lsb)}),
       {"--normalize"}, "+40.0",
       "wavtoh: x.wav: note: --normalize would need " + one_decimal_db(wanted(1.0 / 32768)) +
           " dB"},
      {"one wild sample", float_mono(spike), {"--normalize"}, one_decimal_db(wanted(1e6)),
       "wavtoh: x.wav: note: --normalize took " + one_decimal_db(wanted(1e6)) + " dB"},
      {"asked for", float_mono(quarter), {"--gain", "-6"}, "-6.0", ""},
      {"none", float_mono(quarter), {}, "", ""},
      // Silence stays silence: normalizing applies 0 dB, and needs no note.
      {"silence normalized", float_mono(silence), {"--normalize"}, "+0.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "x.wav", c.bytes);
    std::vector<std::string> arguments = c.options;
    arguments.push_back("x.wav");
    const RunResult run = wavtoh(dir, arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<ConvertedLine> lines = converted_lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0].gain, c.gain) << run.out;
    if (c.note.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
      EXPECT_TRUE(run.err.starts_with(c.note)) << run.err;
    }
  }
}

TEST_F(CommandLineOutputs, OneArrayTooLargeForAvrGccGetsANote) {
  // avr-gcc takes no array of more than 32767 bytes; the flash style writes
  // one array whatever the size, the avr-gcc style far pieces.
  struct Case {
    std::vector<std::string> arguments;
    std::size_t samples;
    std::string note;  // the line on standard error; "" for none
  };
  const std::string tail = " bytes in one flash array, more than the 32767 avr-gcc takes";
  const Case cases[] = {
      {{"x.wav"}, 32767, ""},
      {{"x.wav"}, 32768, "wavtoh: wav_x.h: note: 32768" + tail},
      {{"-q", "-o", "x.h", "x.wav"}, 80000, "wavtoh: x.h: note: 80000" + tail},
      {{"--codec", "adpcm", "x.wav"}, 70000, "wavtoh: wav_x.h: note: 35000" + tail},
      {{"--codec", "adpcm", "x.wav"}, 65534, ""},
      {{"--style", "avr-gcc", "x.wav"}, 80000, ""},
      {{"--style", "c", "x.wav"}, 80000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.samples));
    TempDir dir;
    write_file(dir / "x.wav", pcm8_mono(ramp(c.samples)));
    const RunResult run = wavtoh(dir, c.arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    if (c.note.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
      EXPECT_TRUE(run.err.starts_with(c.note)) << run.err;
    }
  }
}

TEST_F(CommandLineInput, DashReadsStandardInputFromAFileOrAPipe) {
  TempDir dir;
  write_file(dir / "tone.wav", stereo_16bit(4410));
  ASSERT_EQ(wavtoh(dir, {"-q", "-o", "direct.h", "tone.wav"}).exitStatus, 0);
  const std::string direct = external_tools::array_bytes(read_file(dir / "direct.h"));
  ASSERT_EQ(direct.size(), 800u);  // 0.1 s at 8000 Hz

  const RunResult fromFile = wavtoh(dir, {"-"}, read_file(dir / "tone.wav"));
  EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.err;
  EXPECT_TRUE(fromFile.out.starts_with("- -> wav_stdin.h: 800 samples at 8000 Hz")) << fromFile.out;
  const std::string header = read_file(dir / "wav_stdin.h");
  EXPECT_NE(header.find("flash unsigned char wav_stdin[]"), std::string::npos);
  EXPECT_EQ(external_tools::array_bytes(header), direct);

  // Through a pipe, which cannot seek: the decoder needs the whole file.
  EXPECT_EQ(run_shell("cd " + quoted(dir.path()) + " && cat tone.wav | " + shell_words(kWavtoh) +
                      " -q -o piped.h -"),
            0);
  EXPECT_EQ(external_tools::array_bytes(read_file(dir / "piped.h")), direct);
}

// ffmpeg writing RF64 to a pipe leaves every ds64 size 0: the data runs to
// the end of the file, with a warning, from a file and from standard input
// alike. The samples are those sox reads from the same stream written to a
// file, where ffmpeg fills in the sizes (ffmpeg 5.1 reads no packet from the
// piped one, sox and libsndfile no frame).
TEST_F(CommandLineInput, AnRf64StreamWrittenToAPipeRunsToTheEndWithAWarning) {
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  REQUIRE_TOOL("sox", "sox");
  TempDir dir;
  const std::string make =
      "ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000:duration=0.5 -ac 1 "
      "-c:a pcm_u8 -rf64 always ";
  shell(make + "-f wav - > " + quoted(dir / "pipe.wav"));
  shell(make + quoted(dir / "file.wav"));
  const std::string frames = shell("sox " + quoted(dir / "file.wav") + " -t u8 -");
  ASSERT_EQ(frames.size(), 4000u);
  const std::string warning =
      ": warning: an unfinished RF64 stream: its ds64 chunk gives no data size, as when written "
      "to a pipe; converted the 4000 frames up to the end of the file\n";

  const RunResult run = wavtoh(dir, {"--fade", "0", "pipe.wav"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "wavtoh: pipe.wav" + warning);
  EXPECT_EQ(external_tools::array_bytes(read_file(dir / "wav_pipe.h")), frames);

  const RunResult piped = wavtoh(dir, {"--fade", "0", "-"}, read_file(dir / "pipe.wav"));
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_EQ(piped.err, "wavtoh: -" + warning);
  EXPECT_EQ(external_tools::array_bytes(read_file(dir / "wav_stdin.h")), frames);
}

// Sample counts against decoders other than wavtoh's: frames × rate / input
// rate, within one.
struct LengthCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> tools;  // program, package
  std::string file;
  std::string make;    // a shell command run in the folder that makes `file`
  std::string frames;  // one that prints its frames
  std::string rate;    // one that prints its sample rate
};

// Test names and messages show a case by its name.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class CommandLineLength : public testing::TestWithParam<LengthCase> {
 protected:
  void SetUp() override {
    if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  }
};

TEST_P(CommandLineLength, IsTheInputsFramesAtTheNewRate) {
  const LengthCase& c = GetParam();
  for (const auto& [tool, package] : c.tools) REQUIRE_TOOL(tool, package);
  TempDir dir;
  const std::string here = "cd " + quoted(dir.path()) + " && ";
  shell(here + c.make + " 2>&1");
  const double frames = std::stod(shell(here + c.frames));
  const double inputRate = std::stod(shell(here + c.rate));
  ASSERT_GT(frames, 1000);
  for (std::uint32_t rate : {8000u, 11025u}) {
    SCOPED_TRACE(rate);
    const std::string header = "out_" + std::to_string(rate) + ".h";
    const RunResult run = wavtoh(dir, {"--rate", std::to_string(rate), "-o", header, c.file});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const HeaderReading reading = read_gbk_header(dir / header);
    EXPECT_NEAR(static_cast<double>(reading.lengthConstant), frames * rate / inputRate, 1.0);
    EXPECT_EQ(reading.samples.size(), reading.lengthConstant);
    EXPECT_EQ(reading.rateConstant, rate);
  }
}

const std::pair<std::string, std::string> kSox{"sox", "sox"};
const std::pair<std::string, std::string> kIconv{"iconv", "libc-bin"};

INSTANTIATE_TEST_SUITE_P(
    Writers, CommandLineLength,
    testing::Values(
        LengthCase{"SoxStereo16Bit44k",
                   {kSox, kIconv},
                   "tone.wav",
                   "sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.7371 sine 440 sine 660",
                   "soxi -s tone.wav",
                   "soxi -r tone.wav"},
        // ffmpeg counts the frames as the length tag lame wrote gives them:
        // the encoder's delay and padding are no sound.
        LengthCase{"LameMp3",
                   {kSox, kIconv, {"lame", "lame"}, {"ffmpeg", "ffmpeg"}, {"ffprobe", "ffmpeg"}},
                   "tone.mp3",
                   "sox -n -r 44100 -c 2 -b 16 tone.wav synth 0.8123 sine 440 sine 550 && "
                   "lame --quiet tone.wav tone.mp3",
                   "ffmpeg -v error -i tone.mp3 -f u8 -ac 1 - | wc -c",
                   "ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 tone.mp3"},
        // A compressed WAV's last block is padded: its fact chunk counts the
        // frames, and ffprobe takes them from there.
        LengthCase{"SoxImaAdpcm",
                   {kSox, kIconv, {"ffprobe", "ffmpeg"}},
                   "ima.wav",
                   "sox -n -r 8000 -c 1 -e ima-adpcm ima.wav synth 0.5123 sine 440",
                   "ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 ima.wav",
                   "soxi -r ima.wav"},
        LengthCase{"SoxGsm",
                   {kSox, kIconv, {"ffprobe", "ffmpeg"}},
                   "gsm.wav",
                   "sox -n -r 8000 -c 1 -e gsm-full-rate gsm.wav synth 0.5123 sine 440",
                   "ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 gsm.wav",
                   "soxi -r gsm.wav"},
        LengthCase{"EspeakSpeech22k",
                   {kSox, kIconv, {"espeak-ng", "espeak-ng"}},
                   "speech.wav",
                   "espeak-ng -w speech.wav 'The door bell rings twice.'",
                   "soxi -s speech.wav",
                   "soxi -r speech.wav"}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

}  // namespace
