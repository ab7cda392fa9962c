#include "conversion/convert_sound.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "audio/sound_error.h"
#include "conversion/names.h"
#include "conversion/preview_wav.h"
#include "conversion/sound_array.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

#ifndef _WIN32
#include <iconv.h>
#endif

// The command line names its outputs anywhere (-o /dev/null), and an output
// replaces its name with a regular file.
std::string not_replaceable(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status target = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(target) || std::filesystem::is_regular_file(target) ||
      std::filesystem::is_directory(target)) {
    return {};  // a folder there is refused where the output is created
  }
  return path + " is a device, pipe or socket, not a file to replace";
}

std::string create_failure(const TextWriter& file) {
  return "cannot create " + file.name() + ": " + system_reason(file.open_error());
}

std::string source_name_for_comment(const std::string& input, Encoding text) {
  std::string name =
      input == "-" ? std::string("standard input") : std::string(last_component(input));
#ifndef _WIN32
  // File names are UTF-8 here; the comment of a GBK header wants GBK. A name
  // GBK cannot spell keeps its ASCII and shows '?' for the rest.
  if (text == Encoding::Gbk) {
    iconv_t convert = iconv_open("GBK", "UTF-8");
    // (iconv_t)-1 is how iconv_open says it failed.
    if (convert != reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      std::string gbk(name.size() * 2 + 4, '\0');
      char* in = name.data();
      std::size_t inLeft = name.size();
      char* out = gbk.data();
      std::size_t outLeft = gbk.size();
      const bool whole =
          iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
      iconv_close(convert);
      if (whole) return gbk.substr(0, gbk.size() - outLeft);
    }
    for (char& c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
#else
  (void)text;  // names arrive in the ANSI code page, GBK on Chinese Windows
#endif
  return name;
}

std::string outputs_problem(const SoundJob& job) {
  for (const std::string* output : {&job.header, &job.preview}) {
    if (std::string problem = not_replaceable(*output); !problem.empty()) return problem;
  }
  return {};
}

SoundResult convert_sound(const SoundJob& job) {
  if (std::string problem = outputs_problem(job); !problem.empty()) {
    return {false, std::move(problem), {}};
  }
  std::variant<PreparedSound, std::string> prepared = prepare_sound(job.input, job.sound);
  if (auto* reason = std::get_if<std::string>(&prepared)) return {false, std::move(*reason), {}};
  return convert_prepared(job, std::get<PreparedSound>(prepared));
}

SoundResult convert_prepared(const SoundJob& job, PreparedSound& sound) {
  const SoundFacts& facts = sound.facts();
  if (facts.sampleCount > 0xFFFFFFFFu) {
    return {false, "more than 4294967295 samples: too long for one array", facts};
  }
  const auto count = static_cast<std::uint32_t>(facts.sampleCount);
  const std::string source = source_name_for_comment(job.input, job.text);
  SoundHeaderFacts headerFacts{job.array, source, facts.rate, count, job.style};
  headerFacts.arrayBytes = count;
  headerFacts.codec = job.codec;

  // ADPCM codes go to a spool of their own; raw samples stream from the
  // sound's. Either way memory stays flat whatever the length.
  std::optional<Spool<std::uint8_t>> codes;
  AdpcmStartFacts start{};
  if (job.codec == SampleCodec::Adpcm) {
    try {
      codes.emplace();
      const std::optional<SoundArray> array = append_sound_array(sound, job.codec, *codes);
      if (!array) return {false, "its prepared samples could not be read back", facts};
      headerFacts.arrayBytes = static_cast<std::uint32_t>(array->bytes);
      headerFacts.start = start = array->start;
    } catch (const SoundError& error) {
      return {false, error.what(), facts};
    }
  }

  // The array's bytes, read from their start for the header, then again for
  // the preview.
  PreparedSamples prepared(sound);
  std::optional<SpoolSamples> coded;
  if (codes) coded.emplace(*codes);
  SampleSource& array = coded ? static_cast<SampleSource&>(*coded) : prepared;
  const auto from_the_start = [&] {
    try {
      if (codes) {
        codes->rewind();
      } else {
        sound.rewind();
      }
      return true;
    } catch (const SoundError&) {
      return false;
    }
  };

  TextWriter header(job.header, job.text);
  if (!header.is_open()) return {false, create_failure(header), facts};
  if (!from_the_start() || !write_sound_header(header, headerFacts, array)) {
    return {false, "its prepared samples could not be read back", facts};
  }

  std::optional<TextWriter> preview;
  if (!job.preview.empty()) {
    preview.emplace(job.preview);
    if (!preview->is_open()) return {false, create_failure(*preview), facts};
    PlayedSamples played(array, job.codec, start, count);
    if (!from_the_start() || !write_preview_wav(*preview, facts.rate, count, played)) {
      return {false, "its prepared samples could not be read back", facts};
    }
  }
  // The header first: a preview is worth nothing without it.
  if (!header.close())
    return {false, "cannot write " + job.header + ": " + system_reason(errno), facts};
  if (preview && !preview->close()) {
    return {false, "cannot write " + job.preview + ": " + system_reason(errno), facts};
  }
  return {true, {}, facts, headerFacts.arrayBytes};
}
