#pragma once
// The TGA layout, written down once: read by the program (picture.cpp checks
// a file covers its pixels before stb_image decodes it), written by
// tga_write.cpp (library tga_write, for the content generators; never linked
// into the program), checked by the content tests.
//
// An 18-byte header, an image id of kIdLengthAt bytes, the colour map (when
// kColourMapTypeAt is 1), then the pixels: raw, or in run-length packets
// whose first byte holds kPacketRun and (pixels - 1) in kPacketCountMask,
// followed by one pixel repeated (a run) or that many pixels (literal).
// Integers are little-endian.

#include <cstddef>
#include <cstdint>

namespace tga_layout {

constexpr size_t kIdLengthAt = 0;
constexpr size_t kColourMapTypeAt = 1;  // 1: a colour map follows the id
constexpr size_t kImageTypeAt = 2;
constexpr size_t kColourMapStartAt = 3;   // u16, first entry
constexpr size_t kColourMapLengthAt = 5;  // u16, entries
constexpr size_t kColourMapBitsAt = 7;    // per entry
constexpr size_t kXOriginAt = 8;          // u16
constexpr size_t kYOriginAt = 10;         // u16
constexpr size_t kWidthAt = 12;           // u16
constexpr size_t kHeightAt = 14;          // u16
constexpr size_t kPixelBitsAt = 16;
constexpr size_t kDescriptorAt = 17;
constexpr size_t kHeaderBytes = 18;

constexpr uint8_t kHasColourMap = 1;
// Image types; the run-length coded ones are the plain ones plus 8.
constexpr uint8_t kColourMapped = 1, kTrueColour = 2, kGrey = 3;
constexpr uint8_t kRunLengthColourMapped = 9, kRunLengthTrueColour = 10, kRunLengthGrey = 11;
constexpr uint8_t kFirstRunLengthType = kRunLengthColourMapped;
// Descriptor bit: rows are stored top first (else bottom first).
constexpr uint8_t kTopLeftOrigin = 0x20;

constexpr uint8_t kPacketRun = 0x80;
constexpr uint8_t kPacketCountMask = 0x7F;
constexpr int kMaxPacketPixels = kPacketCountMask + 1;

}  // namespace tga_layout
