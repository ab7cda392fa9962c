#pragma once

#include <cstdint>

#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// An 8-bit unsigned mono PCM WAV file holding `count` samples at `rate`:
// exactly what the array holds, to listen to before flashing. Or
// samples_unread().
Result<void> write_preview_wav(TextWriter& file, std::uint32_t rate, std::uint32_t count,
                               SampleSource& samples);
