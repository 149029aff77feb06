#pragma once
// The scene pictures of the intro view, drawn from code.
#include <cstdint>
#include <vector>

#include "canvas.h"

namespace picturegen {

// Chip sprite: 128 x 128, alpha 0 or 255 only.
artkit::Picture DrawChip();

// Wooden crate face, 128 x 128; with a chip picture, that chip is mounted on it.
artkit::Picture DrawCrate(const artkit::Picture* chip);

// Water texture, 512 x 512.
artkit::Picture DrawWater();

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indexes;
  std::vector<artkit::Rgba8> palette;  // the last entry is the transparent background
};

// Charger schematic, 512 x 358, 9 palette entries.
IndexedPicture DrawSchematic();

}  // namespace picturegen
