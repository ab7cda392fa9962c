#include "audio/wav_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "audio/foreign_format.h"
#include "audio/sound_error.h"
#include "fileio/riff.h"

namespace {

std::string text(const char* format, auto... values) {
  char line[200];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

[[noreturn]] void damaged(const std::string& what) {
  throw SoundError("damaged WAV file: " + what);
}

constexpr std::uint16_t kPcm = 0x0001;
constexpr std::uint16_t kFloat = 0x0003;
constexpr std::uint16_t kExtensible = 0xfffe;

// WAV encodings people meet that this reader does not decode, named for the
// refusal.
struct Codec {
  std::uint16_t tag;
  const char* name;
};
constexpr Codec kOtherCodecs[] = {
    {0x0002, "MS ADPCM WAV"},  {0x0006, "A-law WAV"},    {0x0007, "u-law WAV"},
    {0x0011, "IMA ADPCM WAV"}, {0x0031, "GSM 6.10 WAV"}, {0x0040, "G.721 ADPCM WAV"},
    {0x0050, "MPEG in WAV"},   {0x0055, "MP3 in WAV"},   {0x0092, "AC-3 in WAV"},
    {0x0161, "WMA in WAV"},    {0x1610, "AAC in WAV"},   {0x2000, "AC-3 in WAV"},
    {0xf1ac, "FLAC in WAV"},
};

std::string codec_name(std::uint16_t tag) {
  for (const Codec& codec : kOtherCodecs) {
    if (codec.tag == tag) return codec.name;
  }
  return text("WAV of format 0x%04x", static_cast<unsigned>(tag));
}

// The GUIDs WAVE_FORMAT_EXTENSIBLE gives for the plain format tags hold the
// tag in their first two bytes; these are the 14 that follow.
constexpr std::array<std::uint8_t, 14> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

struct Fmt {
  std::uint16_t tag = 0;  // the subformat's, for WAVE_FORMAT_EXTENSIBLE
  bool extensible = false;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
};

// The fields a reader needs from the fmt chunk; the first 40 bytes hold them
// all, WAVE_FORMAT_EXTENSIBLE's subformat included.
Fmt parse_fmt(ByteView payload, std::uint64_t size) {
  if (size < 16) {
    damaged(text("its fmt chunk is %llu bytes, too short", static_cast<unsigned long long>(size)));
  }
  Fmt fmt;
  fmt.tag = le_u16(payload, 0);
  fmt.channels = le_u16(payload, 2);
  fmt.rate = le_u32(payload, 4);
  fmt.bits = le_u16(payload, 14);
  if (fmt.tag != kExtensible) return fmt;
  if (size < 40) damaged("its WAVE_FORMAT_EXTENSIBLE fmt chunk is too short");
  fmt.extensible = true;
  const bool standard = std::equal(kGuidTail.begin(), kGuidTail.end(), payload.begin() + 26);
  if (!standard) throw SoundError(unread_format_reason("WAV (extensible) of an unknown subformat"));
  fmt.tag = le_u16(payload, 24);
  return fmt;
}

SampleEncoding encoding_of(const Fmt& fmt) {
  if (fmt.tag == kFloat) {
    if (fmt.bits == 32) return SampleEncoding::Float32;
    if (fmt.bits == 64) return SampleEncoding::Float64;
    throw SoundError(text("a float WAV of %u bits a sample: 32 and 64 are read", fmt.bits));
  }
  if (fmt.tag != kPcm) throw SoundError(unread_format_reason(codec_name(fmt.tag)));
  // Samples of fewer bits fill the bytes of the next whole width, their
  // value in the high bits.
  constexpr SampleEncoding kByWidth[] = {SampleEncoding::Unsigned8, SampleEncoding::Signed16,
                                         SampleEncoding::Signed24, SampleEncoding::Signed32};
  if (fmt.bits == 0 || fmt.bits > 32) {
    throw SoundError(text("a PCM WAV of %u bits a sample: 1 to 32 are read", fmt.bits));
  }
  return kByWidth[(fmt.bits + 7) / 8 - 1];
}

// The ds64 chunk of RF64: the 64-bit sizes of the file, the data chunk and
// any other chunk too large for its 32-bit size field.
struct Ds64 {
  std::uint64_t dataBytes = 0;
  std::vector<std::pair<std::string, std::uint64_t>> chunkSizes;
};

// Reads the rest of a chunk's payload into `payload` (up to its size), and
// passes over what does not fit and the pad byte of an odd size. False when
// the file ends first.
bool take_chunk(ByteStream& stream, std::uint64_t size, std::span<std::uint8_t> payload) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, payload.size()));
  if (stream.read(payload.first(wanted)) < wanted) return false;
  const std::uint64_t rest = padded_size(size) - wanted;
  return stream.skip(rest) == rest;
}

