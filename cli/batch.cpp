#include "cli/batch.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/bank_run.h"
#include "cli/run_outputs.h"
#include "cli/sound_summary.h"
#include "audio/decoded_sound.h"
#include "cli/convert_sound.h"
#include "cli/fit_choice.h"
#include "cli/fit_sound.h"
#include "cheader/identifiers.h"
#include "cheader/sound_header.h"
#include "textout/diagnostics.h"

namespace {

namespace fs = std::filesystem;

bool is_folder(const std::string& path) {
  std::error_code error;
  return !path.empty() && fs::is_directory(path, error);
}

bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::string inside(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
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
bool outputs_fit(const CommandLine& line) {
  if (line.files.size() < 2) return true;
  for (const std::string* path : {&line.output, &line.preview}) {
    if (!path->empty() && (*path == "-" || !is_folder(*path))) {
      report_reason("wavtoh", *path +
                                  (*path == "-" || exists(*path) ? ": " : ": there is no such folder; ") +
                                  "with several files, -o and --preview name a folder");
      return false;
    }
  }
  return true;
}

// Outputs of one name would overwrite each other: two inputs of one stem
// (a/door.wav, b/door.mp3), or -o and --preview naming one file. Claims the
// job's outputs in `written`; returns one that was claimed already, or "".
std::string taken_output(std::set<std::string>& written, const SoundJob& job) {
  for (const std::string* path : {&job.header, &job.preview}) {
    if (path->empty()) continue;
    const std::string spelled =
        *path == kStandardOutput ? *path : fs::absolute(*path).lexically_normal().string();
    if (!written.insert(spelled).second) return shown_output(*path);
  }
  return {};
}

// Two headers of one array (door-x.wav and door_x.wav are both wav_door_x)
// define the same names and include guard: a firmware that includes both
// loses one sound without a word. Names differing only in case clash in
// the constants. Headers of one name are refused on their own, one by one.
bool arrays_apart(const std::vector<SoundJob>& jobs) {
  std::map<std::string, const SoundJob*> byPrefix;
  for (const SoundJob& job : jobs) {
    const auto [at, fresh] = byPrefix.emplace(macro_prefix(job.array), &job);
    if (fresh || at->second->header == job.header) continue;
    const SoundJob& first = *at->second;
    const std::string arrays = first.array == job.array
                                   ? "both be the array " + job.array
                                   : "be the arrays " + first.array + " and " + job.array +
                                         ", both " + at->first + " in capitals";
    report_reason("wavtoh", first.input + " and " + job.input + " would " + arrays +
                                ": their headers would define the same names, and a firmware "
                                "could not include both; convert one of them with --name");
    return false;
  }
  return true;
}

void print_converted(TextWriter& console, const SoundJob& job, const SoundResult& result) {
  console.raw(job.input + " -> " + shown_output(job.header) + ": " +
              sound_summary(result.facts, job.codec, result.arrayBytes) + "\r\n");
}

// On standard error, after the line (and with -q too): what the user should
// know about a sound that converted.
void report_notes(const SoundJob& job, const SoundResult& result) {
  if (const std::string note = gain_note(result.facts); !note.empty()) {
    report_reason("wavtoh: " + job.input, note);
  }
  if (const std::string note = large_array_note(job.style, result.arrayBytes); !note.empty()) {
    report_reason("wavtoh: " + job.header, note);
  }
}

// The table of `candidates` (not with -q), and the best that fits, or
// nothing with why not.
std::optional<std::size_t> choose_and_report(const CommandLine& line, const SoundJob& job,
                                             TextWriter& console,
                                             const std::vector<FitCandidate>& candidates,
                                             std::string& reason) {
  const std::optional<std::size_t> chosen = choose_fit(candidates, *line.fit);
  if (!line.quiet) {
    console.raw(job.input + ": the candidates for " + std::to_string(*line.fit) + " bytes\r\n");
    console.raw(fit_table(candidates, *line.fit, chosen));
  }
  if (!chosen) {
    const FitCandidate& smallest = candidates[smallest_candidate(candidates)];
    reason = "nothing fits in " + std::to_string(*line.fit) + " bytes: the smallest, " +
             std::string(codec_name(smallest.codec)) + " at " + std::to_string(smallest.rate) +
             " Hz, takes " + std::to_string(smallest.bytes) + " bytes";
  }
  return chosen;
}

// --fit: decodes the input once, measures every candidate, prints the table
// and converts with the best that fits. When the length the file announces
// already leaves nothing that fits, it says so without decoding.
SoundResult convert_fitted(const CommandLine& line, SoundJob& job, TextWriter& console) {
  if (std::string problem = outputs_problem(job); !problem.empty()) {
    return {false, std::move(problem), {}};
  }
  std::variant<AudioDecoder, std::string> opened = open_sound(job.input);
  if (auto* reason = std::get_if<std::string>(&opened)) return {false, std::move(*reason), {}};
  AudioDecoder& decoder = std::get<AudioDecoder>(opened);

  const std::vector<std::uint32_t> rates = line.rateGiven
                                               ? std::vector<std::uint32_t>{line.sound.rate}
                                               : fit_rates(decoder.format().rate);
  const std::vector<SampleCodec> codecs =
      line.codecGiven ? std::vector<SampleCodec>{line.codec}
                      : std::vector<SampleCodec>{SampleCodec::Raw, SampleCodec::Adpcm};
  std::string reason;
  if (const auto sized = none_fits_as_announced(decoder.format(), rates, codecs, *line.fit)) {
    choose_and_report(line, job, console, *sized, reason);
    return {false, std::move(reason), {}};
  }

  std::variant<DecodedSound, std::string> decoded = decode_opened(decoder);
  if (auto* why = std::get_if<std::string>(&decoded)) return {false, std::move(*why), {}};
  DecodedSound& sound = std::get<DecodedSound>(decoded);
  auto measured = measure_fit_candidates(sound, line.sound, rates, codecs, *line.fit);
  if (auto* why = std::get_if<std::string>(&measured)) return {false, std::move(*why), {}};
  const std::vector<FitCandidate>& candidates = std::get<std::vector<FitCandidate>>(measured);
  const std::optional<std::size_t> chosen =
      choose_and_report(line, job, console, candidates, reason);
  if (!chosen) return {false, std::move(reason), {}};
  job.sound.rate = candidates[*chosen].rate;
  job.codec = candidates[*chosen].codec;
  std::variant<PreparedSound, std::string> prepared = prepare_decoded(sound, job.sound);
  if (auto* why = std::get_if<std::string>(&prepared)) return {false, std::move(*why), {}};
  return convert_prepared(job, std::get<PreparedSound>(prepared));
}

}  // namespace

int run_batch(const CommandLine& line, TextWriter& console) {
  if (!line.bank.empty()) return run_bank(line, console);
  // A mistake in the options, as --name with several files is.
  if (!outputs_fit(line)) return 2;
  std::vector<SoundJob> jobs;
  std::vector<PlannedOutput> outputs;
  bool toStandardOutput = false;
  for (const std::string& input : line.files) {
    jobs.push_back(job_for(line, input));
    const SoundJob& job = jobs.back();
    outputs.push_back({job.header, "header", input});
    outputs.push_back({job.preview, "preview", input});
    toStandardOutput =
        toStandardOutput || job.header == kStandardOutput || job.preview == kStandardOutput;
  }
  // The run's lines go to standard output when no output does: redirected
  // into an input (1<>door.wav), they would overwrite it.
  if (!toStandardOutput) outputs.push_back({kStandardOutput, "report lines", "this run"});
  if (const std::string problem = output_replacing_input(outputs, line.files); !problem.empty()) {
    report_reason("wavtoh", problem);
    return 2;
  }
  if (!arrays_apart(jobs)) return 2;
  if (jobs.size() == 1 && jobs[0].header == kStandardOutput && jobs[0].preview == kStandardOutput) {
    report_reason("wavtoh", "the header and the preview cannot both go to standard output");
    return 2;
  }
  // An output on standard output leaves it to that output: the lines about
  // the run go to standard error instead.
  TextWriter errors(stderr, "standard error", Encoding::Utf8);  // raw bytes only
  TextWriter& report = toStandardOutput ? errors : console;
  std::set<std::string> written;
  bool allConverted = true;
  for (SoundJob& job : jobs) {
    if (const std::string taken = taken_output(written, job); !taken.empty()) {
      report_reason("wavtoh: " + job.input,
                    "its output " + taken +
                        " is another output of this run; convert it in a run of its own, "
                        "with -o or --name");
      allConverted = false;
      continue;
    }
    const SoundResult result = line.fit ? convert_fitted(line, job, report) : convert_sound(job);
    if (toStandardOutput) report.flush();  // before a failure's line, also on standard error
    if (!result.converted) {
      report_reason("wavtoh: " + job.input, result.reason);
      allConverted = false;
      continue;
    }
    report_length_warning(job.input, result.facts);
    if (!line.quiet) print_converted(report, job, result);
    report_notes(job, result);
  }
  const bool reportWritten = report.flush() && console.flush();
  return allConverted && reportWritten ? 0 : 1;
}
