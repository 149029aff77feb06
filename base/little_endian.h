#pragma once
// Little-endian integers in byte buffers, the one place the program, its
// tools and tests read and write them (XM, DDS, TGA, ICO, bâton files).
// Read16/Read32 trust the caller to have checked the bytes are there;
// ByteView checks every read itself.
#include <cstddef>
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

// Bounds-checked view of a byte range. Reads outside the range yield 0, so a
// header shorter than its full layout reads as zero-filled; callers that need
// the bytes check Has() first.
class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
  explicit ByteView(const std::vector<uint8_t>& bytes) : ByteView(bytes.data(), bytes.size()) {}

  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

  // True when [offset, offset + count) lies inside the view (no overflow).
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  uint8_t U8(size_t offset) const { return offset < size_ ? data_[offset] : 0; }
  int8_t S8(size_t offset) const { return static_cast<int8_t>(U8(offset)); }
  uint16_t U16(size_t offset) const {
    const uint8_t bytes[2] = {U8(offset), U8(offset + 1)};
    return Read16(bytes);
  }
  uint32_t U32(size_t offset) const {
    const uint8_t bytes[4] = {U8(offset), U8(offset + 1), U8(offset + 2), U8(offset + 3)};
    return Read32(bytes);
  }

  // The part of this view from offset, at most count bytes long (clipped).
  ByteView Sub(uint64_t offset, uint64_t count) const {
    if (offset >= size_) return ByteView(nullptr, 0);
    uint64_t left = size_ - offset;
    return ByteView(data_ + offset, static_cast<size_t>(count < left ? count : left));
  }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace le
