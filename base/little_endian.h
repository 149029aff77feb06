#pragma once
// Little-endian integers in byte buffers, the one place the program, its
// tools and tests read and write them (XM, DDS, TGA, bâton files). Callers
// check that the bytes are there; these only put them together.
#include <cstdint>
#include <vector>

namespace le {

inline uint16_t Read16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline uint32_t Read32(const uint8_t* at) {
  return static_cast<uint32_t>(Read16(at)) | static_cast<uint32_t>(Read16(at + 2)) << 16;
}

inline void Write16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void Write32(uint8_t* at, uint32_t value) {
  Write16(at, static_cast<uint16_t>(value));
  Write16(at + 2, static_cast<uint16_t>(value >> 16));
}

inline void Append16(std::vector<uint8_t>* bytes, uint16_t value) {
  bytes->push_back(static_cast<uint8_t>(value));
  bytes->push_back(static_cast<uint8_t>(value >> 8));
}

inline void Append32(std::vector<uint8_t>* bytes, uint32_t value) {
  Append16(bytes, static_cast<uint16_t>(value));
  Append16(bytes, static_cast<uint16_t>(value >> 16));
}

}  // namespace le
