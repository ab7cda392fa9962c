/*
 * Turns a --bank command line into a BankJob, checking the command line before any sound is
 * decoded, hands it to convert_bank and reports the outcome. bank_job refuses, in order, a header
 * named "-", named like a sound or naming an input, a prefix that clashes with flash_compat.h, a
 * --preview that is not a folder, ids the header defines itself or that two inputs share, and
 * outputs that would replace an input. run_bank then names each failed sound, stops with 1 when
 * the bank was not written, and otherwise prints the summary lines and the notes.
 */
#include "cli/bank_run.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cheader/identifiers.h"
#include "cheader/sound_header.h"
#include "cli/convert_bank.h"
#include "cli/run_outputs.h"
#include "cli/sound_summary.h"
#include "fileio/file_names.h"
#include "textout/diagnostics.h"

namespace {

namespace fs = std::filesystem;

// The names' common start: --name, or the header's stem spelled as an
// identifier (one that starts with a digit gets "bank_" before it).
std::string bank_prefix(const CommandLine& line) {
  if (!line.name.empty()) return line.name;
  std::string prefix = identifier_spelling(sound_stem(line.bank));
  // "_x" gives "bank_x" and "3d" gives "bank_3d": a C identifier cannot start with a digit, and
  // one starting with '_' is reserved.
  if (prefix.empty() || prefix[0] == '_' || (prefix[0] >= '0' && prefix[0] <= '9')) {
    prefix = (prefix.empty() || prefix[0] != '_' ? "bank_" : "bank") + prefix;
  }
  return prefix;
}

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  // The error_code overload returns false instead of throwing, so a header that does not exist yet
  // counts as no input.
  return fs::equivalent(filesystem_path(a), filesystem_path(b), error);
}

// Whether the bank's header may be written where the command line says. A
// header name left out (`wavtoh --bank *.wav`) would take the first sound's
// name: the sound would be replaced by C source.
Result<void> check_header_name(const CommandLine& line) {
  if (line.bank == "-") {
    return Failure{"--bank -: a bank is a file, give its name, such as sounds.h"};
  }
  std::string extension = name_of(filesystem_path(line.bank).extension());
  // Lowercased first, so sounds.WAV is refused like sounds.wav.
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* sound : {".wav", ".wave", ".mp3", ".flac", ".ogg", ".oga", ".opus", ".aif",
                            ".aiff", ".aifc", ".au", ".snd", ".caf", ".w64", ".rf64"}) {
    if (extension == sound) {
      return Failure{"--bank " + line.bank +
                     ": the header's name is that of a sound file; give the header's name "
                     "first, such as --bank sounds.h"};
    }
  }
  for (const std::string& input : line.files) {
    // Compared by spelling and by fs::equivalent, so ./door.wav given as the header is caught too;
    // the input's spelling is shown only when it differs from the header's.
    if (input == line.bank || same_file(input, line.bank)) {
      const std::string spelled = input == line.bank ? std::string() : " (" + input + ")";
      return Failure{"--bank " + line.bank + " is also one of the sounds" + spelled +
                     "; give the header's name first, such as --bank sounds.h"};
    }
  }
  return {};
}

// The names the bank's header defines itself, after its prefix: an id such
// as SOUNDS_COUNT would be defined twice.
bool names_the_header_uses(const std::string& upper, const std::string& id) {
  // upper is the prefix in capitals, so with prefix sounds a file count.wav gives SOUNDS_COUNT and
  // is refused.
  for (const char* own : {"_COUNT", "_BYTES", "_BYTE", "_GET", "_H"}) {
    if (id == upper + own) return true;
  }
  return false;
}

// A prefix whose names flash_compat.h or the table's type define already.
bool prefix_taken(const std::string& upper) { return upper == "FLASH" || upper == "WAVTOH"; }

