/*
 * Reads and writes whole files through stdio, with one template serving both byte containers.
 */
#include "base/file_bytes.h"

#include <cstdio>

namespace files {
namespace {

template <typename Bytes>
bool Read(const std::string& path, Bytes* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Cleared only once the file has opened, so a failed open leaves `out` as it was.
  out->clear();
  char buffer[65536];
  size_t n;
  // Reads in 64 KiB chunks until fread returns 0, either at the end or on an error that ferror
  // then reports.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out->insert(out->end(), buffer, buffer + n);
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool Write(const std::string& path, const void* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  // fclose is checked too, since buffered bytes are flushed there and that can fail.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) { return Read(path, out); }
bool ReadFileBytes(const std::string& path, std::string* out) { return Read(path, out); }

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return Write(path, bytes.data(), bytes.size());
}
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  return Write(path, bytes.data(), bytes.size());
}

}  // namespace files
