#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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
