#pragma once
// Writes TGA files as the content generators store the schematic, and as the
// intro's tests and benches make them (the layout is tga_layout.h's; the
// program reads them with DecodePicture).

#include <cstdint>
#include <vector>

struct TgaColour {
  uint8_t r, g, b, a;
};

enum class TgaRows { kTopFirst, kBottomFirst };

// A colour-mapped TGA (run-length coded, 8-bit indexes, 32-bit BGRA palette
// entries). `indexes` holds the rows top first; the file stores them in
// `order`. Runs never cross a row.
std::vector<uint8_t> WriteTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                                        const std::vector<TgaColour>& palette,
                                        TgaRows order = TgaRows::kTopFirst);
