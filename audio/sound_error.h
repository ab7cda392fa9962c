#pragma once

#include <stdexcept>

// A reason the sound cannot be prepared (or its samples read back), as one
// line of plain English.
class SoundError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
