#include "prompt/convert_wav.h"

#include <optional>
#include <string>

#include "fileio/file_names.h"
#include "prompt/input_file.h"
#include "prompt/typed_path.h"
#include "textout/diagnostics.h"
#include "textout/texts.h"

namespace {

// The outputs of one conversion, created in order: the plot script only once
// the header file could be, so a failure leaves neither behind.
struct OpenOutputs {
  TextWriter header;
  std::optional<TextWriter> plotScript;

  // Named in messages as typed, created as the system spells the names.
  OpenOutputs(const ConversionNames& names, const ConversionVariant& variant)
      : header(name_from_typed(names.header), names.header, Encoding::Gbk) {
    if (header.is_open() && variant.samplePlotScript) {
      plotScript.emplace(name_from_typed(names.plotScript), names.plotScript, Encoding::Gbk);
    }
  }
  bool created() const { return header.is_open() && (!plotScript || plotScript->is_open()); }
  // The one that could not be created.
  const TextWriter& failed() const { return header.is_open() ? *plotScript : header; }
  ConversionOutputs view() { return {header, plotScript ? &*plotScript : nullptr}; }
};

// Why the typed word names no file: a word too long names none, and one with
// a NUL byte cannot (opening it would open another). Empty when it may.
std::string_view why_no_file(const TypedPath& typed) {
  if (typed.kind == TypedPath::Kind::TooLong) return "the typed name is longer than 4096 bytes";
  if (typed.word.find('\0') != std::string::npos) return "the typed name holds a NUL byte";
  return {};
}

// Puts the outputs in place; a file that did not reach the disk whole is
// reported and keeps its earlier content.
bool close_outputs(OpenOutputs& outputs, TextWriter& console) {
  bool written = close_or_report(outputs.header, console);
  if (outputs.plotScript && !close_or_report(*outputs.plotScript, console)) written = false;
  return written;
}

void print_closing(ConvertOutcome outcome, TextWriter& console) {
  if (outcome == ConvertOutcome::NotWav) console.text(texts::kClosingNotWav);
  if (outcome == ConvertOutcome::Stereo) console.text(texts::kClosingStereo);
}

}  // namespace

ConvertResult convert_wav(TextWriter& console, std::FILE* nameInput,
                          const ConversionVariant& variant, SampleSink* keep) {
  console.text(texts::kPrompt);
  console.flush();
  const TypedPath typed = read_typed_path(nameInput);
  if (typed.kind == TypedPath::Kind::NoWord) {
    console.text(texts::kNoName);
    return {ConvertOutcome::NoName, 0, true};
  }
  const ConversionNames names = derive_names(typed.word);
  const std::string_view unusable = why_no_file(typed);
  InputFile input(unusable.empty() ? name_from_typed(names.input) : std::string());
  if (!input.is_open()) {
    console.text(texts::kNoSuchFile);
    report_reason(names.input, unusable.empty() ? input.why_not_open() : unusable);
    return {ConvertOutcome::NoInput, 0, true};
  }
  OpenOutputs outputs(names, variant);
  if (!outputs.created()) {
    console.text(texts::kCreateFailed);
    report_system_reason(outputs.failed().name(), outputs.failed().open_error());
    return {ConvertOutcome::CannotCreate, 0, true};
  }

  const InputConversion converted =
      convert_input(input, names, variant, outputs.view(), console, keep);
  if (converted.outcome == ConvertOutcome::ReadFailed) {
    // Half an array must not pass for the sound: the earlier files stay.
    outputs.header.discard();
    if (outputs.plotScript) outputs.plotScript->discard();
    console.print(texts::kReadFailed, {std::string_view(names.input)});
    return {converted.outcome, 0, true};
  }
  const bool written = close_outputs(outputs, console);
  print_closing(converted.outcome, console);
  return {converted.outcome, converted.dataSize, written};
}
