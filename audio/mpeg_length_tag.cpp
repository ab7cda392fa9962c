#include "audio/mpeg_length_tag.h"

#include <cstring>

bool mpeg_frame_states_length(std::span<const std::uint8_t> frame) {
  if (frame.size() < 4 || frame[0] != 0xff || (frame[1] & 0xe0) != 0xe0) return false;
  const int version = (frame[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (frame[1] >> 1) & 3;    // 1: layer III
  if (version == 1 || layer != 1) return false;
  // The tag follows the side information, whose size depends on the version
  // and on mono; then 4 bytes of flags, of which bit 0 says the frame count
  // is there.
  const bool mono = (frame[3] >> 6) == 3;
  const std::size_t at = 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (at + 8 > frame.size()) return false;
  const auto* tag = frame.data() + at;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return false;
  return (tag[7] & 1) != 0;
}
