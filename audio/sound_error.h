#pragma once

#include <stdexcept>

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
