// wavtoh: converts a sound into the C header wav_<name>.h. With no
// arguments it asks for a WAV file at the prompt; with files on the command
// line it decodes, resamples and dithers them first.
#include <cstdio>
#include <utility>

#include "apps/common/standard_options.h"
#include "cli/batch.h"
#include "cli/command_line.h"
#include "prompt/convert_wav.h"
#include "textout/console.h"
#include "textout/diagnostics.h"

#ifdef __EMSCRIPTEN__
#include <sys/stat.h>
#endif

namespace {

// Printed by handle_standard_options for --help, through the same console writer as the rest of
// the output.
constexpr std::string_view kUsage =
    "Usage: wavtoh\n"
    "       wavtoh [options] FILE...\n"
    "       wavtoh --bank HEADER [options] FILE...\n"
    "\n"
    "Converts a sound into C source for a microcontroller's program memory.\n"
    "\n"
    "Without arguments: at the prompt, type the path of an 8-bit mono WAV file\n"
    "without .wav, such as sounds/door. For sounds/door.wav it writes wav_door.h\n"
    "into the current folder, holding the samples as 'flash unsigned char\n"
    "wav_door[]' behind a comment block in Chinese (GBK).\n"
    "\n"
    "With files: each FILE (WAV of any kind, AIFF, FLAC, Ogg, Opus, MP3; - reads\n"
    "standard input) is mixed to mono, resampled, faded in and out, dithered to\n"
    "8-bit unsigned samples and written as wav_<name>.h into the current folder,\n"
    "with its rate and length as constants. A file that fails is named on\n"
    "standard error and the others still convert.\n"
    "  --rate HZ         output rate (default 8000)\n"
    "  --gain DB         gain in dB (default 0)\n"
    "  --normalize       loudest sample to full scale, at most 40 dB louder\n"
    "                    (instead of --gain)\n"
    "  --fade MS         fade from and to silence at each end (default 5; 0: none)\n"
    "  --dither KIND     tpdf (default) or none\n"
    "  --style STYLE     flash (default): 'flash unsigned char';\n"
    "                    avr-gcc: 'const unsigned char ... PROGMEM';\n"
    "                    c: 'const unsigned char' (ESP32, RP2040, a host)\n"
    "  --text CODE       the comment block in gbk (default) or utf-8\n"
    "  --name NAME       the array's name (one FILE); the file is NAME.h\n"
    "  -o, --output PATH the header file (one FILE) or a folder for them\n"
    "  --codec CODEC     raw (default): a byte a sample; adpcm: 4-bit codes,\n"
    "                    half the flash, decoded on the chip\n"
    "  --fit SIZE        choose the rate and codec that sound best in SIZE bytes\n"
    "                    (30000, 30K, 32KiB, 0x7800) and print the candidates;\n"
    "                    --rate or --codec given: only that one is tried\n"
    "  --preview PATH    also write what the chip will play as an 8-bit WAV file\n"
    "                    (one FILE), or into a folder as wav_<name>.wav\n"
    "  -q, --quiet       no line per converted file\n"
    "  --bank HEADER     every FILE into the one header HEADER, with an enum of\n"
    "                    ids (<BANK>_<NAME>) and a table of where each sound is,\n"
    "                    its length, rate and codec; BANK is --name or HEADER's\n"
    "                    name, in capitals. --rate, --codec, --gain and --fade\n"
    "                    given before a FILE hold for it and the files after it.\n"
    "                    --preview names a folder: <bank>_<name>.wav each\n"
    "\n"
    "With --style avr-gcc, data of more than 32767 bytes is written in pieces\n"
    "read with pgm_read_byte_far, through a function the header defines\n"
    "(wav_<name>_byte(i); in a bank, <BANK>_BYTE(offset)).\n"
    "\n"
    "Existing files are replaced, each only once the new one is whole.\n"
    "\n"
    "Exit status: 0 when every file was converted and written; 1 when no name\n"
    "arrived, an input could not be opened, read or decoded, an output could not\n"
    "be created or written, or the input was not a WAV file or was stereo (at\n"
    "the prompt); 2 for options it does not understand or cannot use together.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

// Prompt mode: convert_wav reads the typed name from standard input and writes its report to the
// console.
int convert_at_the_prompt(TextWriter& console) {
  const ConvertResult result = convert_wav(console, stdin, kPlainVariant);
  // A console that could not take the report fails the run too.
  const bool consoleWritten = console.flush();
  // Both are needed: a sound that converted but whose header could not be written still returns 1.
  const bool succeeded = result.outcome == ConvertOutcome::Converted && result.filesWritten;
  return succeeded && consoleWritten ? 0 : 1;
}

// Without a usable command line nothing is converted: the reason goes on one line after the tool
// name, with status 2.
int convert_command_line(int argc, char** argv, TextWriter& console) {
  const Result<CommandLine> line = parse_command_line(argc, argv);
  if (!line) {
    report_reason("wavtoh", line.reason());
    return 2;
  }
  return run_batch(*line, console);
}

// The console writer is set up before the standard options, so --help and --version text takes the
// same encoding as every other line.
int run(int argc, char** argv) {
  // Names typed at the prompt are the console's bytes; the command line's are UTF-8.
  ConsoleOutput output = prepare_console_output(argc > 1 ? NameBytes::Utf8 : NameBytes::Typed);
  TextWriter console(std::move(output.sink), "stdout", output.encoding);
  // Only argv[1] is looked at, so --help elsewhere on the line reaches parse_command_line like any
  // other argument.
  if (const auto status = handle_standard_options(argc, argv, "wavtoh", kUsage, console)) {
    return *status;
  }
  // Any argument at all selects the batch path; without one, the name comes from the prompt.
  if (argc > 1) return convert_command_line(argc, argv, console);
  return convert_at_the_prompt(console);
}

}  // namespace

#ifdef _WIN32
// Windows hands the arguments over in UTF-16, and this run_guarded overload gives run them as
// UTF-8.
int wmain(int argc, wchar_t** argv) { return run_guarded("wavtoh", run, argc, argv); }
#elif defined(__EMSCRIPTEN__)
int main(int argc, char** argv) {
  // The web build's runtime starts with a umask of 0777, which would make
  // every file written unreadable: files as a shell's usual umask makes them.
  umask(022);
  return run_guarded("wavtoh", run, argc, argv);
}
#else
// Elsewhere the arguments arrive as bytes and go to run unchanged, still guarded against running
// out of memory.
int main(int argc, char** argv) { return run_guarded("wavtoh", run, argc, argv); }
#endif
