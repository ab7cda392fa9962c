#pragma once

#include <span>
#include <string>

#include "audio/prepared_sound.h"
#include "audio/sound_options.h"
#include "cheader/sound_header.h"
#include "textout/encoding.h"

// A job's header or preview of this name goes to standard output.
inline constexpr const char* kStandardOutput = "-";

// One sound file of the command line, made into a header file (and, when
// asked, a preview WAV of exactly what the array holds).
struct SoundJob {
  std::string input;    // a path, or "-" for standard input
  std::string header;   // where the header file goes (kStandardOutput: there)
  std::string array;    // the array's name
  std::string preview;  // where the preview goes (the same); empty: none
  SoundOptions sound;
  ArrayStyle style = ArrayStyle::Flash;
  Encoding text = Encoding::Gbk;
  SampleCodec codec = SampleCodec::Raw;
};

struct SoundResult {
  bool converted;
  std::string reason;            // why not, one line of English
  SoundFacts facts;              // when converted
  std::uint64_t arrayBytes = 0;  // the array's size, when converted
};

// Either every output is put in place whole, or none is touched.
SoundResult convert_sound(const SoundJob& job);

// The same for a sound prepared already (job.sound is not looked at): its
// samples at their rate, or coded by the job's codec. The preview is always
// what the chip plays, the decoded samples for ADPCM.
SoundResult convert_prepared(const SoundJob& job, PreparedSound& sound);

// An output that must not be replaced: a device, pipe or socket there or
// behind a link there, or a name in /dev or /proc or a link leading there
// (as root, the rename would take /dev/null or /dev/stdout away from the
// whole system). Why, or "" when `path` may be replaced.
std::string not_replaceable(const std::string& path);

// Why `file` could not be created, one line of English.
std::string create_failure(const TextWriter& file);

// Writes out every file, then puts each in place in turn: a file that does
// not fit on the disk leaves every name as it was. Why not, or "".
std::string commit_outputs(std::span<TextWriter* const> files);

// A job's outputs that must not be replaced (a device, a pipe): why, or "".
std::string outputs_problem(const SoundJob& job);

// The source's name as the header's comment shows it, in its encoding.
std::string source_name_for_comment(const std::string& input, Encoding text);
