#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// File names inside the tools are bytes as the command line gave them: UTF-8
// on Windows too, where the arguments arrive in UTF-16 and are converted once
// (apps/common). Every call there that names a file is a wide ("W") one, its
// name made by wide_path(): the narrow calls read names in the ANSI code page,
// which cannot spell most of them.

#ifdef _WIN32
// The UTF-16 of a UTF-8 name, for the wide calls.
std::wstring wide_path(std::string_view utf8);
// The UTF-8 of what the system gives in UTF-16: an argument, a folder.
std::string utf8_from_wide(std::wstring_view wide);
#endif

// A name as std::filesystem takes it, and back. On Windows a narrow string
// would be read in the ANSI code page: both go through UTF-16 there.
std::filesystem::path filesystem_path(const std::string& name);
std::string name_of(const std::filesystem::path& path);

// A path typed at the prompt, as the name the file calls take. The prompt's
// bytes are the console's, in the system's code page: on Windows they are
// read in the ANSI code page, as the narrow calls read them; elsewhere they
// are the name as they are.
std::string name_from_typed(const std::string& typed);
