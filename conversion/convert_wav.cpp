#include "conversion/convert_wav.h"

#include <optional>
#include <string>

#include "conversion/input_file.h"
#include "conversion/names.h"
#include "textout/texts.h"

namespace {

// The outputs of one conversion, created in order: the plot script only once
// the header file could be, so a failure leaves neither behind.
struct OpenOutputs {
  TextWriter header;
  std::optional<TextWriter> plotScript;

  OpenOutputs(const ConversionNames& names, const ConversionVariant& variant)
      : header(names.header) {
    if (header.is_open() && variant.samplePlotScript) plotScript.emplace(names.plotScript);
  }
  bool created() const { return header.is_open() && (!plotScript || plotScript->is_open()); }
  ConversionOutputs view() { return {header, plotScript ? &*plotScript : nullptr}; }
};

// A name with a NUL byte cannot name a file (opening it would open another),
// and a word too long names none.
bool names_a_file(const TypedPath& typed) {
  return typed.kind == TypedPath::Kind::Word && typed.word.find('\0') == std::string::npos;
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
  InputFile input(names_a_file(typed) ? names.input : std::string());
  if (!input.is_open()) {
    console.text(texts::kNoSuchFile);
    return {ConvertOutcome::NoInput, 0, true};
  }
  OpenOutputs outputs(names, variant);
  if (!outputs.created()) {
    console.text(texts::kCreateFailed);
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
