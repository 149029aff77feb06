#pragma once
// Whole files as bytes, for tools, tests and benchmarks (never linked into
// the program, which reads its content from its resources).
#include <cstdint>
#include <string>
#include <vector>

namespace files {

// Replaces `out` with the bytes of the file at `path`; false if it cannot be
// opened or read to its end.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out);
bool ReadFileBytes(const std::string& path, std::string* out);

// Creates or replaces the file at `path`; false if any byte or the close failed.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace files
