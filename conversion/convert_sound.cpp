#include "conversion/convert_sound.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <variant>

#include "audio/sound_error.h"
#include "conversion/names.h"
#include "conversion/preview_wav.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

// The prepared samples as the header writer takes them.
class PreparedSamples : public SampleSource {
 public:
  explicit PreparedSamples(PreparedSound& sound) : sound_(sound) {}
  bool read(std::span<std::uint8_t> out) override {
    try {
      return sound_.read(out) == out.size();
    } catch (const SoundError&) {
      return false;
    }
  }

 private:
  PreparedSound& sound_;
};

// The command line names its outputs anywhere (-o /dev/null). An output
// replaces its name with a regular file, so a device, pipe or socket there,
// or behind a link there, is refused instead: run as root, the rename would
// take /dev/null away from the whole system. "" when `path` may be replaced.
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

}  // namespace

std::string source_name_for_comment(const std::string& input, Encoding text) {
  std::string name = input == "-" ? std::string("standard input")
                                  : std::string(last_component(input));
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
      const bool whole = iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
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

SoundResult convert_sound(const SoundJob& job) {
  for (const std::string* output : {&job.header, &job.preview}) {
    if (std::string problem = not_replaceable(*output); !problem.empty()) {
      return {false, std::move(problem), {}};
    }
  }
  std::variant<PreparedSound, std::string> prepared = prepare_sound(job.input, job.sound);
  if (auto* reason = std::get_if<std::string>(&prepared)) return {false, std::move(*reason), {}};
  PreparedSound& sound = std::get<PreparedSound>(prepared);
  const SoundFacts& facts = sound.facts();
  if (facts.sampleCount > 0xFFFFFFFFu) {
    return {false, "more than 4294967295 samples: too long for one array", facts};
  }

  TextWriter header(job.header, job.text);
  if (!header.is_open()) return {false, create_failure(header), facts};
  const std::string source = source_name_for_comment(job.input, job.text);
  PreparedSamples samples(sound);
  const SoundHeaderFacts headerFacts{job.array, source, facts.rate,
                                     static_cast<std::uint32_t>(facts.sampleCount), job.style};
  if (!write_sound_header(header, headerFacts, samples)) {
    return {false, "its prepared samples could not be read back", facts};
  }

  std::optional<TextWriter> preview;
  if (!job.preview.empty()) {
    preview.emplace(job.preview);
    if (!preview->is_open()) return {false, create_failure(*preview), facts};
    sound.rewind();
    PreparedSamples again(sound);
    if (!write_preview_wav(*preview, facts.rate, static_cast<std::uint32_t>(facts.sampleCount),
                           again)) {
      return {false, "its prepared samples could not be read back", facts};
    }
  }
  // The header first: a preview is worth nothing without it.
  if (!header.close()) return {false, "cannot write " + job.header + ": " + system_reason(errno), facts};
  if (preview && !preview->close()) {
    return {false, "cannot write " + job.preview + ": " + system_reason(errno), facts};
  }
  return {true, {}, facts};
}
