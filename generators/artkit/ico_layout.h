#pragma once
// The .ico layout, written down once, for the files the icon generator
// writes (generators/artkit's EncodeIco), its reader (DecodeIco, for the contact
// sheet) and the content tests. The program itself never parses them:
// Windows loads the icons from its resources.
//
// A 6-byte directory header, one 16-byte entry per image, then each image: a
// 40-byte bitmap header, 32-bit BGRA rows bottom first, then a 1-bit AND mask
// (rows bottom first, each padded to 4 bytes; a set bit is transparent).
// Integers are little-endian.

#include <cstddef>
#include <cstdint>

namespace ico_layout {

// Directory header.
constexpr size_t kReservedAt = 0;  // u16, 0
constexpr size_t kTypeAt = 2;      // u16
constexpr size_t kCountAt = 4;     // u16, images
constexpr size_t kDirectoryBytes = 6;
constexpr uint16_t kTypeIcon = 1;

// Directory entry i, from kDirectoryBytes + i * kEntryBytes.
constexpr size_t kEntryBytes = 16;
constexpr size_t kEntryWidthAt = 0;   // u8, 0 = 256
constexpr size_t kEntryHeightAt = 1;  // u8, 0 = 256
constexpr size_t kEntryColoursAt = 2;
constexpr size_t kEntryPlanesAt = 4;    // u16
constexpr size_t kEntryBitsAt = 6;      // u16, per pixel
constexpr size_t kEntrySizeAt = 8;      // u32, bytes of the image
constexpr size_t kEntryOffsetAt = 12;   // u32, of the image from the file's start

// Bitmap header at the start of each image.
constexpr size_t kInfoSizeAt = 0;  // u32, kInfoBytes
constexpr size_t kInfoWidthAt = 4;
constexpr size_t kInfoHeightAt = 8;  // twice the image's: colour rows, then mask rows
constexpr size_t kInfoPlanesAt = 12;
constexpr size_t kInfoBitsAt = 14;
constexpr size_t kInfoCompressionAt = 16;  // 0: uncompressed
constexpr size_t kInfoImageSizeAt = 20;
constexpr uint32_t kInfoBytes = 40;

constexpr uint16_t kBitsPerPixel = 32;
constexpr size_t kPixelBytes = 4;  // B, G, R, A

// Bytes of one mask row of a `width`-pixel image.
constexpr size_t MaskStride(int width) { return size_t((width + 31) / 32) * 4; }

// Bytes of one image: its bitmap header, its colour rows and its mask.
constexpr size_t ImageBytes(int width, int height) {
  return kInfoBytes + size_t(width) * size_t(height) * kPixelBytes + MaskStride(width) * size_t(height);
}

}  // namespace ico_layout