// The job, or why the command line cannot make it.
Result<BankJob> bank_job(const CommandLine& line) {
  if (Result<void> named = check_header_name(line); !named) return named.failure();
  BankJob job;
  job.header = line.bank;
  job.prefix = bank_prefix(line);
  const std::string upper = macro_prefix(job.prefix);
  if (prefix_taken(upper)) {
    return Failure{"a bank named " + job.prefix + " would redefine the " + upper +
                   "_ names of flash_compat.h or of the table's type; use --name"};
  }
  job.style = line.style;
  job.text = line.text;
  std::error_code error;
  const fs::path previewFolder = filesystem_path(line.preview);
  // With error_code overloads a path that cannot be examined counts as no folder; exists then
  // decides which message is given.
  if (!line.preview.empty() && !fs::is_directory(previewFolder, error)) {
    const bool missing = !fs::exists(previewFolder, error);
    return Failure{line.preview + (missing ? ": there is no such folder; " : ": ") +
                   "with --bank, --preview names a folder"};
  }
  // Maps each id to its first input: door-x.wav and door_x.wav, or Door.wav and door.wav, give one
  // id, as '-' is spelled '_' and ids are in capitals.
  std::map<std::string, std::string> inputOfId;
  for (std::size_t k = 0; k < line.files.size(); ++k) {
    const std::string& input = line.files[k];
    const std::string spelling = identifier_spelling(sound_stem(input));
    BankEntry entry;
    entry.input = input;
    // perFile is read at each file's index, so it must hold one entry per file.
    entry.sound = line.perFile[k].sound;
    entry.codec = line.perFile[k].codec;
    entry.id = macro_prefix(job.prefix + "_" + spelling);
    if (names_the_header_uses(upper, entry.id)) {
      return Failure{input + " would be " + entry.id +
                     ", a name the bank's header defines itself; rename it"};
    }
    if (const auto [at, fresh] = inputOfId.emplace(entry.id, input); !fresh) {
      return Failure{at->second + " and " + input + " would both be " + entry.id +
                     "; rename one of them"};
    }
    if (!line.preview.empty()) {
      // The preview keeps the prefix's own case, sounds_door.wav, unlike the id.
      entry.preview =
          name_of(previewFolder / filesystem_path(job.prefix + "_" + spelling + ".wav"));
    }
    job.entries.push_back(std::move(entry));
  }
  // The header again, for standard input: it may be the header's file too.
  // And the run's lines on standard output, which may be redirected into an input.
  std::vector<PlannedOutput> outputs = {{job.header, "header", "the bank"},
                                        {"-", "report lines", "this run"}};
  for (const BankEntry& entry : job.entries) {
    outputs.push_back({entry.preview, "preview", entry.input});
  }
  if (Result<void> apart = check_no_input_replaced(outputs, line.files); !apart) {
    return apart.failure();
  }
  return job;
}

void print_sound(TextWriter& console, const BankJob& job, std::size_t k,
                 const BankSoundMade& made) {
  const BankEntry& entry = job.entries[k];
  console.raw(entry.input + " -> " + job.header + " as " + entry.id + ": " +
              sound_summary(made.facts, entry.codec, made.bytes) + "\r\n");
}

}  // namespace

int run_bank(const CommandLine& line, TextWriter& console) {
  const Result<BankJob> job = bank_job(line);
  if (!job) {
    report_reason("wavtoh", job.reason());
    return 2;
  }
  const BankResult result = convert_bank(*job);
  for (std::size_t k = 0; k < result.entries.size(); ++k) {
    // A failed sound is named and the rest are still reported; the written result alone decides
    // whether the run goes on.
    if (!result.entries[k]) {
      report_reason("wavtoh: " + job->entries[k].input, result.entries[k].reason());
    } else {
      report_length_warning(job->entries[k].input, result.entries[k]->facts);
    }
  }
  if (!result.written) {
    report_reason("wavtoh: " + job->header, result.written.reason());
    console.flush();
    return 1;
  }
  if (!line.quiet) {
    for (std::size_t k = 0; k < result.entries.size(); ++k) {
      print_sound(console, *job, k, *result.entries[k]);
    }
    const std::size_t count = job->entries.size();
    // count == 1 picks the singular: "1 sound, " against "3 sounds, ".
    console.raw(job->header + ": " + std::to_string(count) +
                (count == 1 ? " sound, " : " sounds, ") + std::to_string(*result.written) +
                " bytes of data\r\n");
  }
  for (std::size_t k = 0; k < result.entries.size(); ++k) {
    // Gain notes come after the summary lines and are given with --quiet too.
    if (const std::string note = gain_note(result.entries[k]->facts); !note.empty()) {
      report_reason("wavtoh: " + job->entries[k].input, note);
    }
  }
  // large_array_note looks at the bank's total bytes with the chosen style.
  if (const std::string note = large_array_note(line.style, *result.written); !note.empty()) {
    report_reason("wavtoh: " + job->header, note);
  }
  // A bank written but a console that fails to flush still exits 1.
  return console.flush() ? 0 : 1;
}
