/*
 * Runs and reads outside programs for the integration tests. It checks for a tool with the shell's
 * command -v, runs a command through popen and keeps all its output, and wraps paths in single
 * quotes. It also reads bytes back from the lowercase "0x.." entries of a generated header's
 * array.
 */
#include "tests/integration/external_tools.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace external_tools {

bool available(const std::string& tool) {
  return std::system(("command -v '" + tool + "' > /dev/null 2>&1").c_str()) == 0;
}

std::string shell(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
  std::string out;
  std::array<char, 65536> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  // pclose gives the command's wait status, so any nonzero status throws and the output read so
  // far is dropped.
  const int status = pclose(pipe);
  if (status != 0) {
    throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
  }
  return out;
}

std::string quoted(const std::filesystem::path& path) {
  std::string text = "'";
  text += path.string();
  text += '\'';
  return text;
}

std::string hex_list_bytes(std::string_view list) {
  std::string bytes;
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  // The bound at + 3 < size keeps both digits of an entry inside the list, and each search resumes
  // past them. For example, "0x3f," yields 3 × 16 + 15 = 63.
  for (std::size_t at = list.find("0x"); at != std::string_view::npos && at + 3 < list.size();
       at = list.find("0x", at + 4)) {
    bytes.push_back(static_cast<char>(nibble(list[at + 2]) * 16 + nibble(list[at + 3])));
  }
  return bytes;
}

std::string array_bytes(const std::string& header) {
  const std::size_t head = header.find("[]={");
  if (head == std::string::npos) throw std::runtime_error("no array in header");
  // From the line after the array head: the comment block holds no entries.
  return hex_list_bytes(std::string_view(header).substr(header.find('\n', head)));
}

}  // namespace external_tools
