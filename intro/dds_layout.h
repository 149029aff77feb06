#pragma once
// The DDS file and DXT1 block layouts, written down once: read by dds.cpp
// (the program's reader and decoder), written by dds_write.cpp and the
// content generators' DXT1 encoder (generators/artkit), checked by the content
// tests. Integers are little-endian.
#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"

namespace dds_layout {

// File layout: the signature, a 124-byte header, then the levels.
constexpr char kSignature[] = "DDS ";
constexpr size_t kSignatureBytes = 4;
constexpr size_t kHeaderBytes = 124;
constexpr size_t kDataOffset = kSignatureBytes + kHeaderBytes;
// Offsets from the start of the file.
constexpr size_t kHeaderSizeAt = 4;
constexpr size_t kFlagsAt = 8;
constexpr size_t kHeightAt = 12;
constexpr size_t kWidthAt = 16;
constexpr size_t kLinearSizeAt = 20;
constexpr size_t kMipCountAt = 28;
constexpr size_t kPixelFormatSizeAt = 76;
constexpr size_t kPixelFormatFlagsAt = 80;
constexpr size_t kFourCcAt = 84;
constexpr size_t kCapsAt = 108;
constexpr size_t kCaps2At = 112;

constexpr uint32_t kPixelFormatBytes = 32;
constexpr uint32_t kHasFourCc = 0x4;
constexpr uint32_t kVolumeCaps = 0x200000;
constexpr uint32_t kHeaderCapsHeightWidthPixelFormat = 0x1 | 0x2 | 0x4 | 0x1000;
constexpr uint32_t kMipCountFlag = 0x20000;
constexpr uint32_t kHasAlpha = 0x1;
constexpr uint32_t kLinearSizeFlag = 0x80000;
constexpr uint32_t kTextureCaps = 0x1000;
constexpr uint32_t kComplexCaps = 0x8;     // more than one surface (mipmaps, cube faces)
constexpr uint32_t kMipMapCaps = 0x400000;

// A DXT1 block: 4 x 4 texels in 8 bytes, two RGB565 end points then sixteen
// 2-bit indexes, row by row, the first texel in the lowest bits. With
// colour 0 above colour 1 the indexes pick among four colours; otherwise
// among three, and index 3 is transparent black. DXT3 and DXT5 put 8 bytes
// of alpha before such a colour block.
constexpr size_t kColour0At = 0;
constexpr size_t kColour1At = 2;
constexpr size_t kIndexesAt = 4;
constexpr int kTransparentIndex = 3;

// The four characters of a code such as "DXT1" as the file stores them.
inline uint32_t FourCc(const char* code) {
  return le::Read32(reinterpret_cast<const uint8_t*>(code));
}

}  // namespace dds_layout
