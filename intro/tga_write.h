#pragma once
// Writes TGA files as the content generators store the schematic (the layout
// is tga_layout.h's; the program reads them with DecodePicture).

#include <cstdint>
#include <vector>

struct TgaColour {
  uint8_t r, g, b, a;
};

// A colour-mapped TGA (run-length coded, 8-bit indexes, 32-bit BGRA palette
// entries), rows stored top first. Runs never cross a row.
std::vector<uint8_t> WriteTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                                        const std::vector<TgaColour>& palette);
