#pragma once

#include <cstdint>
#include <string>

// How far a sound was decoded, against what its file announced.
struct DecodedLength {
  std::int64_t statedFrames = -1;  // announced; -1 when the file does not say
  std::uint64_t framesRead = 0;
  // An RF64 stream written to a pipe: no sizes, the data taken to the end.
  bool openEnded = false;
  // The decoder's words when it stopped before the end ("flac decoder lost
  // sync"), or "".
  std::string decoderStop;
};

// What is wrong with the length, without what was made of it ("cut short:
// the file ends after 489 of the 8000 frames it announces"), or "" when the
// sound is whole.
std::string length_shortfall(const DecodedLength& length);

// The warning for a sound converted all the same: the shortfall and what was
// done about it, or "" when the sound is whole. Every front end and every
// format gets these same words.
std::string length_warning(const DecodedLength& length);
