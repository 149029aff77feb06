#pragma once
// Writing a bâton file so that a failure never destroys what was there, and a
// save cut short (the program killed) leaves nothing the next save keeps.
#include <string>

#include "riddle/baton_file.h"

enum class SaveMode {
  kCreate,   // only if nothing exists at the path yet
  kReplace,  // take the place of the file at the path in one step
};

// Ends the name of every temporary file a save writes.
extern const char kSaveTemporarySuffix[];

// The temporary file a save into `path` writes first: the target's own path
// with kSaveTemporarySuffix, so that a leftover is recognisably ours.
std::string SaveTemporaryPath(const std::string& path);

// True for a file that only an interrupted save of ours can have left: its
// name ends with kSaveTemporarySuffix and its first bytes (up to the
// signature's length) are the start of a bâton file, or nothing at all.
bool IsSaveLeftover(const std::string& name, const std::string& firstBytes);

// Removes the leftovers (IsSaveLeftover) of interrupted saves from the folder
// of `path`, then writes `file` whole to SaveTemporaryPath(path) (or, when
// that name is too long for the file system, to a short name of ours with
// kSaveTemporarySuffix in the same folder), flushes it
// to the disk, closes it and moves it to `path`. True only if every step
// succeeded; otherwise the path holds what it held before and the temporary
// file is removed. Paths longer than MAX_PATH are handled (the temporary one
// is longer than its target).
bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode);
