#pragma once

#include <cstdint>
#include <string>

#include "audio/byte_stream.h"
#include "audio/pcm_samples.h"

// What a WAV file's header says about the samples that follow it.
struct WavLayout {
  std::uint32_t rate = 0;
  std::uint16_t channels = 0;
  SampleEncoding encoding = SampleEncoding::Signed16;
  std::string name;  // "WAV 16-bit", "WAV (extensible) 24-bit", "RF64 32-bit float", ...
  // Bytes of samples the data chunk announces; -1 when its writer could not
  // know them (a WAV written to a pipe), and the samples run to the end.
  std::int64_t dataBytes = -1;
  // An RF64 stream written to a pipe: its ds64 data size is 0, and the
  // samples run to the end (dataBytes is -1).
  bool openEnded = false;
};

// Why this build refuses a file in another format ("FLAC", "u-law WAV", ...):
// one line that says what it reads instead.
std::string unread_format_reason(const std::string& format);

// Reads a WAV or RF64 header from the start of `stream` (RIFF or RF64 with
// its ds64 sizes, a fmt chunk of PCM, float or WAVE_FORMAT_EXTENSIBLE of
// those, other chunks passed over with their pad byte), and leaves the stream
// at the first byte of the samples. Anything else throws SoundError with a
// one-line reason: the format it is when that can be told from its first
// bytes, or what is wrong with the header.
WavLayout read_wav_layout(ByteStream& stream);
