#include "cli/batch.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/decoded_sound.h"
#include "cheader/identifiers.h"
#include "cheader/sound_header.h"
#include "cli/bank_run.h"
#include "cli/convert_sound.h"
#include "cli/fit_choice.h"
#include "cli/fit_sound.h"
#include "cli/run_outputs.h"
#include "cli/sound_summary.h"
#include "fileio/file_names.h"
#include "textout/console.h"
#include "textout/diagnostics.h"

namespace {

namespace fs = std::filesystem;

bool is_folder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(filesystem_path(path), error);
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(filesystem_path(path), error);
}

std::string inside(const std::string& folder, const std::string& name) {
  return name_of(filesystem_path(folder) / filesystem_path(name));
}

// Where one input's outputs go.
SoundJob job_for(const CommandLine& line, const std::string& input) {
  SoundJob job;
  job.input = input;
  job.sound = line.sound;
  job.style = line.style;
  job.text = line.text;
  job.codec = line.codec;
  const std::string stem = sound_stem(input);
  job.array = line.name.empty() ? sound_array_name(stem) : line.name;
  const std::string headerName = (line.name.empty() ? "wav_" + stem : line.name) + ".h";
  const std::string previewName = (line.name.empty() ? "wav_" + stem : line.name) + ".wav";
  // "-" is standard output, even with a folder of that name.
  const auto folder = [](const std::string& path) { return path != "-" && is_folder(path); };
  if (line.output.empty()) {
    job.header = headerName;
  } else {
    job.header = folder(line.output) ? inside(line.output, headerName) : line.output;
  }
  if (!line.preview.empty()) {
    job.preview = folder(line.preview) ? inside(line.preview, previewName) : line.preview;
    job.preview = output_destination(job.preview);
  }
  job.header = output_destination(job.header);
  return job;
}

// Several inputs need folders to put their outputs in.
Result<void> check_folders(const CommandLine& line) {
  if (line.files.size() < 2) return {};
  for (const std::string* path : {&line.output, &line.preview}) {
    if (!path->empty() && (*path == "-" || !is_folder(*path))) {
      return Failure{*path +
                     (*path == "-" || exists(*path) ? ": " : ": there is no such folder; ") +
                     "with several files, -o and --preview name a folder"};
    }
  }
  return {};
}

// Outputs of one name would overwrite each other: two inputs of one stem
// (a/door.wav, b/door.mp3), or -o and --preview naming one file. Claims the
// job's outputs in `written`, or says which was claimed already.
Result<void> claim_outputs(std::set<std::string>& written, const SoundJob& job) {
  for (const std::string* path : {&job.header, &job.preview}) {
    if (path->empty()) continue;
    const std::string spelled = *path == kStandardOutput ? *path : spelled_whole(*path);
    if (!written.insert(spelled).second) {
      return Failure{"its output " + shown_output(*path) +
                     " is another output of this run; convert it in a run of its own, "
                     "with -o or --name"};
    }
  }
  return {};
}

// Two headers of one array (door-x.wav and door_x.wav are both wav_door_x)
// define the same names and include guard: a firmware that includes both
// loses one sound without a word. Names differing only in case clash in
// the constants. Headers of one name are refused on their own, one by one.
Result<void> check_arrays_apart(const std::vector<SoundJob>& jobs) {
  std::map<std::string, const SoundJob*> byPrefix;
  for (const SoundJob& job : jobs) {
    const auto [at, fresh] = byPrefix.emplace(macro_prefix(job.array), &job);
    if (fresh || at->second->header == job.header) continue;
    const SoundJob& first = *at->second;
    const std::string arrays = first.array == job.array
                                   ? "both be the array " + job.array
                                   : "be the arrays " + first.array + " and " + job.array +
                                         ", both " + at->first + " in capitals";
    return Failure{first.input + " and " + job.input + " would " + arrays +
                   ": their headers would define the same names, and a firmware could not "
                   "include both; convert one of them with --name"};
  }
  return {};
}

// Whether a header or a preview goes to standard output: the run's lines go
// to standard error then.
bool writes_to_standard_output(const std::vector<SoundJob>& jobs) {
  return std::any_of(jobs.begin(), jobs.end(), [](const SoundJob& job) {
    return job.header == kStandardOutput || job.preview == kStandardOutput;
  });
}

// Each input's job, once the outputs the run would make are known to be
// usable: checked before anything is decoded, as mistakes in the options.
Result<std::vector<SoundJob>> plan_jobs(const CommandLine& line) {
  if (Result<void> folders = check_folders(line); !folders) return folders.failure();
  std::vector<SoundJob> jobs;
  std::vector<PlannedOutput> outputs;
  for (const std::string& input : line.files) {
    jobs.push_back(job_for(line, input));
    const SoundJob& job = jobs.back();
    outputs.push_back({job.header, "header", input});
    outputs.push_back({job.preview, "preview", input});
  }
  // The run's lines go to standard output when no output does: redirected
  // into an input (1<>door.wav), they would overwrite it.
  if (!writes_to_standard_output(jobs)) {
    outputs.push_back({kStandardOutput, "report lines", "this run"});
  }
  if (Result<void> kept = check_no_input_replaced(outputs, line.files); !kept) {
    return kept.failure();
  }
  if (Result<void> apart = check_arrays_apart(jobs); !apart) return apart.failure();
  if (jobs.size() == 1 && jobs[0].header == kStandardOutput && jobs[0].preview == kStandardOutput) {
    return Failure{"the header and the preview cannot both go to standard output"};
  }
  return jobs;
}

