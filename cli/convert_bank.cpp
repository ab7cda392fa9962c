/*
 * Builds one bank header from several sounds. Each entry is prepared and coded in the job's order,
 * and its array is appended to one shared spool, so each array begins where the one before it
 * ended. Every output name is checked before any work starts. Files are written only when every
 * entry was made and the total size fits in 32 bits: the header reads the whole spool from its
 * start, then each preview seeks to its own array. All outputs are committed together at the end,
 * header first.
 */
#include "cli/convert_bank.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "audio/sound_error.h"
#include "cheader/bank_header.h"
#include "cheader/preview_wav.h"
#include "cli/convert_sound.h"
#include "cli/sound_array.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

namespace {

// Runs before any sound is prepared, so a refused header or preview name stops the bank before any
// coding is done; the first refusal found is the one returned.
Result<void> check_bank_outputs(const BankJob& job) {
  if (Result<void> replaceable = check_replaceable(job.header); !replaceable) return replaceable;
  for (const BankEntry& entry : job.entries) {
    if (Result<void> replaceable = check_replaceable(entry.preview); !replaceable) {
      return replaceable;
    }
  }
  return {};
}

// A sound of the bank, prepared and coded.
struct MadeEntry {
  SoundFacts facts;
  SoundArray array;
};

// One sound, prepared and coded, its array appended to the bank's `data`.
Result<MadeEntry> make_entry(const BankEntry& entry, Spool<std::uint8_t>& data) {
  Result<PreparedSound> prepared = prepare_sound(entry.input, entry.sound);
  if (!prepared) return prepared.failure();
  const SoundFacts& facts = prepared->facts();
  // Refused before anything is appended, so the shared data holds only arrays of sounds that were
  // made.
  if (facts.sampleCount == 0) return Failure{"it has no samples to play"};
  // The sample count is later cast to 32 bits for the header and the preview, so a longer sound is
  // refused here, before its array enters the data.
  if (facts.sampleCount > 0xFFFFFFFFu) {
    return Failure{"more than 4294967295 samples: too long for one array"};
  }
  // The array goes at the end of `data`; its `bytes` are what later entries' offsets are counted
  // from.
  const Result<SoundArray> array = append_sound_array(*prepared, entry.codec, data);
  if (!array) return array.failure();
  return MadeEntry{facts, *array};
}

// Each sound's preview, its array read back from the bank's data.
Result<void> write_previews(const BankJob& job, const std::vector<MadeEntry>& made,
                            Spool<std::uint8_t>& data,
                            std::vector<std::unique_ptr<TextWriter>>& files) {
  std::uint64_t offset = 0;
  // The offset advances in the loop header, so it also moves past an entry that has no preview. It
  // therefore stays the start of entry k's array: with arrays of 100 and 250 bytes, entry 1 seeks
  // to 100.
  for (std::size_t k = 0; k < job.entries.size(); offset += made[k].array.bytes, ++k) {
    if (job.entries[k].preview.empty()) continue;
    auto file = std::make_unique<TextWriter>(job.entries[k].preview);
    if (!file->is_open()) return create_failure(*file);
    try {
      data.seek(offset);
    } catch (const SoundError&) {
      return Failure{"its data could not be read back"};
    }
    // This cast cannot drop digits, because make_entry refused any count above 4294967295.
    const auto count = static_cast<std::uint32_t>(made[k].facts.sampleCount);
    SpoolSamples array(data);
    // The bytes are decoded from the array's own start facts by its codec, so the preview is what
    // the chip plays, not the prepared samples.
    PlayedSamples played(array, job.entries[k].codec, made[k].array.start, count);
    if (!write_preview_wav(*file, made[k].facts.rate, count, played)) {
      return Failure{"cannot write " + job.entries[k].preview};
    }
    // Whole, it waits for the header without a descriptor: a bank may have
    // more sounds than a process may have files open.
    if (!file->set_aside()) {
      return Failure{"cannot write " + job.entries[k].preview + ": " + system_reason(errno)};
    }
    files.push_back(std::move(file));
  }
  return {};
}

// The header and the previews of the sounds `made`, from `data`, put in place.
Result<void> write_bank(const BankJob& job, const std::vector<MadeEntry>& made,
                        Spool<std::uint8_t>& data) {
  // `made` is indexed by the same k as `job.entries`. This holds only because convert_bank calls
  // this function when every entry was made, so both vectors have the same length and order.
  BankFacts facts{job.prefix, job.style, {}};
  for (std::size_t k = 0; k < job.entries.size(); ++k) {
    const BankEntry& entry = job.entries[k];
    const SoundFacts& sound = made[k].facts;
    facts.sounds.push_back({entry.id, source_name_for_comment(entry.input, job.text), sound.rate,
                            static_cast<std::uint32_t>(sound.sampleCount), entry.codec,
                            made[k].array.start, static_cast<std::uint32_t>(made[k].array.bytes)});
  }

  const Failure unread{"its data could not be read back"};
  TextWriter header(job.header, job.text);
  if (!header.is_open()) return create_failure(header);
  SpoolSamples bytes(data);
  try {
    // The spool was last written at its end; rewinding lets the header read every array from byte
    // 0 in entry order.
    data.rewind();
  } catch (const SoundError&) {
    return unread;
  }
  if (!write_bank_header(header, facts, bytes)) return unread;
  std::vector<std::unique_ptr<TextWriter>> previews;
  if (Result<void> written = write_previews(job, made, data, previews); !written) return written;
  // The header first: a preview is worth nothing without it.
  std::vector<TextWriter*> outputs{&header};
  for (const std::unique_ptr<TextWriter>& preview : previews) outputs.push_back(preview.get());
  // Nothing reaches its final name before this point, so a failure above leaves every output as it
  // was.
  return commit_outputs(outputs);
}

}  // namespace

BankResult convert_bank(const BankJob& job) {
  if (Result<void> replaceable = check_bank_outputs(job); !replaceable) {
    return {{}, replaceable.failure()};
  }
  std::optional<Spool<std::uint8_t>> data;  // every sound's array, one after the other
  try {
    data.emplace();
  } catch (const SoundError& error) {
    return {{}, Failure{error.what()}};
  }
  BankResult result{{}, std::uint64_t{0}};
  std::vector<MadeEntry> made;
  std::uint64_t bytes = 0;
  for (const BankEntry& entry : job.entries) {
    Result<MadeEntry> entryMade = make_entry(entry, *data);
    if (!entryMade) {
      // A failed entry keeps its place as its failure, and the loop goes on, so every failing
      // sound is reported, not just the first.
      result.entries.emplace_back(entryMade.failure());
      continue;
    }
    made.push_back(*entryMade);
    result.entries.emplace_back(
        BankSoundMade{entryMade->facts, static_cast<std::uint32_t>(entryMade->array.bytes)});
    bytes += entryMade->array.bytes;
  }
  if (made.size() < job.entries.size()) {
    result.written = Failure{"a sound of the bank could not be made; nothing was written"};
  } else if (bytes > 0xFFFFFFFFu) {
    result.written = Failure{"the sounds take more than 4294967295 bytes together"};
  } else if (Result<void> written = write_bank(job, made, *data); !written) {
    result.written = written.failure();
  } else {
    result.written = bytes;
  }
  return result;
}
