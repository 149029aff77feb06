#pragma once
// Writing a bâton file so that a failure never destroys what was there.
#include "riddle/baton_file.h"

enum class SaveMode {
  kCreate,   // only if nothing exists at the path yet
  kReplace,  // take the place of the file at the path in one step
};

// Writes `file` whole to a temporary file in the folder of `path`, flushes it
// to the disk, closes it, then moves it to `path`. True only if every step
// succeeded; otherwise the path holds what it held before and the temporary
// file is removed.
bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode);
