#pragma once

#include <cstdint>
#include <string>

// What a sound file says about itself once opened.
struct InputFormat {
  std::uint32_t rate = 0;
  int channels = 0;
  std::string name;  // "WAV 16-bit", "FLAC 24-bit", "Ogg Vorbis", "MP3", ...
  // Frames the file states it holds, when it states them exactly (not for an
  // Ogg stream without a final position, nor for an MP3 without a length tag).
  std::int64_t statedFrames = -1;
  // An RF64 stream written to a pipe: its ds64 sizes are 0, and its data is
  // taken to the end of the file.
  bool openEnded = false;
};
