#pragma once

#include <string>

// Whether a new regular file may be put in place of an output's name: the
// one check every writer of a file goes through before it writes anything.

// What a name that is not a file of its own gets.
enum class SpecialNames {
  // A pipe, device or socket at the name is replaced by the new file without
  // being opened: the names the tools make up themselves.
  Replaced,
  // Refused, as is any name in /dev or /proc or a link leading there: names
  // given on the command line, where /dev/null or /dev/stdout would be taken
  // away from the whole system (as root).
  Refused,
};

// The first thing found that stands in the way, in this order: the system
// folder, the special file, then what the creation or the replace would end
// in. All empty when nothing does.
struct ReplaceCheck {
  std::string systemFolder;  // "/dev" or "/proc" (SpecialNames::Refused)
  bool throughLink = false;  // the name leads there by a link
  bool special = false;      // a device, pipe or socket there or behind a link (Refused)
  // The errno the creation or the replace would end in: EISDIR (a folder
  // there), ENAMETOOLONG (longer than the folder allows), EPERM (another
  // user's file in a sticky folder, an immutable or append-only file), EBUSY
  // (a mount point). 0: none.
  int error = 0;

  bool replaceable() const { return systemFolder.empty() && !special && error == 0; }
};

ReplaceCheck check_replace(const std::string& path, SpecialNames specialNames);

// The folder part of `path` with its last separator, "" for a bare name.
std::string folder_of(const std::string& path);
