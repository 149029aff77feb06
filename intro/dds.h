#pragma once
// DirectDraw Surface pictures holding S3TC blocks: parsed in place, flipped
// block-wise, decoded in software when the driver cannot take them (dds.cpp,
// library dds_read), produced from plain pixels with stb_dxt
// (dxt_compress.cpp, in intro_core), and written (dds_write.cpp, library
// dds_write, for tests and the generators). The layout is dds_layout.h's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "intro/picture.h"

enum class DxtFormat { kDxt1, kDxt3, kDxt5 };

// The first level of an S3TC picture: blocks of 4x4 pixels, row by row,
// the first block row at the top unless flipped.
struct DxtPicture {
  DxtFormat format = DxtFormat::kDxt1;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> blocks;
};

// Blocks along a side of `pixels` pixels (a partial block counts whole).
int DxtBlocksAcross(int pixels);
int DxtBlockBytes(DxtFormat format);
size_t DxtLevelBytes(DxtFormat format, int width, int height);

// True when the bytes start with the DDS signature.
bool LooksLikeDds(const uint8_t* bytes, size_t size);

// Reads the header and copies the first level. DXT1, DXT3 and DXT5 only.
bool ParseDds(const uint8_t* bytes, size_t size, DxtPicture* picture, std::string* reason);

// Reverses the rows of the picture by reordering block rows and the pixel rows
// inside each block. Exact only when the height is a multiple of 4 (or 1);
// returns false, leaving the picture unchanged, otherwise.
bool FlipDxtRows(DxtPicture* picture);

// Decodes to RGBA pixels (4 channels); DXT1's transparent texels get alpha 0.
Picture DecodeDxt(const DxtPicture& picture);

// An RGB565 end point as the decoder expands it to 8 bits a channel (the
// encoders measure their error against this).
struct Rgb8 {
  uint8_t r, g, b;
};
Rgb8 ExpandRgb565(uint16_t colour);

// A DXT1 block (dds_layout.h) in the four-colour mode, where no texel is
// transparent; and one in the three-colour mode with a transparent texel.
bool Dxt1FourColourBlock(const uint8_t* block);
bool Dxt1BlockUsesTransparency(const uint8_t* block);

// Compresses RGB (to DXT1) or RGBA (to DXT5) pixels; other channel counts are
// refused.
bool CompressToDxt(const Picture& picture, DxtPicture* compressed, std::string* reason);

// Writes a DDS file of one level: the inverse of ParseDds, for tests and tools.
std::vector<uint8_t> WriteDds(const DxtPicture& picture);
