/*
 * Builds one bank job from the parsed command line, then has convert_bank do the work and reports
 * the result. bank_job gives the job a shared prefix and one entry per input, each with its id
 * and, when a --preview folder is given, a preview path. It refuses the job when two inputs would
 * get the same id. run_bank reports each input that failed and the header's failure on standard
 * error. Only when the header was written does it print one line per sound and a total, and it
 * returns 2, 1 or 0.
 */
#include "apps/wavtoh/bank_run.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "conversion/convert_bank.h"
#include "conversion/names.h"
#include "conversion/sound_header.h"
#include "textout/diagnostics.h"

namespace {

namespace fs = std::filesystem;

// The names' common start: --name, or the header's stem spelled as an
// identifier (one that starts with a digit gets "bank_" before it).
std::string bank_prefix(const CommandLine& line) {
  if (!line.name.empty()) return line.name;
  std::string prefix = identifier_spelling(sound_stem(line.bank));
  // A header named 7seg.h gives the stem spelling 7seg and so the prefix bank_7seg; an empty
  // spelling becomes bank_ alone.
  if (prefix.empty() || (prefix[0] >= '0' && prefix[0] <= '9')) prefix = "bank_" + prefix;
  return prefix;
}

// The job, or nothing with the reason on standard error.
std::optional<BankJob> bank_job(const CommandLine& line) {
  BankJob job;
  job.header = line.bank;
  job.prefix = bank_prefix(line);
  job.style = line.style;
  job.text = line.text;
  std::error_code error;
  // The error_code overload makes a missing or unreadable path come back false, so it is refused
  // as not a folder instead of throwing.
  if (!line.preview.empty() && !fs::is_directory(line.preview, error)) {
    report_reason("wavtoh", line.preview + ": with --bank, --preview names a folder");
    return std::nullopt;
  }
  // Keyed by id, so that a second input spelling the same identifier is caught before anything is
  // converted, and the message can name both inputs.
  std::map<std::string, std::string> inputOfId;
  for (std::size_t k = 0; k < line.files.size(); ++k) {
    const std::string& input = line.files[k];
    const std::string spelling = identifier_spelling(sound_stem(input));
    BankEntry entry;
    entry.input = input;
    // perFile[k] holds the options in force for files[k]: those given before that file on the
    // command line.
    entry.sound = line.perFile[k].sound;
    entry.codec = line.perFile[k].codec;
    entry.id = macro_prefix(job.prefix + "_" + spelling);
    if (const auto [at, fresh] = inputOfId.emplace(entry.id, input); !fresh) {
      report_reason("wavtoh", at->second + " and " + input + " would both be " + entry.id +
                                  "; rename one of them");
      return std::nullopt;
    }
    if (!line.preview.empty()) {
      // The preview name uses the prefix as given, not the macro spelling of the id, so it keeps
      // the header stem's case.
      entry.preview = (fs::path(line.preview) / (job.prefix + "_" + spelling + ".wav")).string();
    }
    job.entries.push_back(std::move(entry));
  }
  return job;
}

void print_sound(TextWriter& console, const BankJob& job, std::size_t k,
                 const BankEntryResult& result) {
  const BankEntry& entry = job.entries[k];
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%llu samples at %u Hz, %.3f s, %s %u bytes",
                static_cast<unsigned long long>(result.facts.sampleCount), result.facts.rate,
                static_cast<double>(result.facts.sampleCount) / result.facts.rate,
                std::string(codec_name(entry.codec)).c_str(), result.bytes);
  console.raw(entry.input + " -> " + job.header + " as " + entry.id + ": " + numbers + "\r\n");
}

}  // namespace

int run_bank(const CommandLine& line, TextWriter& console) {
  const std::optional<BankJob> job = bank_job(line);
  if (!job) return 2;
  const BankResult result = convert_bank(*job);
  for (std::size_t k = 0; k < result.entries.size(); ++k) {
    // Failures of single inputs are reported first, even when the header as a whole is then
    // written.
    if (!result.entries[k].converted) {
      report_reason("wavtoh: " + job->entries[k].input, result.entries[k].reason);
    }
  }
  if (!result.written) {
    report_reason("wavtoh: " + job->header, result.reason);
    // Flushed so that anything already queued on the console still goes out before the failing
    // status returns.
    console.flush();
    return 1;
  }
  if (!line.quiet) {
    for (std::size_t k = 0; k < result.entries.size(); ++k) {
      print_sound(console, *job, k, result.entries[k]);
    }
    console.raw(job->header + ": " + std::to_string(job->entries.size()) + " sounds, " +
                std::to_string(result.bytes) + " bytes of data\r\n");
  }
  // A console that could not take the lines turns a written bank into status 1.
  return console.flush() ? 0 : 1;
}
