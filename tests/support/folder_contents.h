#pragma once

// What a run left in its folder, read back for comparison.

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace testing_support {

// Name and bytes of each regular file.
using Files = std::map<std::string, std::string>;

// Every regular file in `dir` but the one named `except` (the run's input).
Files files_in(const std::filesystem::path& dir, const std::string& except = "");

// The name of everything in `dir`: files, folders, links, and any temporary
// a run left behind.
std::set<std::string> names_in(const std::filesystem::path& dir);

// The names of `files`.
std::set<std::string> names_of(const Files& files);

}  // namespace testing_support
