/*
 * Writes the preview in one pass: a 44-byte header built in a string, the samples copied in blocks
 * of at most 16384 bytes, then one zero byte when there is a pad.
 */
#include "cheader/preview_wav.h"

#include <algorithm>
#include <string>

#include "fileio/riff.h"

Result<void> write_preview_wav(TextWriter& file, std::uint32_t rate, std::uint32_t count,
                               SampleSource& samples) {
  const auto pad = static_cast<std::uint32_t>(pad_bytes(count));
  std::string head;
  // 36 counts "WAVE", the fmt chunk (8 + 16) and the data header (8): 1000 samples with no pad
  // give 1036.
  put_chunk_header(head, "RIFF", 36 + count + pad);
  head += "WAVE";
  put_chunk_header(head, "fmt ", 16);
  put_le16(head, 1);  // PCM
  put_le16(head, 1);  // mono
  put_le32(head, rate);
  put_le32(head, rate);  // bytes a second
  put_le16(head, 1);     // bytes a frame
  put_le16(head, 8);     // bits a sample
  put_chunk_header(head, "data", count);
  file.raw(head);

  std::uint8_t block[16384];
  for (std::uint32_t done = 0; done < count;) {
    const std::size_t n = std::min<std::size_t>(count - done, sizeof block);
    if (!samples.read({block, n})) return samples_unread();
    file.raw({reinterpret_cast<const char*>(block), n});
    done += static_cast<std::uint32_t>(n);
  }
  if (pad != 0) file.raw(std::string_view("\0", 1));
  return {};
}
