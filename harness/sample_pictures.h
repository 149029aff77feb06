#pragma once
// Small pictures made on the spot, in the stored formats, for the picture
// loader's tests and the intro bench.

#include <cstdint>
#include <vector>

#include "intro/picture.h"

// A picture whose every byte differs from its neighbours: catches swapped
// rows, channels and offsets.
Picture Pattern(int width, int height, int channels);
// Smooth colours that survive lossy compression within a few levels.
Picture Gradient(int width, int height, int channels);

std::vector<uint8_t> MakeJpeg(const Picture& picture, int quality = 95);
// True-colour TGA, run-length coded, rows stored bottom to top.
std::vector<uint8_t> MakeTga(const Picture& picture);
// Colour-mapped, run-length coded TGA of 8-bit indices into a palette of
// 32-bit BGRA entries; rows stored bottom to top unless `topDown`.
std::vector<uint8_t> MakeColourMappedTga(int width, int height,
                                         const std::vector<uint32_t>& paletteBgra,
                                         const std::vector<uint8_t>& indices, bool topDown);

// Byte at (x, y, channel).
int At(const Picture& picture, int x, int y, int channel);
