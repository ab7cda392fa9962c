/*
 * Turns a DecodedLength into the shortfall text and the warning built on it. A decoder stop is
 * checked first, then fewer frames than stated, then an open-ended RF64 stream.
 */
#include "audio/decoded_length.h"

#include <string>

std::string length_shortfall(const DecodedLength& length) {
  const std::string read = std::to_string(length.framesRead);
  const bool stated = length.statedFrames >= 0;
  const std::string of = stated ? " of the " + std::to_string(length.statedFrames) : "";
  if (!length.decoderStop.empty()) {
    return "damaged or cut short: decoding stops after " + read + of +
           (stated ? " frames the file announces (" : " frames (") + length.decoderStop + ")";
  }
  // statedFrames is not negative here, so the cast cannot wrap.
  if (stated && length.framesRead < static_cast<std::uint64_t>(length.statedFrames)) {
    return "cut short: the file ends after " + read + of + " frames it announces";
  }
  if (length.openEnded) {
    return "an unfinished RF64 stream: its ds64 chunk gives no data size, as when written to a "
           "pipe";
  }
  return "";
}

std::string length_warning(const DecodedLength& length) {
  const std::string shortfall = length_shortfall(length);
  if (shortfall.empty()) return "";
  // An open-ended stream with no decoder stop names the frames converted; every other shortfall
  // gets the general ending.
  if (length.openEnded && length.decoderStop.empty()) {
    return shortfall + "; converted the " + std::to_string(length.framesRead) +
           " frames up to the end of the file";
  }
  return shortfall + "; converted as far as it goes";
}
