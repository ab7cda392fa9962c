/*
 * Splits avr-gcc data too large for one array into numbered 16384-byte arrays placed in their own
 * text section, then writes a reader function that maps a byte index to a piece and an offset in
 * it. needs_far_pieces decides when, write_far_pieces writes the pieces and then the reader, and
 * far_reader_name gives the name the bank's _BYTE macro calls.
 */
#include "cheader/far_pieces.h"

#include <algorithm>

#include "cheader/header_file.h"

bool needs_far_pieces(ArrayStyle style, std::uint32_t bytes) {
  // Exactly 32767 bytes still fit one near array; 32768 and up need pieces.
  return style == ArrayStyle::AvrGcc && bytes > kLargestNearArray;
}

namespace {

std::uint32_t piece_count(std::uint32_t bytes) {
  // Division rounded up: 40000 bytes make 2 full pieces plus one more, so 3.
  return bytes / kFarPieceBytes + (bytes % kFarPieceBytes != 0 ? 1 : 0);
}

// The switch that turns a piece's number into its far address: only
// pgm_get_far_address knows an address above 64 KiB, and only of a name.
void write_reader(TextWriter& header, std::string_view name, std::string_view reader,
                  std::uint32_t pieces) {
  const std::string prefix(name);
  std::string text = "static inline uint8_t " + std::string(reader) +
                     "(uint32_t i) {\n"
                     "  uint_farptr_t piece;\n"
                     "  switch ((uint8_t)(i >> 14)) {\n";
  // Cases 0 to pieces-2 name their piece; the last piece is the default, which also takes any
  // index past the data. For i = 20000, i >> 14 is 1 and i & 0x3FFF is 3616.
  for (std::uint32_t k = 0; k + 1 < pieces; ++k) {
    text += "    case " + std::to_string(k) + ": piece = pgm_get_far_address(" + prefix + "_" +
            std::to_string(k) + "); break;\n";
  }
  text += "    default: piece = pgm_get_far_address(" + prefix + "_" + std::to_string(pieces - 1) +
          "); break;\n"
          "  }\n"
          "  return pgm_read_byte_far(piece + (uint16_t)(i & 0x3FFFu));\n"
          "}\n";
  header.text(text);
}

}  // namespace

std::string far_reader_name(std::string_view name) { return std::string(name) + "_byte"; }

Result<void> write_far_pieces(TextWriter& header, std::string_view name, std::uint32_t bytes,
                              SampleSource& data) {
  const std::string reader = far_reader_name(name);
  static_assert(kFarPieceBytes == 0x4000, "the reader shifts by 14 and masks with 0x3FFF");
  const std::uint32_t pieces = piece_count(bytes);
  header.text("/* In pieces of 16384 bytes, after the code: read byte i with " + reader +
              "(i). */\n"
              "#if defined(__AVR__) && !defined(RAMPZ)\n"
              "#error \"data in far pieces needs an AVR with more than 64 KiB of flash, such as "
              "the ATmega2560\"\n"
              "#endif\n");
  for (std::uint32_t k = 0; k < pieces; ++k) {
    const std::uint32_t first = k * kFarPieceBytes;
    // Only the last piece can be short: 40000 bytes give 16384, 16384 and 7232.
    const std::uint32_t size = std::min(kFarPieceBytes, bytes - first);
    header.text("const unsigned char " + std::string(name) + "_" + std::to_string(k) +
                "[] __attribute__((section(\".text." + std::string(name) + "\")))={\n\t");
    // Each piece reads the next size bytes from data, so the pieces hold the data in order.
    if (Result<void> written = write_array_entries(header, size, true, data, {}); !written) {
      return written;
    }
    // Code placed after an odd-sized piece would start at an odd address,
    // where no instruction can be.
    if (size % 2 != 0) header.text("\n\t0x80 /* to an even size */");
    header.text("\n};\n");
  }
  write_reader(header, name, reader, pieces);
  return {};
}
