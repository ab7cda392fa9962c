#pragma once

#include <cstddef>

// Where a TextWriter's bytes go: a file that replaces its name when finished,
// a stream such as a pipe, or the Windows console. The writer buffers and
// encodes; a sink only delivers.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Delivers up to n bytes and returns how many it took: all of them, unless
  // it holds back the start of a character whose rest has not arrived. -1 on
  // failure.
  virtual long long put(const char* bytes, std::size_t n) = 0;
  // Pushes what the sink itself holds on; false on failure.
  virtual bool flush() = 0;
  // The output is complete (a file is put in place of its name). True when
  // every byte arrived.
  virtual bool finish() { return flush(); }
  // The output is given up (a file leaves its name as it was).
  virtual void abandon() {}
  // Every byte is in: what the sink holds open (a file's descriptor) is
  // released until finish() or abandon(), so that a run may keep any number
  // of outputs waiting. False on failure.
  virtual bool set_aside() { return flush(); }
};
