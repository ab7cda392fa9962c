#pragma once

#include <span>
#include <string>

#include "audio/prepared_sound.h"
#include "audio/sound_options.h"
#include "base/result.h"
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

// A sound made into its header.
struct ConvertedSound {
  SoundFacts facts;
  std::uint64_t arrayBytes = 0;  // the array's size
};

// Either every output is put in place whole, or none is touched.
Result<ConvertedSound> convert_sound(const SoundJob& job);

// The same for a sound prepared already (job.sound is not looked at): its
// samples at their rate, or coded by the job's codec. The preview is always
// what the chip plays, the decoded samples for ADPCM.
Result<ConvertedSound> convert_prepared(const SoundJob& job, PreparedSound& sound);

// Whether `path` may be replaced; why not for an output that must not be: a
// device, pipe or socket there or behind a link there, or a name in /dev or
// /proc or a link leading there (as root, the rename would take /dev/null
// or /dev/stdout away from the whole system).
Result<void> check_replaceable(const std::string& path);

// Why `file` could not be created, one line of English.
Failure create_failure(const TextWriter& file);

// Writes out every file, then puts each in place in turn: a file that does
// not fit on the disk leaves every name as it was. Or why not.
Result<void> commit_outputs(std::span<TextWriter* const> files);

// Whether a job's outputs may be replaced; why not for one that must not be
// (a device, a pipe).
Result<void> check_outputs(const SoundJob& job);

// The source's name as the header's comment shows it, in its encoding.
std::string source_name_for_comment(const std::string& input, Encoding text);
