#pragma once

#include <cstdint>
#include <span>

// Whether an MPEG audio stream's first frame (its bytes from the header on)
// states the stream's exact length: a Xing or Info tag, as LAME, ffmpeg and
// most encoders write, with its frame count. Without one the decoder can only
// estimate the length from the file's size, so a file cut short is not seen.
// (A VBRI tag is not counted: libmpg123 does not read it, and would estimate.)
bool mpeg_frame_states_length(std::span<const std::uint8_t> frame);
