/*
 * Converts a WAV file's little-endian sample bytes into floats with full scale 1.0. A table gives
 * each encoding's width and name, little_endian builds each sample into an unsigned number, and
 * decode_samples picks one conversion per encoding, which each_sample applies across the whole
 * buffer.
 */
#include "audio/pcm_samples.h"

#include <bit>

namespace {

struct EncodingFacts {
  SampleEncoding encoding;
  std::size_t bytes;
  const char* name;
};

constexpr EncodingFacts kEncodings[] = {
    {SampleEncoding::Unsigned8, 1, "8-bit"},      {SampleEncoding::Signed16, 2, "16-bit"},
    {SampleEncoding::Signed24, 3, "24-bit"},      {SampleEncoding::Signed32, 4, "32-bit"},
    {SampleEncoding::Float32, 4, "32-bit float"}, {SampleEncoding::Float64, 8, "64-bit float"},
};

// Looks the encoding up in kEncodings; a value missing from the table gets the first entry,
// Unsigned8's one byte and "8-bit".
const EncodingFacts& facts(SampleEncoding encoding) {
  for (const EncodingFacts& f : kEncodings) {
    if (f.encoding == encoding) return f;
  }
  return kEncodings[0];
}

// The bytes of one little-endian value as an unsigned number.
std::uint64_t little_endian(const std::uint8_t* bytes, std::size_t count) {
  std::uint64_t value = 0;
  // Walks from the last byte down, so the first byte ends up lowest: the bytes 0x34, 0x12 give
  // 0x1234.
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// An n-bit two's complement value, sign extended.
std::int32_t signed_value(std::uint64_t value, int bits) {
  // Flipping the sign bit and then subtracting it maps the unsigned range onto signed values: with
  // 16 bits, 0xffff becomes 0x7fff - 0x8000 = -1, and 0x8000 becomes 0 - 0x8000 = -32768.
  const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value ^ sign) -
                                   static_cast<std::int64_t>(sign));
}

template <typename Convert>
void each_sample(std::span<const std::uint8_t> bytes, std::size_t width, std::span<float> out,
                 Convert convert) {
  // Only whole samples are read: bytes past the last full width are ignored, and out must have
  // room for count values.
  const std::size_t count = bytes.size() / width;
  for (std::size_t i = 0; i < count; ++i) out[i] = convert(little_endian(&bytes[i * width], width));
}

}  // namespace

std::size_t sample_bytes(SampleEncoding encoding) { return facts(encoding).bytes; }

const char* encoding_name(SampleEncoding encoding) { return facts(encoding).name; }

void decode_samples(SampleEncoding encoding, std::span<const std::uint8_t> bytes,
                    std::span<float> out) {
  // Powers of two, so the scaling itself rounds nothing.
  constexpr float kScale8 = 1.0f / 128;
  constexpr float kScale16 = 1.0f / 32768;
  constexpr float kScale24 = 1.0f / 8388608;
  constexpr float kScale32 = 1.0f / 2147483648.0f;
  switch (encoding) {
    case SampleEncoding::Unsigned8:
      each_sample(bytes, 1, out, [](std::uint64_t v) {
        // Example: byte 0 gives -1.0, byte 128 gives 0, and byte 255 gives 127/128.
        return static_cast<float>(static_cast<int>(v) - 128) * kScale8;
      });
      break;
    case SampleEncoding::Signed16:
      each_sample(bytes, 2, out, [](std::uint64_t v) {
        return static_cast<float>(signed_value(v, 16)) * kScale16;
      });
      break;
    case SampleEncoding::Signed24:
      each_sample(bytes, 3, out, [](std::uint64_t v) {
        return static_cast<float>(signed_value(v, 24)) * kScale24;
      });
      break;
    case SampleEncoding::Signed32:
      each_sample(bytes, 4, out, [](std::uint64_t v) {
        return static_cast<float>(signed_value(v, 32)) * kScale32;
      });
      break;
    case SampleEncoding::Float32:
      each_sample(bytes, 4, out, [](std::uint64_t v) {
        // The bits are reinterpreted as they stand, so values beyond full scale, infinities and
        // NaNs pass through unchanged.
        return std::bit_cast<float>(static_cast<std::uint32_t>(v));
      });
      break;
    case SampleEncoding::Float64:
      each_sample(bytes, 8, out,
                  [](std::uint64_t v) { return static_cast<float>(std::bit_cast<double>(v)); });
      break;
  }
}
