/*
 * Builds the exact bytes the two tools are expected to print and write. Each piece starts as UTF-8
 * text and, where the tools write GBK, is turned into GBK with CR LF line ends by the support
 * helpers. report_utf8 fills riff_report_utf8 with the format lines of a PCM chunk. The header
 * builders stack the comment block, the array head and entries given by the caller. The lab-file
 * builders return maps from file name to contents, starting from zero_dumps and adding or
 * replacing files for the hand-worked kRising and empty cases.
 */
#include "tests/apps/expected_output.h"

#include <stdexcept>

#include "tests/support/test_support.h"

namespace expected {

using testing_support::Files;

using testing_support::crlf;
using testing_support::iconv_gbk;

// Line breaks become CR LF while the text is still UTF-8, and only then is the whole text
// converted to GBK.
std::string console_gbk(std::string_view utf8) { return iconv_gbk(crlf(utf8)); }

std::string format_lines_utf8(int tag, int channels, std::uint32_t rate, int bits) {
  // Bytes per sample frame: 2 channels of 12 bits take (12+7)/8 = 2 bytes each, so align is 4, and
  // at 8000 Hz the bytes-per-second line reads 8000*4 = 32000.
  const int align = channels * ((bits + 7) / 8);
  // The tag becomes one character after three zeros, so tag 1 prints as 0001.
  const char hexTag[] = {'0', '0', '0', static_cast<char>('0' + tag), '\0'};
  // The channel count also follows a fixed "000", so 1 channel prints as 0001.
  return "编码方式:" + std::string(hexTag) + "\n声道数:000" + std::to_string(channels) +
         "\n采样频率(sps):" + std::to_string(rate) + "\n每个采样的bits:" + std::to_string(bits) +
         "\n每秒所需字节数:" + std::to_string(rate * static_cast<std::uint32_t>(align)) +
         "\n数据块对齐单位:" + std::to_string(align) + "\n";
}

// Only riffSize is printed through a signed cast, so 0xFFFFFFFF shows as -1; fmtSize stays
// unsigned.
std::string riff_report_utf8(std::uint32_t riffSize, std::uint32_t fmtSize,
                             std::string_view formatLines) {
  // %d prints the 32-bit field signed.
  return "WAV格式文件\nwav文件数据大小:" + std::to_string(static_cast<std::int32_t>(riffSize)) +
         "\nFormat Chunk Size:" + std::to_string(fmtSize) + "\n" + std::string(formatLines);
}

std::string report_utf8(std::uint32_t riffSize, std::uint32_t rate, int bits, int channels) {
  // Tag 1 and a 16-byte format chunk, the PCM case.
  return riff_report_utf8(riffSize, 16, format_lines_utf8(1, channels, rate, bits));
}

std::string data_utf8(std::int64_t size) {
  return "data\n采样数据大小(byte):" + std::to_string(size) + "\n";
}

std::string comment_opening_utf8(std::uint32_t rate) {
  // The creation-time line is fixed text, so the expected output compares byte for byte only
  // against a tool that prints this same time.
  return "/*\n******************** PCM编码数据文件 **********************\n"
         "** 制作:wavtoh 转换工具,生成后请勿手工修改\n"
         "** 创建时间:2026年12月11日 08:00:00\n"
         "** 采样频率:" +
         std::to_string(rate) + " sps\n";
}

std::string mono_comment_gbk(std::uint32_t rate, int bits) {
  return iconv_gbk(crlf(comment_opening_utf8(rate) +
                        "** 单声道\n** 采样位数:" + std::to_string(bits) + " bit\n" +
                        "***********************************************************\n*/\n"));
}

std::string array_head_gbk(std::string_view name, std::int64_t size, std::string_view seconds) {
  // The head ends with a line break and a tab, so the entries passed on begin inside the first
  // array line.
  return iconv_gbk(crlf("flash unsigned char " + std::string(name) + "[]={//数据大小:" +
                        std::to_string(size) + " 时间长度:" + std::string(seconds) + "\n\t"));
}

std::string wavtoh_header_gbk(std::string_view identifier, std::int64_t size,
                              std::string_view seconds, std::string_view entries) {
  // The comment block is always the one for 8000 Hz, 8-bit mono.
  return mono_comment_gbk(8000, 8) + array_head_gbk(identifier, size, seconds) +
         std::string(entries);
}

std::string adpcmlab_header_gbk(std::string_view identifier, std::int64_t size,
                                std::string_view seconds, std::string_view entries) {
  // The size constant sits between the comment block and the array, after a blank line.
  return mono_comment_gbk(8000, 8) + "\r\n#define size_" + std::string(identifier) + "   " +
         std::to_string(size) + "\r\n" + array_head_gbk(identifier, size, seconds) +
         std::string(entries);
}

std::string plot_script(std::string_view bound, std::string_view values) {
  // The bound is passed as text so the empty case can give -1.
  return "t=0:1:" + std::string(bound) + ";\r\ny=[" + std::string(values) + "];\r\nplot(t,y,'r');";
}

Files zero_dumps(int count) {
  std::string zeros;
  std::string codes;
  std::string zeroValues;
  std::string codeValues;
  for (int i = 0; i < count; ++i) {
    zeros += "0x00,";
    zeroValues += "0 ";
    // A code byte is added only when a pair completes at an odd index, so count 5 gives two bytes
    // and the fifth sample has none.
    if (i % 2 == 1) {
      codes += "0x11,";  // zero samples code as 1, two to a byte
      codeValues += "17 ";
    }
  }
  const std::string bound = std::to_string(count - 1);
  // Integer halving matches that: count 5 gives codeBound 1, and count 0 gives -1 for both bounds.
  const std::string codeBound = std::to_string(count / 2 - 1);
  return {{"wave.txt", zeros},
          {"adpcm.txt", codes},
          {"pcm.txt", zeros},
          {"pred.txt", zeros},
          {"wav.m", plot_script(bound, zeroValues)},
          {"adpcm.m", plot_script(codeBound, codeValues)},
          {"pcm.m", plot_script(bound, zeroValues)},
          {"pred.m", plot_script(bound, zeroValues)}};
}

// The codes, reconstruction and decoded signal of kRising, worked out by
// hand (see the codec's tests for the steps). The odd run's last sample has
// no stored code: the decoder reads code 0 from the cleared byte after the
// codes and moves on from 103 by the eighth of step 16.
Files rising_lab_files(const std::string& name, std::size_t samples) {
  const std::string header = "wav_" + name + ".h";
  const std::string plot = "m" + name + ".m";
  if (samples == 11) {
    // Seconds are samples / 8000: 11 gives 0.001375 and 10 gives 0.001250. The eleventh entry
    // starts a new line after the tenth.
    return {{header, adpcmlab_header_gbk("wav_" + name, 11, "0.001375",
                                         "0x00,0x04,0x0a,0x14,0x28,0x46,0x5a,0x64,0x63,0x65,"
                                         "\r\n\t0x5a\r\n};\r\n")},
            {plot, plot_script("10", " 0 4 10 20 40 70 90 100 99 101 90")},
            {"wave.txt", "0x00,0x04,0x0a,0x14,0x28,0x46,0x5a,0x64,0x63,0x65,\r\n0x5a,"},
            {"adpcm.txt", "0x17,0x12,0x63,0x21,0x00,"},
            {"pcm.txt", "0x00,0x03,0x09,0x13,0x27,0x46,0x5a,0x63,0x65,0x67,\r\n0x69,"},
            {"pred.txt", "0x00,0x03,0x09,0x13,0x27,0x46,0x5a,0x63,0x65,0x67,\r\n0x59,"},
            {"wav.m", plot_script("10", "0 4 10 20 40 70 90 100 99 101 90 ")},
            {"adpcm.m", plot_script("4", "23 18 99 33 0 ")},
            {"pcm.m", plot_script("10", "0 3 9 19 39 70 90 99 101 103 105 ")},
            {"pred.m", plot_script("10", "0 3 9 19 39 70 90 99 101 103 89 ")}};
  }
  if (samples == 10) {
    return {{header, adpcmlab_header_gbk("wav_" + name, 10, "0.001250",
                                         "0x00,0x04,0x0a,0x14,0x28,0x46,0x5a,0x64,0x63,0x65"
                                         "\r\n\t\r\n};\r\n")},
            {plot, plot_script("9", " 0 4 10 20 40 70 90 100 99 101")},
            {"wave.txt", "0x00,0x04,0x0a,0x14,0x28,0x46,0x5a,0x64,0x63,0x65,\r\n"},
            {"adpcm.txt", "0x17,0x12,0x63,0x21,0x00,"},
            {"pcm.txt", "0x00,0x03,0x09,0x13,0x27,0x46,0x5a,0x63,0x65,0x67,\r\n"},
            {"pred.txt", "0x00,0x03,0x09,0x13,0x27,0x46,0x5a,0x63,0x65,0x67,\r\n"},
            {"wav.m", plot_script("9", "0 4 10 20 40 70 90 100 99 101 ")},
            {"adpcm.m", plot_script("4", "23 18 99 33 0 ")},
            {"pcm.m", plot_script("9", "0 3 9 19 39 70 90 99 101 103 ")},
            {"pred.m", plot_script("9", "0 3 9 19 39 70 90 99 101 103 ")}};
  }
  // Any other sample count has no worked answer and throws.
  throw std::invalid_argument("worked out by hand for 10 and 11 samples only");
}

Files empty_lab_files(const std::string& name) {
  // zero_dumps(0) supplies the eight dumps with empty text and plot scripts bounded by -1. The
  // header and the named plot script then make ten files.
  Files files = zero_dumps(0);
  files["wav_" + name + ".h"] = adpcmlab_header_gbk("wav_" + name, 0, "0.000000", "\r\n};\r\n");
  files["m" + name + ".m"] = plot_script("-1", "");
  return files;
}

}  // namespace expected
