#pragma once

#include <string>

// A short English name for a libsndfile format code (SF_INFO::format), such
// as "FLAC 16-bit", "WAV 32-bit float", "Ogg Vorbis" or "MP3".
std::string format_name(int sndfileFormat);
