#include "cli/convert_bank.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "audio/sound_error.h"
#include "cheader/bank_header.h"
#include "cli/convert_sound.h"
#include "cheader/preview_wav.h"
#include "cli/sound_array.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

namespace {

std::string outputs_problem(const BankJob& job) {
  if (std::string problem = not_replaceable(job.header); !problem.empty()) return problem;
  for (const BankEntry& entry : job.entries) {
    if (std::string problem = not_replaceable(entry.preview); !problem.empty()) return problem;
  }
  return {};
}

// One sound, prepared and coded, its array appended to the bank's `data`:
// the array's size and start, or why not.
std::variant<SoundArray, std::string> make_entry(const BankEntry& entry, BankEntryResult& result,
                                                 Spool<std::uint8_t>& data) {
  std::variant<PreparedSound, std::string> prepared = prepare_sound(entry.input, entry.sound);
  if (auto* reason = std::get_if<std::string>(&prepared)) return std::move(*reason);
  PreparedSound& sound = std::get<PreparedSound>(prepared);
  result.facts = sound.facts();
  if (result.facts.sampleCount == 0) return std::string("it has no samples to play");
  if (result.facts.sampleCount > 0xFFFFFFFFu) {
    return std::string("more than 4294967295 samples: too long for one array");
  }
  try {
    std::optional<SoundArray> array = append_sound_array(sound, entry.codec, data);
    if (!array) return std::string("its prepared samples could not be read back");
    return *array;
  } catch (const SoundError& error) {
    return std::string(error.what());
  }
}

// Each sound's preview, its array read back from the bank's data.
bool write_previews(const BankJob& job, const std::vector<SoundArray>& arrays,
                    const std::vector<BankEntryResult>& results, Spool<std::uint8_t>& data,
                    std::vector<std::unique_ptr<TextWriter>>& files, std::string& reason) {
  std::uint64_t offset = 0;
  for (std::size_t k = 0; k < job.entries.size(); offset += arrays[k].bytes, ++k) {
    if (job.entries[k].preview.empty()) continue;
    auto file = std::make_unique<TextWriter>(job.entries[k].preview);
    if (!file->is_open()) {
      reason = create_failure(*file);
      return false;
    }
    try {
      data.seek(offset);
    } catch (const SoundError&) {
      reason = "its data could not be read back";
      return false;
    }
    const auto count = static_cast<std::uint32_t>(results[k].facts.sampleCount);
    SpoolSamples array(data);
    PlayedSamples played(array, job.entries[k].codec, arrays[k].start, count);
    if (!write_preview_wav(*file, results[k].facts.rate, count, played)) {
      reason = "cannot write " + job.entries[k].preview;
      return false;
    }
    // Whole, it waits for the header without a descriptor: a bank may have
    // more sounds than a process may have files open.
    if (!file->set_aside()) {
      reason = "cannot write " + job.entries[k].preview + ": " + system_reason(errno);
      return false;
    }
    files.push_back(std::move(file));
  }
  return true;
}

}  // namespace

BankResult convert_bank(const BankJob& job) {
  BankResult result;
  if (std::string problem = outputs_problem(job); !problem.empty()) {
    result.reason = std::move(problem);
    return result;
  }
  result.entries.resize(job.entries.size());
  std::optional<Spool<std::uint8_t>> data;  // every sound's array, one after the other
  try {
    data.emplace();
  } catch (const SoundError& error) {
    result.reason = error.what();
    return result;
  }
  std::vector<SoundArray> arrays(job.entries.size());
  bool every = true;
  for (std::size_t k = 0; k < job.entries.size(); ++k) {
    std::variant<SoundArray, std::string> made =
        make_entry(job.entries[k], result.entries[k], *data);
    if (auto* reason = std::get_if<std::string>(&made)) {
      result.entries[k].reason = std::move(*reason);
      every = false;
      continue;
    }
    arrays[k] = std::get<SoundArray>(made);
    result.entries[k].converted = true;
    result.entries[k].bytes = static_cast<std::uint32_t>(arrays[k].bytes);
    result.bytes += arrays[k].bytes;
  }
  if (!every) {
    result.reason = "a sound of the bank could not be made; nothing was written";
    return result;
  }
  if (result.bytes > 0xFFFFFFFFu) {
    result.reason = "the sounds take more than 4294967295 bytes together";
    return result;
  }

  BankFacts facts{job.prefix, job.style, {}};
  for (std::size_t k = 0; k < job.entries.size(); ++k) {
    const BankEntry& entry = job.entries[k];
    const SoundFacts& sound = result.entries[k].facts;
    facts.sounds.push_back({entry.id, source_name_for_comment(entry.input, job.text), sound.rate,
                            static_cast<std::uint32_t>(sound.sampleCount), entry.codec,
                            arrays[k].start, result.entries[k].bytes});
  }

  TextWriter header(job.header, job.text);
  if (!header.is_open()) {
    result.reason = create_failure(header);
    return result;
  }
  SpoolSamples bytes(*data);
  try {
    data->rewind();
  } catch (const SoundError&) {
    result.reason = "its data could not be read back";
    return result;
  }
  if (!write_bank_header(header, facts, bytes)) {
    result.reason = "its data could not be read back";
    return result;
  }
  std::vector<std::unique_ptr<TextWriter>> previews;
  if (!write_previews(job, arrays, result.entries, *data, previews, result.reason)) return result;
  // The header first: a preview is worth nothing without it.
  std::vector<TextWriter*> outputs{&header};
  for (const std::unique_ptr<TextWriter>& preview : previews) outputs.push_back(preview.get());
  result.reason = commit_outputs(outputs);
  result.written = result.reason.empty();
  return result;
}
