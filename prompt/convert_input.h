#pragma once

#include <cstdint>

#include "cheader/sample_stream.h"
#include "prompt/input_file.h"
#include "prompt/typed_path.h"
#include "textout/text_writer.h"

// What the two tools' conversions differ in. wavtoh uses kPlainVariant;
// adpcmlab adds the size constant and the sample plot script and drops the
// array's last comma.
struct ConversionVariant {
  HeaderLayout header;
  bool samplePlotScript;  // m<name>.m plots the samples
};
inline constexpr ConversionVariant kPlainVariant{{false, true}, false};
inline constexpr ConversionVariant kLabVariant{{true, false}, true};

enum class ConvertOutcome {
  Converted,     // the header file holds the whole array
  NotWav,        // refused by the header walk
  Stereo,        // reported in the comment block, no array written
  NoName,        // standard input ended before a name arrived
  NoInput,       // <name>.wav could not be opened
  CannotCreate,  // an output file could not be created
  ReadFailed,    // the input failed while its samples were read
};

// The files a conversion writes into; plotScript only for a variant with
// samplePlotScript.
struct ConversionOutputs {
  TextWriter& header;
  TextWriter* plotScript;
};

struct InputConversion {
  ConvertOutcome outcome;  // Converted, NotWav, Stereo or ReadFailed
  std::uint32_t dataSize;  // sample bytes converted (0 after NotWav)
};

// The heart of a conversion, from an open input to open outputs: walks the
// headers (reporting on `console`) and writes the header file and, for the
// lab, the sample plot script; `keep`, when given, gets a copy of every
// sample. Prints the data chunk's shortfall, not the closing message.
InputConversion convert_input(InputFile& input, const ConversionNames& names,
                              const ConversionVariant& variant, ConversionOutputs outputs,
                              TextWriter& console, SampleSink* keep = nullptr);
