#include "audio/foreign_format.h"

#include <cstring>
#include <string_view>

namespace {

struct Signature {
  std::string_view container;  // the first four bytes, when the signature lies inside one
  std::size_t offset;
  std::string_view bytes;
  const char* name;
};

// Checked in order: a codec inside its container before the container alone.
constexpr Signature kSignatures[] = {
    {"", 0, "fLaC", "FLAC"},
    {"OggS", 28, "\x01vorbis", "Ogg Vorbis"},
    {"OggS", 28, "OpusHead", "Ogg Opus"},
    {"OggS", 28,
     "\x7f"
     "FLAC",
     "Ogg FLAC"},
    {"OggS", 28, "Speex   ", "Ogg Speex"},
    {"", 0, "OggS", "Ogg"},
    {"", 0, "ID3", "MP3"},
    {"FORM", 8, "AIFF", "AIFF"},
    {"FORM", 8, "AIFC", "AIFF-C"},
    {"FORM", 8, "8SVX", "8SVX"},
    {"", 0, "RIFX", "big-endian WAV (RIFX)"},
    {"", 0, "riff\x2e\x91\xcf\x11", "Wave64"},
    {"", 0, ".snd", "AU"},
    {"", 0, "caff", "CAF"},
    {"", 4, "ftyp", "MP4 audio"},
    {"", 0, "wvpk", "WavPack"},
    {"", 0, "MAC ", "Monkey's Audio"},
    {"", 0, "#!AMR", "AMR"},
    {"", 0, "MThd", "MIDI"},
    {"", 0, "NIST_1A", "NIST SPHERE"},
    {"", 0, "Creative Voice File", "VOC"},
};

bool holds(std::span<const std::uint8_t> head, std::size_t offset, std::string_view bytes) {
  return head.size() >= offset + bytes.size() &&
         std::memcmp(head.data() + offset, bytes.data(), bytes.size()) == 0;
}

// An MPEG audio frame header: 11 set sync bits, then a valid version, layer,
// bit rate and sample rate. Layer bits 0 with the sync of MPEG-4 are ADTS.
const char* mpeg_frame_name(std::span<const std::uint8_t> head) {
  if (head.size() < 4 || head[0] != 0xff || (head[1] & 0xe0) != 0xe0) return nullptr;
  const int version = (head[1] >> 3) & 3;
  const int layer = (head[1] >> 1) & 3;
  if (layer == 0) return (head[1] & 0xf6) == 0xf0 ? "AAC (ADTS)" : nullptr;
  const int bitrate = head[2] >> 4;
  const int rate = (head[2] >> 2) & 3;
  if (version == 1 || bitrate == 15 || rate == 3) return nullptr;
  constexpr const char* kLayers[] = {nullptr, "MP3", "MP2", "MP1"};
  return kLayers[layer];
}

}  // namespace

std::string foreign_format_name(std::span<const std::uint8_t> head) {
  for (const Signature& signature : kSignatures) {
    if (holds(head, 0, signature.container) && holds(head, signature.offset, signature.bytes)) {
      return signature.name;
    }
  }
  if (const char* mpeg = mpeg_frame_name(head)) return mpeg;
  return "";
}
