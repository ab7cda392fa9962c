#include "cli/convert_sound.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "audio/sound_error.h"
#include "cheader/identifiers.h"
#include "cheader/preview_wav.h"
#include "cli/sound_array.h"
#include "fileio/replace_check.h"
#include "textout/diagnostics.h"
#include "textout/text_writer.h"

#ifdef _WIN32
#include <windows.h>

#include "fileio/file_names.h"
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <iconv.h>
#endif

// The command line names its outputs anywhere (-o /dev/null), and an output
// replaces its name with a regular file.
Result<void> check_replaceable(const std::string& path) {
  const ReplaceCheck check = check_replace(path, SpecialNames::Refused);
  if (!check.systemFolder.empty()) {
    return Failure{path + (check.throughLink ? " leads into " : " is in ") + check.systemFolder +
                   ", where wavtoh creates and replaces nothing (- writes to standard output)"};
  }
  if (check.special) return Failure{path + " is a device, pipe or socket, not a file to replace"};
  return {};  // a folder there and the rest are refused where the output is created
}

Failure create_failure(const TextWriter& file) {
  return Failure{"cannot create " + file.name() + ": " + system_reason(file.open_error())};
}

Result<void> commit_outputs(std::span<TextWriter* const> files) {
  const auto unwritten = [](const TextWriter& file) {
    return Failure{"cannot write " + file.name() + ": " + system_reason(errno)};
  };
  for (TextWriter* file : files) {
    if (!file->flush()) return unwritten(*file);
  }
  for (TextWriter* file : files) {
    if (!file->close()) return unwritten(*file);
  }
  return {};
}

namespace {

#ifdef __EMSCRIPTEN__
// The web build's C library cannot write GBK, and a table of all of it would
// weigh more than the rest of the page's text. The browser (and Node) can
// read GBK: its two-byte codes, read once, give each character its bytes.
// Writes them to out; -1 when a character has none or out is too small.
// clang-format off
EM_JS(int, gbk_spelling_js, (const char* utf8, int length, char* out, int capacity), {
  if (!Module.wavtohGbkCodes) {
    var codes = new Map();
    var decoder = new TextDecoder('gbk');
    var pair = new Uint8Array(2);
    for (var lead = 0x81; lead <= 0xFE; lead++) {
      for (var trail = 0x40; trail <= 0xFE; trail++) {
        if (trail === 0x7F) continue;
        pair[0] = lead;
        pair[1] = trail;
        var text = decoder.decode(pair);
        if (text.length === 1 && text !== '\uFFFD' && !codes.has(text)) codes.set(text, [lead, trail]);
      }
    }
    Module.wavtohGbkCodes = codes;
  }
  var at = 0;
  for (var ch of UTF8ToString(utf8, length)) {
    var bytes = ch.codePointAt(0) < 0x80 ? [ch.codePointAt(0)] : Module.wavtohGbkCodes.get(ch);
    if (bytes === undefined || at + bytes.length > capacity) return -1;
    for (var b of bytes) HEAPU8[out + at++] = b;
  }
  return at;
});
// clang-format on
#endif

// The GBK bytes of a UTF-8 name; nothing when GBK cannot spell all of it.
std::optional<std::string> gbk_spelling(const std::string& utf8) {
#ifdef __EMSCRIPTEN__
  std::string gbk(utf8.size(), '\0');  // never longer than its UTF-8
  const int bytes = gbk_spelling_js(utf8.data(), static_cast<int>(utf8.size()), gbk.data(),
                                    static_cast<int>(gbk.size()));
  if (bytes < 0) return std::nullopt;
  gbk.resize(static_cast<std::size_t>(bytes));
  return gbk;
#elif defined(_WIN32)
  // Code page 936 is Windows' GBK.
  const std::wstring wide = wide_path(utf8);
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  BOOL unspelled = FALSE;
  const int bytes = WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0,
                                        nullptr, &unspelled);
  if (bytes <= 0 || unspelled) return std::nullopt;
  std::string gbk(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, wide.data(), length, gbk.data(), bytes, nullptr,
                      nullptr);
  return gbk;
#else
  iconv_t convert = iconv_open("GBK", "UTF-8");
  // (iconv_t)-1 is how iconv_open says it failed.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string name = utf8;
  std::string gbk(name.size() * 2 + 4, '\0');
  char* in = name.data();
  std::size_t inLeft = name.size();
  char* out = gbk.data();
  std::size_t outLeft = gbk.size();
  const bool whole = iconv(convert, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(convert);
  if (!whole) return std::nullopt;
  return gbk.substr(0, gbk.size() - outLeft);
#endif
}

}  // namespace

