#pragma once

#include <cstdio>

// Opens a temporary file for reading and writing that nothing is left of,
// however the process ends: on Linux one with no name in any folder, in
// $TMPDIR (or /tmp); on Windows one in the temporary folder that the system
// deletes when it is closed. Throws SoundError with the system's reason when
// it cannot.
std::FILE* open_unnamed_temporary_file();
