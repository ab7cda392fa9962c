/*
 * Writes a bank header in this order: a comment naming each sound, an include guard, the shared
 * struct wavtoh_sound type, count and byte macros with an enum of ids, a table row per sound, one
 * data array (or far pieces), then the two reader macros. The table's offsets are running sums of
 * BankSound::bytes in the order of facts.sounds, so the SampleSource must yield the sounds' bytes
 * in that same order. The style decides every declaration and reader, and far pieces are chosen
 * from the bank's total size.
 */
#include "cheader/bank_header.h"

#include <cstdio>

#include "cheader/far_pieces.h"
#include "cheader/header_file.h"
#include "cheader/sound_header.h"
#include "textout/texts.h"

namespace {

std::string number(std::uint64_t value) { return std::to_string(value); }

// Sum of every sound's bytes, which is the data array's length; it feeds <BANK>_BYTES and the
// far-pieces choice.
std::uint32_t total_bytes(const BankFacts& facts) {
  std::uint32_t total = 0;
  for (const BankSound& sound : facts.sounds) total += sound.bytes;
  return total;
}

void write_comment(TextWriter& header, const BankFacts& facts) {
  header.text(texts::kCommentOpen);
  header.text(texts::kCreditLine);
  for (const BankSound& sound : facts.sounds) {
    header.print(texts::kCommentSource, {std::string_view(comment_safe(sound.source))});
  }
  header.text(texts::kCommentMono);
  // The bits line is always 8 here, for every sound and either codec.
  header.print(texts::kCommentBits, {std::uint32_t{8}});
  header.text(texts::kCommentClose);
}

// The table's type, shared by every bank a firmware includes. Plain C types:
// <stdint.h> is not everywhere the `flash` keyword is.
constexpr std::string_view kSoundType =
    "#ifndef WAVTOH_SOUND_DEFINED\n"
    "#define WAVTOH_SOUND_DEFINED\n"
    "#define WAVTOH_RAW 0   /* 8-bit unsigned samples, a byte each */\n"
    "#define WAVTOH_ADPCM 1 /* 4-bit ADPCM codes, two a byte, high nibble first */\n"
    "struct wavtoh_sound {\n"
    "  unsigned long offset;      /* where its bytes start in the bank's data */\n"
    "  unsigned long bytes;       /* how many bytes it takes there */\n"
    "  unsigned long length;      /* samples it plays */\n"
    "  unsigned long rate;        /* samples a second */\n"
    "  unsigned char codec;       /* WAVTOH_RAW or WAVTOH_ADPCM */\n"
    "  unsigned char start_pred;  /* for ADPCM: the decoder's first prediction */\n"
    "  unsigned char start_index; /* and its first index into the step table */\n"
    "};\n"
    "#endif\n\n";

// The enum numbers the sounds 0, 1, ... in the order of facts.sounds, the same order as the table
// rows, so an id indexes its own row.
void write_ids(TextWriter& header, const BankFacts& facts, const std::string& upper) {
  header.text("#define " + upper + "_COUNT " + number(facts.sounds.size()) + "\n");
  header.text("#define " + upper + "_BYTES " + number(total_bytes(facts)) + "\n\n");
  header.text("enum " + std::string(facts.prefix) + "_id {\n");
  for (std::size_t k = 0; k < facts.sounds.size(); ++k) {
    const BankSound& sound = facts.sounds[k];
    char seconds[32];
    // Playing time is sampleCount over rate to three decimals: 12000 samples at 8000 Hz print
    // 1.500.
    std::snprintf(seconds, sizeof seconds, "%.3f",
                  static_cast<double>(sound.sampleCount) / static_cast<double>(sound.rate));
    // The last constant takes a space where the others take a comma, so the enum ends without a
    // trailing comma.
    const bool last = k + 1 == facts.sounds.size();
    header.print("  %s = %d%s /* %s: ", {std::string_view(sound.id), static_cast<std::uint32_t>(k),
                                         std::string_view(last ? " " : ","),
                                         std::string_view(comment_safe(sound.source))});
    header.text(std::string(codec_name(sound.codec)) + ", " + number(sound.rate) + " Hz, " +
                seconds + " s */\n");
  }
  header.text("};\n\n");
}

// print fills the first %s with facts.prefix and the second with the macro prefix, so the table's
// size is the <BANK>_COUNT define.
std::string_view table_declaration(ArrayStyle style) {
  switch (style) {
    case ArrayStyle::Flash: return "flash struct wavtoh_sound %s_table[%s_COUNT]={\n";
    case ArrayStyle::AvrGcc: return "const struct wavtoh_sound %s_table[%s_COUNT] PROGMEM={\n";
    case ArrayStyle::PlainC: break;
  }
  return "const struct wavtoh_sound %s_table[%s_COUNT]={\n";
}

void write_table(TextWriter& header, const BankFacts& facts, const std::string& upper) {
  header.print(table_declaration(facts.style), {facts.prefix, std::string_view(upper)});
  // Each row starts where the previous sound's bytes ended: sounds of 1000 and 500 bytes get
  // offsets 0 and 1000.
  std::uint64_t offset = 0;
  for (const BankSound& sound : facts.sounds) {
    const bool adpcm = sound.codec == SampleCodec::Adpcm;
    // Raw rows get 0 for start_pred and start_index; only ADPCM rows carry the decoder's start.
    header.text("  {" + number(offset) + "UL, " + number(sound.bytes) + "UL, " +
                number(sound.sampleCount) + "UL, " + number(sound.rate) + "UL, " +
                (adpcm ? "WAVTOH_ADPCM, " : "WAVTOH_RAW, ") + number(adpcm ? sound.start.pred : 0) +
                ", " + number(adpcm ? sound.start.index : 0) + "},\n");
    offset += sound.bytes;
  }
  header.text("};\n\n");
}

std::string_view data_declaration(ArrayStyle style) {
  switch (style) {
    case ArrayStyle::Flash: return "flash unsigned char %s[]={\n\t";
    case ArrayStyle::AvrGcc: return "const unsigned char %s[] PROGMEM={\n\t";
    case ArrayStyle::PlainC: break;
  }
  return "const unsigned char %s[]={\n\t";
}

// The two macros firmware reads the bank with, for where the style keeps it.
void write_readers(TextWriter& header, const BankFacts& facts, const std::string& upper, bool far) {
  const std::string data = bank_data_name(facts.prefix);
  const std::string table = std::string(facts.prefix) + "_table";
  std::string byte;
  std::string get;
  switch (facts.style) {
    case ArrayStyle::Flash:
      // flash_compat.h, when included first, knows how this compiler reads
      // flash; a compiler with the `flash` keyword reads it like memory.
      header.text(
          "#ifndef FLASH_BYTE\n#define FLASH_BYTE(array, i) ((array)[i])\n#endif\n"
          "#ifndef FLASH_COPY\n#define FLASH_COPY(to, from) (*(to) = (from))\n#endif\n");
      byte = "FLASH_BYTE(" + data + ", offset)";
      get = "FLASH_COPY(sound, " + table + "[id])";
      break;
    case ArrayStyle::AvrGcc:
      // far is true only for AvrGcc data over kLargestNearArray bytes; then bytes go through the
      // pieces' reader function, since pgm_read_byte reaches only the lowest 64 KiB.
      byte = far ? far_reader_name(data) + "(offset)" : "pgm_read_byte(&" + data + "[offset])";
      get = "memcpy_P((sound), &" + table + "[id], sizeof *(sound))";
      break;
    case ArrayStyle::PlainC:
      byte = "(" + data + "[offset])";
      get = "(*(sound) = " + table + "[id])";
      break;
  }
  header.text("#define " + upper + "_BYTE(offset) " + byte + "\n");
  header.text("#define " + upper + "_GET(id, sound) " + get + "\n");
}

}  // namespace

