#pragma once
// Bounds-checked little-endian view of a byte range. Reads outside the range
// yield 0, so a header shorter than its full layout reads as zero-filled;
// callers that need the bytes check Has() first.

#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"

namespace xm {

class ByteView {
 public:
  ByteView() = default;
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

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
    return le::Read16(bytes);
  }
  uint32_t U32(size_t offset) const {
    const uint8_t bytes[4] = {U8(offset), U8(offset + 1), U8(offset + 2), U8(offset + 3)};
    return le::Read32(bytes);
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

}  // namespace xm
