/*
 * Reads and writes whole files in binary mode, so bytes pass unchanged.
 */
#include "tests/support/file_bytes.h"

#include <cstdio>

namespace support {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // out is cleared only after the file opens, so a missing file leaves the caller's vector as it
  // was.
  out->clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    out->insert(out->end(), buffer, buffer + n);
  }
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose must also succeed, since buffered bytes may only reach the file then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace support