std::string bank_data_name(std::string_view prefix) { return std::string(prefix) + "_data"; }

// A failed read of the data returns at once, leaving the header cut off after the partial array,
// before the readers and the closing #endif.
Result<void> write_bank_header(TextWriter& header, const BankFacts& facts, SampleSource& data) {
  const std::string upper = macro_prefix(facts.prefix);
  write_comment(header, facts);
  header.text("#ifndef " + upper + "_H\n#define " + upper + "_H\n\n");
  // Only the avr-gcc style uses pgmspace.h names: PROGMEM, pgm_read_byte, memcpy_P and the far
  // reader's.
  if (facts.style == ArrayStyle::AvrGcc) header.text("#include <avr/pgmspace.h>\n\n");
  header.text(kSoundType);
  write_ids(header, facts, upper);
  write_table(header, facts, upper);

  const std::uint32_t bytes = total_bytes(facts);
  const std::string name = bank_data_name(facts.prefix);
  // The choice rests on the bank's total, not on any one sound, because all sounds share one data
  // array.
  const bool far = needs_far_pieces(facts.style, bytes);
  if (far) {
    if (Result<void> written = write_far_pieces(header, name, bytes, data); !written) {
      return written;
    }
  } else {
    header.print(data_declaration(facts.style), {std::string_view(name)});
    if (Result<void> written = write_array_entries(header, bytes, true, data, {}); !written) {
      return written;
    }
    header.text("\n};\n");
  }
  header.text("\n");
  // The readers take the same far choice as the data, so _BYTE names the reader function only when
  // pieces were written.
  write_readers(header, facts, upper, far);
  header.text("\n#endif\n");
  return {};
}
