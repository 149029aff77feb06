#include "riddle/save_file.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Writes, flushes to the disk and closes; true if all of it worked.
bool WriteAndClose(FILE* out, const BatonFile& file) {
  bool written = WriteBatonFile(out, file) && fflush(out) == 0;
#ifdef _WIN32
  written = written && _commit(_fileno(out)) == 0;
#else
  written = written && fsync(fileno(out)) == 0;
#endif
  return fclose(out) == 0 && written;
}

#ifdef _WIN32

std::string FolderOf(const char* path) {
  const std::string whole(path);
  const size_t slash = whole.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return whole.substr(0, 1);
  return whole.substr(0, slash);
}
#endif

}  // namespace

#ifdef _WIN32

bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode) {
  // Windows refuses to replace a read-only file; Wine run as root would not.
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  char temporary[MAX_PATH];
  if (!GetTempFileNameA(FolderOf(path).c_str(), "btn", 0, temporary)) return false;
  FILE* out = fopen(temporary, "wb");
  const DWORD move =
      MOVEFILE_WRITE_THROUGH | (mode == SaveMode::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (out && WriteAndClose(out, file) && MoveFileExA(temporary, path, move)) return true;
  DeleteFileA(temporary);
  return false;
}

#else

bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode) {
  std::string temporary = std::string(path) + ".XXXXXX";
  const int descriptor = mkstemp(&temporary[0]);
  if (descriptor < 0) return false;
  FILE* out = fdopen(descriptor, "wb");
  if (!out) close(descriptor);
  bool saved = out && WriteAndClose(out, file);
  if (saved && mode == SaveMode::kReplace) saved = rename(temporary.c_str(), path) == 0;
  // link() refuses an existing target, where rename() would replace it.
  if (saved && mode == SaveMode::kCreate) saved = link(temporary.c_str(), path) == 0;
  if (!saved || mode == SaveMode::kCreate) unlink(temporary.c_str());
  return saved;
}

#endif
