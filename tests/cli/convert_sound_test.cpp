// One sound's header and a bank made in-process from small WAV files: what
// they hold, and, when they cannot be made, the reason and nothing left.
#include "cli/convert_sound.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "cli/convert_bank.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"

namespace {

using namespace testing_support;

// Five samples on the 8-bit levels: kept exactly at their loudness without
// fades (no resampling, no dither).
const char kSamples[] = "\x80\x10\xF0\x7F\x81";

// Writes x.wav into the temporary folder and points the header and the preview at the same folder.
// The failure cases can then check that only x.wav is left. fadeMs 0 keeps the five samples
// exactly as written.
SoundJob job_in(const TempDir& dir) {
  write_file(dir / "x.wav", pcm8_mono(kSamples));
  SoundJob job;
  job.input = (dir / "x.wav").string();
  job.header = (dir / "x.h").string();
  job.array = "wav_x";
  job.preview = (dir / "x_preview.wav").string();
  job.style = ArrayStyle::PlainC;
  job.text = Encoding::Utf8;
  job.sound.fadeMs = 0;
  return job;
}

// Substring search, used where only part of the header is checked.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The header is made from the five raw samples. At 8000 Hz they last 5 / 8000 = 0.000625 s, and
// raw takes one byte per sample, so arrayBytes is 5.
TEST(ConvertSound, TheHeaderAndThePreviewHoldTheSamples) {
  TempDir dir;
  const SoundJob job = job_in(dir);
  const Result<ConvertedSound> converted = convert_sound(job);
  ASSERT_TRUE(converted) << converted.reason();
  EXPECT_EQ(converted->facts.sampleCount, 5u);
  EXPECT_EQ(converted->arrayBytes, 5u);
  const std::string header = read_file(dir / "x.h");
  // crlf turns the expected "\n" into the header's line endings before the search.
  EXPECT_TRUE(has(header, crlf("#define WAV_X_RATE 8000\n#define WAV_X_LENGTH 5\n\n"
                               "const unsigned char wav_x[]={//数据大小:5 时间长度:0.000625\n"
                               "\t0x80,0x10,0xf0,0x7f,0x81,\n};\n")))
      << header;
  // The preview is the plain 8-bit WAV file of the same samples.
  EXPECT_EQ(read_file(dir / "x_preview.wav"), pcm8_mono(kSamples));
}

// Each case breaks one thing in an otherwise working job. The expected reason is built from the
// case's own folder, because each temporary path differs.
TEST(ConvertSound, WhatCannotBeMadeSaysWhyAndLeavesNothing) {
  struct Case {
    const char* what;
    std::function<void(SoundJob&, const TempDir&)> change;
    std::function<std::string(const TempDir&)> reason;
  };
  // The system's text for a missing file, taken at run time so that it matches what convert_sound
  // reports.
  const std::string missing = std::strerror(ENOENT);
  const Case cases[] = {
      {"no input",
       [](SoundJob& job, const TempDir& dir) { job.input = (dir / "none.wav").string(); },
       [&](const TempDir&) { return "cannot open the file: " + missing; }},
      {"a header in no folder",
       [](SoundJob& job, const TempDir& dir) { job.header = (dir / "no" / "x.h").string(); },
       [&](const TempDir& dir) {
         // dir/no does not exist, so the header cannot be created there.
         return "cannot create " + (dir / "no" / "x.h").string() + ": " + missing;
       }},
      // The header is made first, and left out with its preview.
      {"a preview in no folder",
       [](SoundJob& job, const TempDir& dir) { job.preview = (dir / "no" / "p.wav").string(); },
       [&](const TempDir& dir) {
         // The header was already made when the preview failed. The check at the end requires it
         // to be gone as well.
         return "cannot create " + (dir / "no" / "p.wav").string() + ": " + missing;
       }},
      {"a header in /dev", [](SoundJob& job, const TempDir&) { job.header = "/dev/null"; },
       [](const TempDir&) {
         // The refusal names the path and gives no system error.
         return std::string(
             "/dev/null is in /dev, where wavtoh creates and replaces nothing (- "
             "writes to standard output)");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    SoundJob job = job_in(dir);
    c.change(job, dir);
    const Result<ConvertedSound> converted = convert_sound(job);
    ASSERT_FALSE(converted);
    EXPECT_EQ(converted.reason(), c.reason(dir));
    // After any failure, the folder holds only the input the job started with.
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"x.wav"});
  }
}

// Two inputs, a.wav with five samples and b.wav with three. Each id is S_ followed by the upper
// case of the file's letter: 'b' - 'a' + 'A' gives 'B', so S_B.
BankJob bank_in(const TempDir& dir) {
  write_file(dir / "a.wav", pcm8_mono(kSamples));
  write_file(dir / "b.wav", pcm8_mono("\x01\x02\x03"));
  BankJob job;
  job.header = (dir / "s.h").string();
  job.prefix = "s";
  job.style = ArrayStyle::PlainC;
  for (const char* name : {"a", "b"}) {
    BankEntry entry;
    entry.input = (dir / (std::string(name) + ".wav")).string();
    entry.sound.fadeMs = 0;
    entry.id = std::string("S_") + static_cast<char>(name[0] - 'a' + 'A');
    job.entries.push_back(entry);
  }
  return job;
}

// written is the total number of data bytes, 5 + 3 = 8. s_data holds a's bytes and then b's, in
// the order of the entries.
TEST(ConvertBank, TheDataHoldsEverySoundInTurn) {
  TempDir dir;
  const BankResult result = convert_bank(bank_in(dir));
  ASSERT_TRUE(result.written) << result.written.reason();
  EXPECT_EQ(*result.written, 8u);
  ASSERT_EQ(result.entries.size(), 2u);
  ASSERT_TRUE(result.entries[0] && result.entries[1]);
  EXPECT_EQ(result.entries[0]->bytes, 5u);
  EXPECT_EQ(result.entries[1]->bytes, 3u);
  EXPECT_EQ(result.entries[1]->facts.sampleCount, 3u);
  EXPECT_TRUE(
      has(read_file(dir / "s.h"), crlf("const unsigned char s_data[]={\n"
                                       "\t0x80,0x10,0xf0,0x7f,0x81,0x01,0x02,0x03,\n};\n")));
}

// The first entry fails and the second is still made. The bank as a whole is refused, and only the
// two inputs remain in the folder.
TEST(ConvertBank, ASoundThatFailsIsNamedAndNoBankIsWritten) {
  TempDir dir;
  BankJob job = bank_in(dir);
  job.entries[0].input = (dir / "none.wav").string();
  const BankResult result = convert_bank(job);
  ASSERT_EQ(result.entries.size(), 2u);
  ASSERT_FALSE(result.entries[0]);
  EXPECT_EQ(result.entries[0].reason(),
            "cannot open the file: " + std::string(std::strerror(ENOENT)));
  EXPECT_TRUE(result.entries[1]);
  ASSERT_FALSE(result.written);
  EXPECT_EQ(result.written.reason(), "a sound of the bank could not be made; nothing was written");
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"a.wav", "b.wav"}));
}

TEST(ConvertBank, WithoutATemporaryFileOnlyTheBankIsBlamed) {
  // The bank's data waits in a temporary file. When none can be made, no
  // sound was tried: none may be named with an empty reason.
  TempDir dir;
  const BankJob job = bank_in(dir);
  const std::string missing = (dir / "missing").string();
  // TMPDIR is saved and restored right after convert_bank, before any ASSERT can return. The later
  // tests then run with the environment as it was.
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  // Points TMPDIR at a folder that does not exist, so no temporary file can be created there.
  setenv("TMPDIR", missing.c_str(), 1);
  const BankResult result = convert_bank(job);
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  // With no entries this loop checks nothing. It catches results that list a sound with an empty
  // reason.
  for (const Result<BankSoundMade>& entry : result.entries) {
    EXPECT_FALSE(!entry && entry.reason().empty()) << "a sound blamed with no reason";
  }
  EXPECT_TRUE(result.entries.empty());
  ASSERT_FALSE(result.written);
  // The reason names the folder and the variable it came from.
  EXPECT_EQ(result.written.reason(),
            "cannot create a temporary file in " + missing + " (TMPDIR): " + std::strerror(ENOENT));
}

}  // namespace
