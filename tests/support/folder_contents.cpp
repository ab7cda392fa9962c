/*
 * Reads back a folder for comparison: the regular files with their bytes keyed by name, every
 * entry's name, or the names of a read set.
 */
#include "tests/support/folder_contents.h"

#include "tests/support/test_support.h"

namespace testing_support {

namespace fs = std::filesystem;

Files files_in(const fs::path& dir, const std::string& except) {
  Files files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // is_regular_file follows symbolic links, so a link to a regular file is read as one.
    if (entry.is_regular_file() && name != except) files[name] = read_file(entry.path());
  }
  return files;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::set<std::string> names_of(const Files& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

}  // namespace testing_support
