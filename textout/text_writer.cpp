/*
 * Collects text into a heap buffer, turning each line feed into CR LF and optionally re-encoding
 * UTF-8 to GBK, then hands the bytes to a ByteSink. The buffer starts small and grows once to
 * kBufferSize; after that, running out of room flushes it. The first failed delivery or sink flush
 * sets failed_, and from then on buffered bytes are dropped. close() either finishes or abandons
 * the sink depending on that flag and then releases it.
 */
#include "textout/text_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "textout/gbk.h"
#include "textout/output_file.h"
#include "textout/stream_sink.h"
#include "textout/texts.h"

TextWriter::TextWriter(std::unique_ptr<ByteSink> sink, std::string name, Encoding encoding)
    : sink_(std::move(sink)),
      name_(std::move(name)),
      encoding_(encoding),
      buffer_(new char[kInitialBufferSize]) {}

TextWriter::TextWriter(std::FILE* stream, std::string name, Encoding encoding)
    : TextWriter(std::make_unique<StreamSink>(stream), std::move(name), encoding) {}

TextWriter::TextWriter(std::string path, Encoding encoding)
    : TextWriter(std::unique_ptr<ByteSink>(), std::move(path), encoding) {
  // The delegated constructor moved `path` into name_, so name_ is the path here.
  sink_ = create_output_file(name_);
  // Keeps the creation failure for open_error(); the writer stays closed.
  if (sink_ == nullptr) openError_ = errno;
}

TextWriter::TextWriter(const std::string& path, std::string name, Encoding encoding)
    : TextWriter(std::unique_ptr<ByteSink>(), std::move(name), encoding) {
  sink_ = create_output_file(path);
  if (sink_ == nullptr) openError_ = errno;
}

// What is buffered still goes out (to a stream such as standard output it
// matters), but a file not closed by then is given up.
TextWriter::~TextWriter() {
  // A closed or discarded writer has no sink, so there is nothing left to do.
  if (sink_ == nullptr) return;
  flush();
  discard();
}

void TextWriter::text(std::string_view utf8) {
  if (encoding_ == Encoding::Utf8) {
    append_crlf(utf8);
  } else {
    append_crlf(utf8_to_gbk(utf8));
  }
}

void TextWriter::print(std::string_view fmt, std::initializer_list<FormatArg> args) {
  if (encoding_ == Encoding::Utf8) {
    append_crlf(format_text(fmt, args));
  } else {
    // GBK trail bytes are never '%', so directives survive the re-encoding.
    append_crlf(format_text(utf8_to_gbk(fmt), args));
  }
}

void TextWriter::append_crlf(std::string_view bytes) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      // For "a\nb" this writes "a" and then "\r\n", and the tail "b" is written after the loop.
      raw(bytes.substr(start, i - start));
      raw("\r\n");
      start = i + 1;
    }
  }
  raw(bytes.substr(start));
}

void TextWriter::raw(std::string_view bytes) {
  while (!bytes.empty()) {
    // Chunks are at most kInitialBufferSize, well under the kBufferSize limit that space() allows.
    const std::size_t n = std::min(bytes.size(), kInitialBufferSize);
    std::memcpy(space(n), bytes.data(), n);
    advance(n);
    bytes.remove_prefix(n);
  }
}

char* TextWriter::space(std::size_t n) {
  if (capacity_ - used_ >= n) return buffer_.get() + used_;
  // The first overflow copies the used bytes into a 1 MiB buffer; after that, a full buffer is
  // flushed instead of grown.
  if (capacity_ < kBufferSize) {
    std::unique_ptr<char[]> larger(new char[kBufferSize]);
    std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = kBufferSize;
  } else {
    flush();
  }
  return buffer_.get() + used_;
}

bool TextWriter::flush() {
  if (sink_ != nullptr && !failed_ && used_ > 0 && !deliver()) failed_ = true;
  // Once failed, flush keeps returning false and never calls the sink's flush.
  if (failed_) used_ = 0;  // the bytes are dropped: the run reports it at close
  if (sink_ != nullptr && !failed_ && !sink_->flush()) failed_ = true;
  return !failed_;
}

bool TextWriter::deliver() {
  const long long taken = sink_->put(buffer_.get(), used_);
  if (taken < 0) return false;
  // A sink may hold back the start of a character: it goes with the next.
  used_ -= static_cast<std::size_t>(taken);
  delivered_ += static_cast<std::uint64_t>(taken);
  // With used_ 10 and taken 8, the 2 held-back bytes move to the front.
  std::memmove(buffer_.get(), buffer_.get() + taken, used_);
  return true;
}

bool TextWriter::set_aside() {
  if (!flush()) return false;
  if (sink_ != nullptr && !sink_->set_aside()) failed_ = true;
  return !failed_;
}

bool TextWriter::close() {
  if (sink_ == nullptr) return false;
  bool ok = flush();
  if (!ok) {
    sink_->abandon();
  } else {
    ok = sink_->finish();
  }
  // Dropping the sink makes is_open() false, so the destructor skips it.
  sink_.reset();
  failed_ = !ok;
  return ok;
}

void TextWriter::discard() {
  if (sink_ == nullptr) return;
  sink_->abandon();
  sink_.reset();
  used_ = 0;
}

bool close_or_report(TextWriter& file, TextWriter& console) {
  if (file.close()) return true;
  console.print(texts::kWriteFailed, {std::string_view(file.name())});
  return false;
}
