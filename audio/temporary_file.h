#pragma once

#include <cstdio>

// Opens a temporary file that has no name in any folder, for reading and
// writing, in $TMPDIR (or /tmp): nothing of it is left behind, however the
// process ends. Throws SoundError with the system's reason when it cannot.
std::FILE* open_unnamed_temporary_file();
