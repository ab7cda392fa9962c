#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// Fills the buffer from the given offset of a file; returns the bytes read,
// fewer at the end of the file.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> buffer)>;

// Whether an MPEG audio file opens with a frame that states the stream's exact
// length (a Xing, Info or VBRI tag, as LAME, ffmpeg and most encoders write),
// after an ID3v2 tag if there is one. Without such a frame the decoder can only
// estimate the length from the file's size, so a file cut short is not seen.
bool mpeg_file_states_length(const ReadAt& readAt);
