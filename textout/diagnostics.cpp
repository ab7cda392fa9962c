#include "textout/diagnostics.h"

#include <cstring>
#include <string>

#include "textout/console.h"

void report_reason(std::string_view subject, std::string_view reason) {
  std::string line(subject);
  line += ": ";
  line += reason;
  line += '\n';
  // Unbuffered, and a failure here has nowhere left to be reported.
  write_standard_error(line);
}

void report_system_reason(std::string_view subject, int error) {
  report_reason(subject, system_reason(error));
}

const char* system_reason(int error) {
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe): the tools run one thread
}
