// wavtoh [options] FILE... from the outside: batches with files that fail,
// the names and places of the outputs, the preview against the array, the
// comment's encoding, the options refused, standard input, and the sample
// count against independent decoders. Expected values come from the rules
// and from sox, ffmpeg and iconv, never from an earlier run of wavtoh.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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
};

std::vector<ConvertedLine> converted_lines(const std::string& out) {
  static const std::regex kLine(
      R"(^(.+) -> (.+): (\d+) samples at (\d+) Hz, (\d+\.\d{3}) s, peak (-?\d+\.\d|-inf) dBFS, (\d+) clipped, (raw|adpcm) (\d+) bytes\r$)");
  std::vector<ConvertedLine> converted;
  for (const std::string& line : lines_of(out)) {
    std::smatch parts;
    if (!std::regex_match(line, parts, kLine)) {
      ADD_FAILURE() << "not a converted file's line: " << line;
      continue;
    }
    converted.push_back({parts[1], parts[2], std::stoull(parts[3]), std::stoull(parts[4]), parts[5],
                         parts[8], std::stoull(parts[9])});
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
      {"raw", {"--rate", "200000", "--preview", "p.wav", "a.wav"}, {{"p.wav", 12'000'000}}},
      {"adpcm",
       {"--codec", "adpcm", "--rate", "200000", "--preview", "p.wav", "a.wav"},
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
  const std::string mp3 = read_file(dir / "second.mp3");

  struct Bad {
    std::string name;
    std::string bytes;
  };
  const Bad bad[] = {
      {"notes.txt", "Not a sound, just words.\n"},
      {"cut.mp3", mp3.substr(0, mp3.size() / 2)},  // its length tag promises more
      {"empty.wav", ""},
      {"no_frames.wav", pcm8_mono("")},
      {"zero_rate.wav", riff({chunk("fmt ", fmt_payload(1, 1, 0, 8)), chunk("data", ramp(100))})},
  };
  for (const Bad& b : bad) write_file(dir / b.name, b.bytes);

  // Good and bad files interleaved: a failure stops nothing after it.
  const RunResult run = wavtoh(dir, {"first.wav", "notes.txt", "cut.mp3", "second.mp3", "empty.wav",
                                     "no_frames.wav", "zero_rate.wav"});
  EXPECT_EQ(run.exitStatus, 1);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    const std::vector<std::string> named = failures_naming(run.err, b.name);
    ASSERT_EQ(named.size(), 1u) << run.err;
    EXPECT_GT(named[0].size(), ("wavtoh: " + b.name + ": ").size()) << "a reason follows";
  }
  // The decoding library may add notes of its own; wavtoh says nothing else.
  EXPECT_EQ(wavtoh_lines(run.err), std::size(bad)) << run.err;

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
    EXPECT_EQ(lines[0].header, c.header);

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
  EXPECT_EQ(lines[0].header, "out/wav_a.h");
  EXPECT_EQ(lines[1].header, "out/wav_b.c.h");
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
  };
  const std::string good = pcm8_mono(ramp(20000));
  const Case cases[] = {
      {"the input is no sound", "words, not sound", {"x.wav"}, 0},
      {"the preview cannot be created", good, {"--preview", "missing/p.wav", "x.wav"}, 0},
      // A full disk, as a limit on the size of every file: one that the
      // decoding's temporary files outgrow, and one that only the header
      // (over 100 KiB for 20000 samples) outgrows.
      {"the disk is full early", good, {"x.wav"}, 8192},
      {"the disk is full for the header", good, {"x.wav"}, 90 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "x.wav", c.input);
    write_file(dir / "wav_x.h", "an earlier header\n");
    const RunResult run = wavtoh(dir, c.arguments, "", c.fileSizeLimit);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(failures_naming(run.err, "x.wav").size(), 1u) << run.err;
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

TEST_F(CommandLineOutputs, APipeAtAnOutputNameIsRefusedNotReplaced) {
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
        LengthCase{"EspeakSpeech22k",
                   {kSox, kIconv, {"espeak-ng", "espeak-ng"}},
                   "speech.wav",
                   "espeak-ng -w speech.wav 'The door bell rings twice.'",
                   "soxi -s speech.wav",
                   "soxi -r speech.wav"}),
    [](const testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

}  // namespace
