#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "textout/byte_sink.h"

// An output file that replaces its name whole or not at all. It is written as
// a new temporary file in the same folder and renamed over the name only when
// committed, so a failed or interrupted run leaves the earlier file (or no
// file) in its place, never a half-written one. The name is always replaced
// by a regular file of its own: a link there is replaced, never followed, and
// a pipe there is never opened. The new file keeps the permission bits of the
// regular file it replaces (else 0666 less the umask).
struct PendingFile {
  std::FILE* stream;  // nullptr once set aside
  std::string path;  // the name it will replace
  std::string temp;  // the temporary written meanwhile
  std::size_t slot;  // its place in the list of temporaries removed on a signal
};

// Creates the temporary for `path`; nothing, with errno telling why, when it
// cannot be created (the folder is not writable, a folder stands at `path`)
// or `path` could not be replaced by it when finished (see
// fileio/replace_check.h).
std::optional<PendingFile> create_pending_file(const std::string& path);
// Closes the temporary, which stays pending under its name; a run keeps any
// number of them so, each without a descriptor. False when a write failed.
bool set_aside_pending_file(PendingFile& file);
// Closes the temporary (if it is still open) and renames it over the path.
// False, with the temporary removed, when any of it failed.
bool commit_pending_file(PendingFile& file);
// Closes and removes the temporary: the path keeps what it held.
void discard_pending_file(PendingFile& file);

// The same as a sink for a TextWriter: finish() commits, abandon() discards,
// and a sink dropped before either discards. Nothing, with errno telling
// why, when the temporary cannot be created.
std::unique_ptr<ByteSink> create_output_file(const std::string& path);
