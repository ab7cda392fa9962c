#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/result.h"

// The names C source is given: from a file's name to a C identifier, and the
// identifiers that would break a header.

// Bytes a C identifier may hold: ASCII letters, digits and '_'.
bool is_identifier_byte(char c);

// The last component of a UTF-8 path, as the command line has them: what
// follows its last '/' (on Windows, last_windows_component).
std::string_view last_component(std::string_view path);
// What follows the last '/' or '\' of a UTF-8 path, a drive prefix such as
// "C:" left out: the rule on Windows, on every system so that it is tested
// everywhere. No byte of a multi-byte UTF-8 character is '/' or '\'.
std::string_view last_windows_component(std::string_view path);
// The last component of a path typed at the prompt, in the console's code
// page: on Windows the ANSI code page, where the second byte of a double-byte
// character can be 0x5C ('\') and separates nothing. Elsewhere
// last_component.
std::string_view last_typed_component(std::string_view path);

// The command line's names for a sound file: its stem is its last component
// without the extension ("sounds/door.mp3" gives "door", standard input
// "stdin"); the header is wav_<stem>.h; the array is wav_<stem> with ASCII
// bytes a C identifier cannot hold as '_' and every other byte spelled in
// hex, so names in other scripts stay apart (门铃 is wav_e997a8e99383).
std::string sound_stem(std::string_view path);
std::string sound_array_name(std::string_view stem);
// The stem as sound_array_name spells it, without "wav_": what names made
// from a stem (a bank's ids, a bank's prefix) are built from.
std::string identifier_spelling(std::string_view stem);

// Whether `name`, a C identifier given as --name, may name an array and its
// constants; why not for a keyword of C or C++ (int, for, _Bool), a name that
// starts with _ (reserved to the compiler, and so would be its constants,
// _X_RATE), or a name the header's own declarations and includes take
// (main, flash, PROGMEM, uint8_t, pgm_read_byte, ...).
Result<void> check_array_name(std::string_view name);
