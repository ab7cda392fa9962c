#pragma once

#include <cstdint>
#include <optional>

#include "audio/read_at.h"

// Bytes to show in place of a file's own: a size field mended.
struct HeaderMend {
  std::uint64_t offset = 0;
  std::uint64_t value = 0;  // 8 bytes, little-endian
};

// What a WAV (RIFF, RF64, BW64) or AIFF header announces about the length of
// its sound, read from the header itself: libsndfile counts the frames the
// file holds, not those it announces, so a file cut short would pass unseen.
struct HeaderLength {
  // Frames announced; -1 when the header does not say (a file of another
  // format, sizes left open by a writer streaming to a pipe, a compressed WAV
  // without a fact chunk).
  std::int64_t frames = -1;
  // The count is a compressed WAV's fact chunk: the codec pads its last
  // block, and the frames a decoder makes past the count are no sound.
  bool endsThere = false;
  // An RF64 stream written to a pipe: its ds64 sizes are 0 and its data runs
  // to the end of the file. The data size to show the decoder instead.
  std::optional<HeaderMend> openEnded;
};

// Reads the header of a file of `fileSize` bytes; anything it does not know
// gives the defaults.
HeaderLength read_header_length(const ReadAt& readAt, std::uint64_t fileSize);
