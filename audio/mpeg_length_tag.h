#pragma once

#include "audio/read_at.h"

// Whether an MPEG audio file opens with a frame that states the stream's exact
// length (a Xing, Info or VBRI tag, as LAME, ffmpeg and most encoders write),
// after an ID3v2 tag if there is one. Without such a frame the decoder can only
// estimate the length from the file's size, so a file cut short is not seen.
bool mpeg_file_states_length(const ReadAt& readAt);