void print_converted(TextWriter& console, const SoundJob& job, const ConvertedSound& converted) {
  console.raw(job.input + " -> " + shown_output(job.header) + ": " +
              sound_summary(converted.facts, job.codec, converted.arrayBytes) + "\r\n");
}

// On standard error, after the line (and with -q too): what the user should
// know about a sound that converted.
void report_notes(const SoundJob& job, const ConvertedSound& converted) {
  if (const std::string note = gain_note(converted.facts); !note.empty()) {
    report_reason("wavtoh: " + job.input, note);
  }
  if (const std::string note = large_array_note(job.style, converted.arrayBytes); !note.empty()) {
    report_reason("wavtoh: " + job.header, note);
  }
}

// The table of `candidates` (not with -q), and the best that fits, or why
// nothing does.
Result<std::size_t> choose_and_report(const CommandLine& line, const SoundJob& job,
                                      TextWriter& console,
                                      const std::vector<FitCandidate>& candidates) {
  const std::optional<std::size_t> chosen = choose_fit(candidates, *line.fit);
  if (!line.quiet) {
    console.raw(job.input + ": the candidates for " + std::to_string(*line.fit) + " bytes\r\n");
    console.raw(fit_table(candidates, *line.fit, chosen));
  }
  if (!chosen) {
    const FitCandidate& smallest = candidates[smallest_candidate(candidates)];
    return Failure{"nothing fits in " + std::to_string(*line.fit) + " bytes: the smallest, " +
                   std::string(codec_name(smallest.codec)) + " at " +
                   std::to_string(smallest.rate) + " Hz, takes " + std::to_string(smallest.bytes) +
                   " bytes"};
  }
  return *chosen;
}

// --fit: decodes the input once, measures every candidate, prints the table
// and converts with the best that fits. When the length the file announces
// already leaves nothing that fits, it says so without decoding.
Result<ConvertedSound> convert_fitted(const CommandLine& line, SoundJob& job, TextWriter& console) {
  if (Result<void> replaceable = check_outputs(job); !replaceable) return replaceable.failure();
  Result<SoundDecoder> opened = open_sound(job.input);
  if (!opened) return opened.failure();
  SoundDecoder& decoder = *opened;

  const std::vector<std::uint32_t> rates = line.rateGiven
                                               ? std::vector<std::uint32_t>{line.sound.rate}
                                               : fit_rates(decoder.format().rate);
  const std::vector<SampleCodec> codecs =
      line.codecGiven ? std::vector<SampleCodec>{line.codec}
                      : std::vector<SampleCodec>{SampleCodec::Raw, SampleCodec::Adpcm};
  if (const auto sized = none_fits_as_announced(decoder.format(), rates, codecs, *line.fit)) {
    return choose_and_report(line, job, console, *sized).failure();
  }

  Result<DecodedSound> sound = decode_opened(decoder);
  if (!sound) return sound.failure();
  const Result<std::vector<FitCandidate>> candidates =
      measure_fit_candidates(*sound, line.sound, rates, codecs, *line.fit);
  if (!candidates) return candidates.failure();
  const Result<std::size_t> chosen = choose_and_report(line, job, console, *candidates);
  if (!chosen) return chosen.failure();
  job.sound.rate = (*candidates)[*chosen].rate;
  job.codec = (*candidates)[*chosen].codec;
  Result<PreparedSound> prepared = prepare_decoded(*sound, job.sound);
  if (!prepared) return prepared.failure();
  return convert_prepared(job, *prepared);
}

}  // namespace

int run_batch(const CommandLine& line, TextWriter& console) {
  if (!line.bank.empty()) return run_bank(line, console);
  Result<std::vector<SoundJob>> jobs = plan_jobs(line);
  if (!jobs) {
    // A mistake in the options, as --name with several files is.
    report_reason("wavtoh", jobs.reason());
    return 2;
  }
  const bool toStandardOutput = writes_to_standard_output(*jobs);
  // An output on standard output leaves it to that output: the lines about
  // the run go to standard error instead.
  TextWriter errors(standard_error_sink(), "standard error", Encoding::Utf8);  // raw bytes only
  TextWriter& report = toStandardOutput ? errors : console;
  std::set<std::string> written;
  bool allConverted = true;
  for (SoundJob& job : *jobs) {
    if (Result<void> claimed = claim_outputs(written, job); !claimed) {
      report_reason("wavtoh: " + job.input, claimed.reason());
      allConverted = false;
      continue;
    }
    const Result<ConvertedSound> converted =
        line.fit ? convert_fitted(line, job, report) : convert_sound(job);
    if (toStandardOutput) report.flush();  // before a failure's line, also on standard error
    if (!converted) {
      report_reason("wavtoh: " + job.input, converted.reason());
      allConverted = false;
      continue;
    }
    report_length_warning(job.input, converted->facts);
    if (!line.quiet) print_converted(report, job, *converted);
    report_notes(job, *converted);
  }
  const bool reportWritten = report.flush() && console.flush();
  return allConverted && reportWritten ? 0 : 1;
}
