#include "riddle/save_file.h"

#include <algorithm>
#include <string>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const char kSaveTemporarySuffix[] = ".~voltamire";

std::string SaveTemporaryPath(const std::string& path) { return path + kSaveTemporarySuffix; }

bool IsSaveLeftover(const std::string& name, const std::string& firstBytes) {
  const size_t suffix = strlen(kSaveTemporarySuffix);
  if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSaveTemporarySuffix) != 0) {
    return false;
  }
  const size_t compared = std::min(firstBytes.size(), sizeof kBatonMagic);
  return memcmp(firstBytes.data(), kBatonMagic, compared) == 0;
}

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

std::wstring Widen(const std::string& text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (size <= 0) return L"";
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], size);
  wide.resize(static_cast<size_t>(size) - 1);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return "";
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], size, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(size) - 1);
  return narrow;
}

// The full path in the \\?\ form, which the wide file functions take at any
// length: a target near MAX_PATH has a temporary file beyond it. Empty if the
// path cannot be made full.
std::wstring FullLongPath(const char* path) {
  const std::wstring wide = Widen(path);
  if (wide.empty()) return L"";
  if (wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return L"";
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return L"";
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Up to the signature's length of the file's first bytes; false if it
// cannot be read (another save may be writing it).
bool ReadFirstBytes(const std::wstring& path, std::string* bytes) {
  HANDLE in = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  char buffer[sizeof kBatonMagic];
  DWORD got = 0;
  const bool read = ReadFile(in, buffer, sizeof buffer, &got, nullptr) != 0;
  CloseHandle(in);
  bytes->assign(buffer, got);
  return read;
}

void RemoveLeftovers(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = folder + L"\\" + found.cFileName;
    std::string firstBytes;
    if (IsSaveLeftover(Narrow(found.cFileName), "") && ReadFirstBytes(path, &firstBytes) &&
        IsSaveLeftover(Narrow(found.cFileName), firstBytes)) {
      DeleteFileW(path.c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A new file for writing, shared with no one: another save's clean-up cannot
// remove it while it is written.
FILE* CreateExclusively(const std::wstring& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* out = _fdopen(descriptor, "wb");
  if (!out) _close(descriptor);
  return out;
}

#else

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void RemoveLeftovers(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return;
  while (const dirent* entry = readdir(listing)) {
    if (!IsSaveLeftover(entry->d_name, "")) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) continue;
    struct stat status;
    char buffer[sizeof kBatonMagic];
    const ssize_t got = read(in, buffer, sizeof buffer);
    const bool regular = fstat(in, &status) == 0 && S_ISREG(status.st_mode);
    close(in);
    if (regular && got >= 0 && IsSaveLeftover(entry->d_name, std::string(buffer, got))) {
      unlink(path.c_str());
    }
  }
  closedir(listing);
}

#endif

}  // namespace

#ifdef _WIN32

bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode) {
  const std::wstring target = FullLongPath(path);
  if (target.empty()) return false;
  // Windows refuses to replace a read-only file; Wine run as root would not.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  const std::wstring folder = target.substr(0, target.find_last_of(L'\\'));
  RemoveLeftovers(folder);
  std::wstring temporary = target + Widen(kSaveTemporarySuffix);
  FILE* out = CreateExclusively(temporary);
  // A name near the file system's longest (255 bytes of UTF-8 on Linux, under
  // Wine) leaves no room for the suffix: a short temporary name of ours then.
  // Not when another save is writing the usual one.
  const DWORD error = out ? ERROR_SUCCESS : GetLastError();
  if (!out && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
    temporary = folder + L"\\~" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount()) + Widen(kSaveTemporarySuffix);
    out = CreateExclusively(temporary);
  }
  if (!out) return false;  // nothing created
  const DWORD move =
      MOVEFILE_WRITE_THROUGH | (mode == SaveMode::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (WriteAndClose(out, file) && MoveFileExW(temporary.c_str(), target.c_str(), move)) return true;
  DeleteFileW(temporary.c_str());
  return false;
}

#else

bool SaveBatonFile(const char* path, const BatonFile& file, SaveMode mode) {
  RemoveLeftovers(FolderOf(path));
  std::string temporary = SaveTemporaryPath(path);
  int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // A name near the longest one the file system takes leaves no room for the
  // suffix: a short temporary name of ours then.
  if (descriptor < 0 && errno == ENAMETOOLONG) {
    temporary = FolderOf(path) + "/~" + std::to_string(getpid()) + kSaveTemporarySuffix;
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (descriptor < 0) return false;  // nothing created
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