Ds64 read_ds64(ByteStream& stream, std::uint64_t size) {
  // Its fixed fields, then a table of (id, size) entries of 12 bytes.
  std::array<std::uint8_t, kDs64FixedBytes> fixed{};
  if (size < fixed.size()) damaged("its ds64 chunk is too short");
  if (stream.read(fixed) < fixed.size()) damaged("it ends in its ds64 chunk");
  Ds64 ds64;
  ds64.dataBytes = le_u64(fixed, kDs64DataSizeAt);
  const std::uint32_t entries = le_u32(fixed, kDs64TableLengthAt);
  std::uint64_t left = size - fixed.size();
  for (std::uint32_t i = 0; i < entries && left >= kDs64EntryBytes; ++i, left -= kDs64EntryBytes) {
    std::array<std::uint8_t, kDs64EntryBytes> entry{};
    if (stream.read(entry) < entry.size()) damaged("it ends in its ds64 chunk");
    ds64.chunkSizes.emplace_back(std::string(entry.begin(), entry.begin() + 4), le_u64(entry, 4));
  }
  const std::uint64_t rest = left + pad_bytes(size);
  if (stream.skip(rest) != rest) damaged("it ends in its ds64 chunk");
  return ds64;
}

// A chunk's size, from the ds64 table when its own field says "see there".
std::uint64_t chunk_size(const std::optional<Ds64>& ds64, std::string_view id,
                         std::uint32_t field) {
  if (!ds64 || field != kSizeInDs64) return field;
  if (id == "data") return ds64->dataBytes;
  for (const auto& [chunkId, size] : ds64->chunkSizes) {
    if (chunkId == id) return size;
  }
  return field;
}

WavLayout layout_of(const Fmt& fmt, const char* container, std::int64_t dataBytes) {
  WavLayout layout;
  layout.encoding = encoding_of(fmt);
  if (fmt.channels == 0) throw SoundError("the header gives 0 channels");
  if (fmt.rate == 0 || fmt.rate >= 0x80000000u) {
    throw SoundError("the header gives an impossible sample rate (0 Hz, or 2^31 Hz and over)");
  }
  layout.rate = fmt.rate;
  layout.channels = fmt.channels;
  layout.name = std::string(container) + " " + encoding_name(layout.encoding);
  layout.dataBytes = dataBytes;
  return layout;
}

}  // namespace

std::string unread_format_reason(const std::string& format) {
  return "this build reads PCM and float WAV only (not " + format +
         "); the Linux build reads every format libsndfile knows";
}

WavLayout read_wav_layout(ByteStream& stream) {
  std::array<std::uint8_t, 64> head{};
  std::size_t got = stream.read(std::span(head).first(kRiffHeaderBytes));
  if (got == 0) throw SoundError("empty file (0 bytes)");
  const WaveContainer container = wave_container(std::span(head).first(got));
  const bool rf64 = container == WaveContainer::Rf64;
  if (container == WaveContainer::None) {
    got += stream.read(std::span(head).subspan(got));
    const std::string format = foreign_format_name(std::span(head).first(got));
    if (!format.empty()) throw SoundError(unread_format_reason(format));
    throw SoundError(
        "not a WAV file: this build reads PCM and float WAV only; the Linux build reads every "
        "format libsndfile knows");
  }

  std::optional<Fmt> fmt;
  std::optional<Ds64> ds64;
  for (bool first = true;; first = false) {
    std::array<std::uint8_t, kChunkHeaderBytes> header{};
    if (stream.read(header) < header.size()) damaged("it ends before its data chunk");
    const RiffChunk chunk = chunk_header(header);
    const std::string id(chunk.id, sizeof chunk.id);
    const std::uint32_t field = chunk.size;
    if (rf64 && first && id != "ds64") damaged("an RF64 file must begin with a ds64 chunk");
    if (id == "ds64" && rf64 && first) {
      ds64 = read_ds64(stream, field);
      continue;
    }
    const std::uint64_t size = chunk_size(ds64, id, field);
    if (id == "data") {
      if (!fmt) damaged("its data chunk comes before its fmt chunk");
      // A ds64 data size of 0 behind an open field: the writer never came back.
      const bool openEnded = ds64 && field == kSizeInDs64 && size == 0;
      const bool stated = ds64 ? size != ~std::uint64_t{0} && !openEnded : !size_left_open(field);
      WavLayout layout =
          layout_of(*fmt,
                    rf64              ? "RF64"
                    : fmt->extensible ? "WAV (extensible)"
                                      : "WAV",
                    stated && size <= 0x7fffffffffffffffu ? static_cast<std::int64_t>(size) : -1);
      layout.openEnded = openEnded;
      return layout;
    }
    if (id == "fmt ") {
      std::array<std::uint8_t, 40> payload{};
      if (!take_chunk(stream, size, payload)) damaged("it ends in its fmt chunk");
      fmt = parse_fmt(payload, size);
      continue;
    }
    if (!take_chunk(stream, size, {})) damaged("it ends before its data chunk");
  }
}
