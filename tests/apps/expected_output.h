#pragma once

// What the tools must print and write, built from the rules in UTF-8 and
// turned into GBK by iconv, shared by the end-to-end tests of both tools.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/folder_contents.h"

namespace expected {

inline const std::string kPrompt = "\n\n      请输入WAV文件的路径!\n\n不用加扩展名!\n";

// Console bytes as the tools must write them to a pipe: GBK, CR LF.
std::string console_gbk(std::string_view utf8);

// The six format lines of the report.
std::string format_lines_utf8(int tag, int channels, std::uint32_t rate, int bits);
// The report of the RIFF header and a format chunk of `fmtSize` bytes.
std::string riff_report_utf8(std::uint32_t riffSize, std::uint32_t fmtSize,
                             std::string_view formatLines);
// The same for a 16-byte PCM format chunk.
std::string report_utf8(std::uint32_t riffSize, std::uint32_t rate = 8000, int bits = 8,
                        int channels = 1);
std::string data_utf8(std::int64_t size);

// The comment block down to the sample-rate line.
std::string comment_opening_utf8(std::uint32_t rate);
// The whole comment block of a mono file, GBK, CR LF.
std::string mono_comment_gbk(std::uint32_t rate, int bits);
std::string array_head_gbk(std::string_view name, std::int64_t size, std::string_view seconds);

// A whole header file of 8-bit mono samples at 8 kHz as wavtoh writes it:
// the comment block, the head of the array `identifier`, then `entries`,
// from the tab that opens the first line to the end of the file.
std::string wavtoh_header_gbk(std::string_view identifier, std::int64_t size,
                              std::string_view seconds, std::string_view entries);
// The same as adpcmlab writes it, with the size constant before the array.
std::string adpcmlab_header_gbk(std::string_view identifier, std::int64_t size,
                                std::string_view seconds, std::string_view entries);

// A MATLAB plot script of `values` at t = 0:1:`bound`.
std::string plot_script(std::string_view bound, std::string_view values);

// What adpcmlab prints once the experiment has run, UTF-8.
inline const std::string kExperimentDone = "\a\n完成!!\nOK!\n";

// adpcmlab's eight dumps of an experiment that ran on `count` zero samples
// (after a refusal, or a stereo file whose samples were never read).
testing_support::Files zero_dumps(int count);

// Eleven samples that climb fast, then hover and fall back.
inline const std::string kRising = {0, 4, 10, 20, 40, 70, 90, 100, 99, 101, 90};

// adpcmlab's ten files for a WAV file holding the first `samples` of
// kRising (11 or 10), typed as `name`.
testing_support::Files rising_lab_files(const std::string& name, std::size_t samples);

// adpcmlab's ten files for a WAV file of no samples, typed as `name`.
testing_support::Files empty_lab_files(const std::string& name);

}  // namespace expected
