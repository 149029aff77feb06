/*
 * Builds a run-length coded, colour-mapped TGA in memory from 8-bit palette indexes: the 18-byte
 * header, then the palette as BGRA entries, then each row's packets in the storage order asked
 * for. Rows are coded one at a time, so no packet spans two rows.
 */
#include "intro/tga_write.h"

#include "base/little_endian.h"
#include "intro/tga_layout.h"

using namespace tga_layout;

std::vector<uint8_t> WriteTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                                        const std::vector<TgaColour>& palette, TgaRows order) {
  // Each palette entry is written as four bytes (B, G, R, A) and each pixel as one index byte.
  constexpr uint8_t kPaletteEntryBits = 32, kIndexBits = 8;
  std::vector<uint8_t> b(kHeaderBytes, 0);  // no image id, origin 0, 0
  b[kColourMapTypeAt] = kHasColourMap;
  b[kImageTypeAt] = kRunLengthColourMapped;
  // The palette size is cut to 16 bits; the colour map start stays 0 from the zero-filled header.
  le::Write16(&b[kColourMapLengthAt], static_cast<uint16_t>(palette.size()));
  b[kColourMapBitsAt] = kPaletteEntryBits;
  le::Write16(&b[kWidthAt], static_cast<uint16_t>(width));
  le::Write16(&b[kHeightAt], static_cast<uint16_t>(height));
  b[kPixelBitsAt] = kIndexBits;
  b[kDescriptorAt] = order == TgaRows::kTopFirst ? kTopLeftOrigin : 0;
  for (const TgaColour& c : palette) b.insert(b.end(), {c.b, c.g, c.r, c.a});
  for (int stored = 0; stored < height; ++stored) {
    // Maps the stored row to the row of `indexes`: with height 4 and bottom-first order, stored
    // row 0 is y 3.
    const int y = order == TgaRows::kTopFirst ? stored : height - 1 - stored;
    const uint8_t* row = indexes.data() + static_cast<size_t>(y) * width;
    // Counts the equal indexes from `at`, stopping at the row's end and at 128, so that the count
    // minus one fits the 7-bit field.
    auto runLength = [&](int at) {
      int n = 1;
      while (at + n < width && n < kMaxPacketPixels && row[at + n] == row[at]) ++n;
      return n;
    };
    for (int x = 0; x < width;) {
      const int run = runLength(x);
      // A run of two already pays: it takes 2 bytes, while the same pixels as a literal take 3.
      if (run >= 2) {
        b.push_back(static_cast<uint8_t>(kPacketRun | (run - 1)));
        b.push_back(row[x]);
        x += run;
        continue;
      }
      // Literal packet up to the next run of three or more.
      int n = 0;
      while (x + n < width && n < kMaxPacketPixels && (n == 0 || runLength(x + n) < 3)) ++n;
      b.push_back(static_cast<uint8_t>(n - 1));
      b.insert(b.end(), row + x, row + x + n);
      x += n;
    }
  }
  return b;
}
