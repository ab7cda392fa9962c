#pragma once

#include <cstdio>

#include "textout/byte_sink.h"

// A stream the caller opened and owns, such as standard output or a pipe.
class StreamSink : public ByteSink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  long long put(const char* bytes, std::size_t n) override {
    if (std::fwrite(bytes, 1, n, stream_) != n) return -1;
    return static_cast<long long>(n);
  }
  bool flush() override { return std::fflush(stream_) == 0; }

 private:
  std::FILE* stream_;
};
