#pragma once
// Test helpers: bâton files built byte by byte, independently of the writer,
// and a private temporary folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "riddle/baton_file.h"
#include "riddle/key_stream.h"
#include "base/file_bytes.h"

namespace batontest {

// The plain payload of a bâton file (everything after the signature).
struct Payload {
  std::string bytes;
  Payload& U8(uint8_t value) {
    bytes += static_cast<char>(value);
    return *this;
  }
  Payload& U16(uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
  Payload& U32(uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  Payload& Text(const std::string& text) {
    U32(static_cast<uint32_t>(text.size()));
    bytes += text;
    return *this;
  }
  Payload& Time(const SYSTEMTIME& t) {
    return U16(t.wYear).U16(t.wMonth).U16(t.wDayOfWeek).U16(t.wDay).U16(t.wHour).U16(t.wMinute)
        .U16(t.wSecond).U16(t.wMilliseconds);
  }
  Payload& Then(const Payload& more) {
    bytes += more.bytes;
    return *this;
  }
  Payload& Record(const std::string& riddle, const std::string& answer, const SYSTEMTIME& t) {
    return U8(1).Text(riddle).Text("Q?").Text("Quarvel").Text(answer).Time(t);
  }
};

// "KZ313" and the payload scrambled with `key`: byte i of the payload is
// stored as plain - K[i mod 8], where K is the key followed by its zero byte.
inline std::string Scrambled(const Payload& plain, const std::string& key = batonKeyText) {
  const std::string k = key + '\0';
  std::string out = "KZ313";
  for (size_t i = 0; i < plain.bytes.size(); ++i) {
    out += static_cast<char>(static_cast<uint8_t>(plain.bytes[i]) -
                             static_cast<uint8_t>(k[i % k.size()]));
  }
  return out;
}

inline SYSTEMTIME MakeTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                           WORD milliseconds = 0, WORD dayOfWeek = 0) {
  SYSTEMTIME t = {};
  t.wYear = year;
  t.wMonth = month;
  t.wDayOfWeek = dayOfWeek;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  t.wMilliseconds = milliseconds;
  return t;
}

inline std::string ReadAll(const std::string& path) {
  std::string bytes;
  files::ReadFileBytes(path, &bytes);
  return bytes;
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  files::WriteFileBytes(path, bytes);
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
 public:
  TempFolder() {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned n = 0;; ++n) {
      path_ = base / ("voltamire-test-" + std::to_string(n) + "-" + std::to_string(rand()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Names of the files in the folder, sorted, separated by '|'.
  std::string Listing() const {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      sorted.push_back(entry.path().filename().string());
    }
    std::sort(sorted.begin(), sorted.end());
    for (const auto& name : sorted) names += (names.empty() ? "" : "|") + name;
    return names;
  }

 private:
  std::filesystem::path path_;
};

// Reads `bytes` as a bâton file through a real file stream.
inline int ReadBytes(const std::string& bytes, BatonFile* file) {
  TempFolder folder;
  WriteAll(folder / "in", bytes);
  FILE* in = fopen((folder / "in").c_str(), "rb");
  const int code = ReadBatonFile(in, file);
  fclose(in);
  return code;
}

// The bytes that WriteBatonFile produces for `file`.
inline std::string WrittenBytes(const BatonFile& file) {
  TempFolder folder;
  FILE* out = fopen((folder / "out").c_str(), "wb");
  const bool written = WriteBatonFile(out, file);
  fclose(out);
  return written ? ReadAll(folder / "out") : std::string("<write failed>");
}

}  // namespace batontest
