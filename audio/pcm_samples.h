#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// How a WAV file stores each sample.
enum class SampleEncoding {
  Unsigned8,  // PCM of 8 bits or fewer: 128 is silence
  Signed16,
  Signed24,
  Signed32,
  Float32,
  Float64,
};

// Bytes a sample takes in the file.
std::size_t sample_bytes(SampleEncoding encoding);

// "8-bit", "16-bit", ..., "32-bit float", "64-bit float".
const char* encoding_name(SampleEncoding encoding);

// Turns little-endian samples into floats with full scale 1.0: an integer of
// n bits is divided by 2^(n-1) (so 8-bit u becomes (u - 128) / 128), as
// libsndfile and sox read them; floats are kept as they are. `out` holds
// bytes.size() / sample_bytes(encoding) values.
void decode_samples(SampleEncoding encoding, std::span<const std::uint8_t> bytes,
                    std::span<float> out);
