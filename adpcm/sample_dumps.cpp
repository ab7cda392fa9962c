/*
 * Writes a byte span to a named file, either as a hex list or as a plot script whose values sit
 * between an opening and a closing part. Each writer reports a file it cannot create on the
 * console, with the system's reason, and returns false; otherwise it returns what close_or_report
 * gives.
 */
#include "adpcm/sample_dumps.h"

#include "textout/byte_runs.h"
#include "textout/diagnostics.h"
#include "textout/plot_script.h"
#include "textout/texts.h"

namespace {

void write_values(TextWriter& file, const ByteRunLayout& layout,
                  std::span<const std::uint8_t> bytes) {
  ByteRun run{file, layout, bytes.size()};
  write_byte_run(run, bytes.data(), bytes.size());
}

}  // namespace

bool write_hex_list(TextWriter& console, std::span<const std::uint8_t> bytes,
                    const std::string& fileName) {
  TextWriter file(fileName);
  if (!file.is_open()) {
    console.text(texts::kDumpCreateFailed);
    report_system_reason(fileName, file.open_error());
    return false;
  }
  write_values(file, kHexListEntries, bytes);
  return close_or_report(file, console);
}

bool write_plot_script(TextWriter& console, std::span<const std::uint8_t> bytes,
                       const std::string& fileName) {
  TextWriter file(fileName);
  if (!file.is_open()) {
    console.text(texts::kPlotCreateFailed);
    report_system_reason(fileName, file.open_error());
    return false;
  }
  // The opening takes the value count before any value is written.
  write_plot_open(file, static_cast<std::uint32_t>(bytes.size()));
  write_values(file, kPlotValues, bytes);
  write_plot_close(file);
  return close_or_report(file, console);
}