std::string source_name_for_comment(const std::string& input, Encoding text) {
  std::string name =
      input == "-" ? std::string("standard input") : std::string(last_component(input));
  // File names are UTF-8 (on Windows too, see fileio/file_names.h); the
  // comment of a GBK header wants GBK. A name GBK cannot spell keeps its
  // ASCII and shows '?' for the rest.
  if (text == Encoding::Gbk) {
    if (std::optional<std::string> gbk = gbk_spelling(name)) return *gbk;
    for (char& c : name) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
  return name;
}

Result<void> check_outputs(const SoundJob& job) {
  for (const std::string* output : {&job.header, &job.preview}) {
    if (output->empty() || *output == kStandardOutput) continue;
    if (Result<void> replaceable = check_replaceable(*output); !replaceable) return replaceable;
  }
  return {};
}

namespace {

// A file replaced whole, or standard output.
void open_output(std::optional<TextWriter>& writer, const std::string& path, Encoding text) {
  if (path == kStandardOutput) {
    writer.emplace(stdout, "standard output", text);
  } else {
    writer.emplace(path, text);
  }
}

}  // namespace

Result<ConvertedSound> convert_sound(const SoundJob& job) {
  if (Result<void> replaceable = check_outputs(job); !replaceable) return replaceable.failure();
  Result<PreparedSound> prepared = prepare_sound(job.input, job.sound);
  if (!prepared) return prepared.failure();
  return convert_prepared(job, *prepared);
}

Result<ConvertedSound> convert_prepared(const SoundJob& job, PreparedSound& sound) {
  const SoundFacts& facts = sound.facts();
  if (facts.sampleCount > 0xFFFFFFFFu) {
    return Failure{"more than 4294967295 samples: too long for one array"};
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
    } catch (const SoundError& error) {
      return Failure{error.what()};
    }
    const Result<SoundArray> array = append_sound_array(sound, job.codec, *codes);
    if (!array) return array.failure();
    headerFacts.arrayBytes = static_cast<std::uint32_t>(array->bytes);
    headerFacts.start = start = array->start;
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

  // Whatever failed to read, the samples are what could not be read back.
  const Failure unread{"its prepared samples could not be read back"};
  std::optional<TextWriter> header;
  open_output(header, job.header, job.text);
  if (!header->is_open()) return create_failure(*header);
  if (!from_the_start() || !write_sound_header(*header, headerFacts, array)) return unread;

  std::optional<TextWriter> preview;
  if (!job.preview.empty()) {
    open_output(preview, job.preview, Encoding::Gbk);
    if (!preview->is_open()) return create_failure(*preview);
    PlayedSamples played(array, job.codec, start, count);
    if (!from_the_start() || !write_preview_wav(*preview, facts.rate, count, played)) {
      return unread;
    }
  }
  // The header first: a preview is worth nothing without it.
  std::vector<TextWriter*> outputs{&*header};
  if (preview) outputs.push_back(&*preview);
  if (Result<void> committed = commit_outputs(outputs); !committed) return committed.failure();
  return ConvertedSound{facts, headerFacts.arrayBytes};
}
