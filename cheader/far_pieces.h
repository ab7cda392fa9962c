#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cheader/array_format.h"
#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// Sound data too large for one avr-gcc array. avr-gcc takes no object of
// 32 KiB or more, and pgm_read_byte reaches only the lowest 64 KiB of flash,
// so with the avr-gcc style such data is written as pieces of
// kFarPieceBytes, kept out of the lowest flash (which avr-libc's and the
// Arduino core's own tables need), and read with pgm_read_byte_far through a
// reader function the header defines.

inline constexpr std::uint32_t kLargestNearArray = 32767;
inline constexpr std::uint32_t kFarPieceBytes = 16384;

// True when `bytes` of data in `style` must be written in far pieces.
bool needs_far_pieces(ArrayStyle style, std::uint32_t bytes);

// The reader of far pieces named `name`: <name>_byte.
std::string far_reader_name(std::string_view name);

// The pieces <name>_0, <name>_1, ... holding `bytes` bytes from `data`, then
// `static inline uint8_t <name>_byte(uint32_t i)`, byte i of them all. Or
// samples_unread() when the data could not be read.
Result<void> write_far_pieces(TextWriter& header, std::string_view name, std::uint32_t bytes,
                              SampleSource& data);
