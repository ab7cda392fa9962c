/*
 * Writes a sound's header in a fixed order: the comment block, then the include guard and the
 * constants, then the array, and last the guard's #endif. The array is either written as far
 * pieces, when needs_far_pieces says so, or as one declaration in the chosen style. array_entries
 * decides how many entries the array has, and both the FAR constant and the array ask it, so the
 * two agree.
 */
#include "cheader/sound_header.h"

#include <string>

#include "cheader/far_pieces.h"
#include "textout/texts.h"

namespace {

// PlainC breaks out of the switch, so it and any value the cases do not name get the plain C head.
std::string_view declaration(ArrayStyle style) {
  switch (style) {
    case ArrayStyle::Flash: return texts::kArrayHead;
    case ArrayStyle::AvrGcc: return texts::kArrayHeadProgmem;
    case ArrayStyle::PlainC: break;
  }
  return texts::kArrayHeadPlainC;
}

// ADPCM packs codes, so its entries are arrayBytes, not samples; raw has one byte a sample.
std::uint32_t array_entries(const SoundHeaderFacts& facts) {
  return facts.codec == SampleCodec::Adpcm ? facts.arrayBytes : facts.sampleCount;
}

void write_comment(TextWriter& header, const SoundHeaderFacts& facts) {
  header.text(texts::kCommentOpen);
  header.text(texts::kCreditLine);
  header.print(texts::kCommentSource, {std::string_view(comment_safe(facts.source))});
  header.print(texts::kCommentRate, {facts.rate});
  header.text(texts::kCommentMono);
  header.print(texts::kCommentBits, {std::uint32_t{8}});
  if (facts.codec == SampleCodec::Adpcm) header.text(texts::kCommentAdpcmCodes);
  header.text(texts::kCommentClose);
}

void write_constants(TextWriter& header, const SoundHeaderFacts& facts) {
  const std::string prefix = macro_prefix(facts.array);
  header.print("#ifndef %s_H\n#define %s_H\n\n",
               {std::string_view(prefix), std::string_view(prefix)});
  if (facts.style == ArrayStyle::AvrGcc) header.text("#include <avr/pgmspace.h>\n\n");
  header.print("#define %s_RATE %d\n", {std::string_view(prefix), facts.rate});
  header.print("#define %s_LENGTH %d\n", {std::string_view(prefix), facts.sampleCount});
  if (facts.codec == SampleCodec::Adpcm) {
    // What the decoder needs beside the codes; LENGTH stays the sample count.
    header.print("#define %s_CODEC_ADPCM 1\n", {std::string_view(prefix)});
    header.print("#define %s_BYTES %d\n", {std::string_view(prefix), facts.arrayBytes});
    header.print("#define %s_START_PRED %d\n",
                 {std::string_view(prefix), std::uint32_t{facts.start.pred}});
    header.print("#define %s_START_INDEX %d\n",
                 {std::string_view(prefix), static_cast<std::uint32_t>(facts.start.index)});
  }
  if (needs_far_pieces(facts.style, array_entries(facts))) {
    header.print("#define %s_FAR 1\n", {std::string_view(prefix)});
  }
  header.text("\n");
}

}  // namespace

std::string comment_safe(std::string_view name) {
  std::string safe;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x20 || b == 0x7F) {
      safe.push_back('?');
    } else if (name[i] == '*' && i + 1 < name.size() && name[i + 1] == '/') {
      safe += "*?";
      ++i;
    } else {
      safe.push_back(name[i]);
    }
  }
  return safe;
}

std::string_view codec_name(SampleCodec codec) {
  return codec == SampleCodec::Adpcm ? "adpcm" : "raw";
}

// Only ASCII a to z are raised: "wav_door" gives "WAV_DOOR", and digits, '_' and other bytes stay.
std::string macro_prefix(std::string_view array) {
  std::string prefix(array);
  for (char& c : prefix) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return prefix;
}

Result<void> write_sound_header(TextWriter& header, const SoundHeaderFacts& facts,
                                SampleSource& samples) {
  write_comment(header, facts);
  write_constants(header, facts);
  // A zero rate gives 0 seconds, not a division by zero; 16000 samples at 8000 Hz give 2.
  const double seconds =
      facts.rate == 0 ? 0.0
                      : static_cast<double>(facts.sampleCount) / static_cast<double>(facts.rate);
  const std::uint32_t entries = array_entries(facts);
  if (needs_far_pieces(facts.style, entries)) {
    header.print("/* %s: 数据大小:%d 时间长度:%3f */\n", {facts.array, entries, seconds});
    Result<void> written = write_far_pieces(header, facts.array, entries, samples);
    // The guard is closed even when the samples fail, and the failure is returned after it; the
    // single array does the same.
    header.text("\n#endif\n");
    return written;
  }
  header.print(declaration(facts.style), {facts.array, entries, seconds});
  Result<void> written = write_array_entries(header, entries, true, samples, {});
  header.text("\n};\n\n#endif\n");
  return written;
}
