#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "audio/read_at.h"

// Where a file's MPEG audio (layer I, II or III) lies.
struct MpegStream {
  std::uint64_t offset = 0;  // of the first frame
  std::uint64_t size = 0;    // bytes from there to the end of the stream
  // Found where such files put it: at the start, right after ID3v2 tags, or
  // as a WAV's data. Otherwise bytes of something else came first (junk
  // after a tag, a stray byte), and another format may be what the file is.
  bool inPlace = true;
  bool inWav = false;         // the data of a WAV file (format 0x50 or 0x55)
  bool statesLength = false;  // the first frame holds a Xing or Info frame count
  int layer = 0;              // 1, 2 or 3
};

// Looks for MPEG audio in a file of `fileSize` bytes: in a WAV whose format
// says so, or as frames after any ID3v2 tags and up to 64 KiB of other bytes
// (there, only a frame that starts a run of agreeing frames counts). Tags are
// passed over by their sizes, never read, so a big picture in one costs
// nothing.
std::optional<MpegStream> find_mpeg_stream(const ReadAt& readAt, std::uint64_t fileSize);
