#pragma once

#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "fileio/regular_file.h"

// A reason the sound cannot be prepared (or its samples read back), as one
// line of plain English.
class SoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A pipe, socket or device named as a file (`wavtoh <(cat x.mp3)` names a
// pipe): its bytes are read as standard input instead.
inline constexpr const char* kNotRegularFile =
    "not a regular file (give - to read a pipe on standard input)";

// "what: " and the system's reason for `error`.
inline std::string system_failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
}

// Why a sound file could not be opened (fileio/regular_file.h).
inline std::string open_refusal_reason(OpenRefusal refusal, int error) {
  if (refusal == OpenRefusal::Folder) return "a folder, not a sound file";
  if (refusal == OpenRefusal::NotRegular) return kNotRegularFile;
  return system_failure("cannot open the file", error);
}

// The decoder could go no further in a damaged file or one cut short: the
// frames decoded so far stand, and the sound is converted up to there.
class DecoderStopped : public SoundError {
 public:
  // `line`, the whole reason when nothing could be decoded; `words`, the
  // decoder's own ("flac decoder lost sync").
  DecoderStopped(const std::string& line, std::string words)
      : SoundError(line), words_(std::move(words)) {}
  const std::string& words() const { return words_; }

 private:
  std::string words_;
};
