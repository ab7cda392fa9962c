#include "cheader/preview_wav.h"

#include <algorithm>
#include <string>

namespace {

void put_u16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}

}  // namespace

Result<void> write_preview_wav(TextWriter& file, std::uint32_t rate, std::uint32_t count,
                               SampleSource& samples) {
  const std::uint32_t pad = count & 1u;  // RIFF chunks keep an even length
  std::string head = "RIFF";
  put_u32(head, 36 + count + pad);
  head += "WAVEfmt ";
  put_u32(head, 16);
  put_u16(head, 1);  // PCM
  put_u16(head, 1);  // mono
  put_u32(head, rate);
  put_u32(head, rate);  // bytes a second
  put_u16(head, 1);     // bytes a frame
  put_u16(head, 8);     // bits a sample
  head += "data";
  put_u32(head, count);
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
