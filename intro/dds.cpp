/*
 * Reads DDS files into a DxtPicture, flips them top to bottom and decodes DXT1, DXT3 and DXT5
 * blocks to RGBA pixels in software. ParseDds checks the header fields defined in dds_layout and
 * copies only the first level. FlipDxtRows reorders the block rows, then the pixel rows inside
 * each block, flipping the alpha half by format before the colour half. DecodeDxt expands each
 * block to 16 texels and keeps only those that fall inside the picture. The size helpers fix the
 * block layout that all of these share.
 */
#include "intro/dds.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "intro/dds_layout.h"

namespace {

using namespace dds_layout;

// The colour half of a block: two RGB565 end points and 2-bit indices, one byte per row.
void FlipColourRows(uint8_t* block) { std::reverse(block + 4, block + 8); }

// DXT3 alpha: 4 bits per pixel, two bytes per row.
void FlipExplicitAlphaRows(uint8_t* block) {
  // Swaps row 0 with row 3 and row 1 with row 2; each swap moves two rows, so two passes cover all
  // four.
  for (int row = 0; row < 2; ++row) {
    std::swap(block[2 * row], block[2 * (3 - row)]);
    std::swap(block[2 * row + 1], block[2 * (3 - row) + 1]);
  }
}

// DXT5 alpha: two end points, then 48 bits of 3-bit indices, 12 bits per row.
void FlipInterpolatedAlphaRows(uint8_t* block) {
  // Gathers the six index bytes into one 48-bit value, byte 2 lowest, so that 12-bit rows can move
  // as whole fields across byte boundaries.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  uint64_t flipped = 0;
  for (int row = 0; row < 4; ++row) {
    // Row r, at bits 12r to 12r+11, moves to row 3-r; for example, row 0's field lands at bits 36
    // to 47.
    flipped |= ((bits >> (12 * row)) & 0xFFF) << (12 * (3 - row));
  }
  // Writes the bytes back low byte first, as they were read; the two end-point bytes do not depend
  // on rows and stay put.
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(flipped >> (8 * i));
}

struct Rgba {
  uint8_t r, g, b, a;
};

Rgba Expand565(uint16_t colour) {
  const Rgb8 rgb = ExpandRgb565(colour);
  return {rgb.r, rgb.g, rgb.b, 255};
}

// Takes a weighted integer average per channel, truncating: red 255 and 0 with weights 2 and 1
// gives 510/3 = 170. The result is always opaque.
Rgba Mix(Rgba a, Rgba b, int weightA, int weightB) {
  const int total = weightA + weightB;
  return {static_cast<uint8_t>((a.r * weightA + b.r * weightB) / total),
          static_cast<uint8_t>((a.g * weightA + b.g * weightB) / total),
          static_cast<uint8_t>((a.b * weightA + b.b * weightB) / total), 255};
}

// Colours of the 16 texels of a colour block, row-major. DXT3 and DXT5 always
// use four colours; DXT1 uses three plus transparent black when c0 <= c1.
void DecodeColourBlock(const uint8_t* block, bool alwaysFourColours, Rgba out[16]) {
  const uint16_t c0 = le::Read16(block + kColour0At);
  const uint16_t c1 = le::Read16(block + kColour1At);
  Rgba palette[4];
  palette[0] = Expand565(c0);
  palette[1] = Expand565(c1);
  // DXT3 and DXT5 colour blocks use four colours even when c0 <= c1.
  if (alwaysFourColours || Dxt1FourColourBlock(block)) {
    palette[2] = Mix(palette[0], palette[1], 2, 1);
    palette[3] = Mix(palette[0], palette[1], 1, 2);
  } else {
    // Three-colour mode uses the midpoint, and index 3 becomes transparent black, the only DXT1
    // texel whose alpha ends up below 255.
    palette[2] = Mix(palette[0], palette[1], 1, 1);
    palette[3] = {0, 0, 0, 0};
  }
  for (int texel = 0; texel < 16; ++texel) {
    // Byte kIndexesAt+row holds that row's four 2-bit indices, lowest bits first; texel 6 is row
    // 1, bits 4 to 5 of byte kIndexesAt+1.
    const int index = (block[kIndexesAt + texel / 4] >> (2 * (texel % 4))) & 3;
    out[texel] = palette[index];
  }
}

void DecodeExplicitAlpha(const uint8_t* block, Rgba texels[16]) {
  for (int texel = 0; texel < 16; ++texel) {
    // Packs two texels per byte, the even texel in the low nibble; multiplying by 17 maps 0..15
    // exactly onto 0..255, since 15*17 = 255.
    const int nibble = (block[texel / 2] >> (4 * (texel % 2))) & 15;
    texels[texel].a = static_cast<uint8_t>(nibble * 17);
  }
}

void DecodeInterpolatedAlpha(const uint8_t* block, Rgba texels[16]) {
  const int a0 = block[0], a1 = block[1];
  int levels[8] = {a0, a1};
  // When a0 > a1 there are eight levels, six interpolated between the end points; otherwise four
  // are interpolated and 0 and 255 are fixed. With a0=255 and a1=0, levels[2] = 6*255/7 = 218.
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) levels[1 + i] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) levels[1 + i] = ((5 - i) * a0 + i * a1) / 5;
    levels[6] = 0;
    levels[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  // Each texel takes 3 bits, texel 0 lowest, so 16 texels use exactly the 48 gathered bits.
  for (int texel = 0; texel < 16; ++texel) {
    texels[texel].a = static_cast<uint8_t>(levels[(bits >> (3 * texel)) & 7]);
  }
}

}  // namespace

Rgb8 ExpandRgb565(uint16_t colour) {
  // Copies each field's top bits into the freed low bits, so the maximum maps to 255 and 0 stays
  // 0; red 16 gives 128|4 = 132.
  const int r = (colour >> 11) & 31, g = (colour >> 5) & 63, b = colour & 31;
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2)};
}

bool Dxt1FourColourBlock(const uint8_t* block) {
  // Compares the end points as unsigned 16-bit values; equal end points count as the three-colour
  // mode.
  return le::Read16(block + kColour0At) > le::Read16(block + kColour1At);
}

bool Dxt1BlockUsesTransparency(const uint8_t* block) {
  // Only three-colour blocks have a transparent index, so four-colour blocks need no scan.
  if (Dxt1FourColourBlock(block)) return false;
  const uint32_t indexes = le::Read32(block + kIndexesAt);
  for (int texel = 0; texel < 16; ++texel)
    if (((indexes >> (2 * texel)) & 3) == kTransparentIndex) return true;
  return false;
}

// Rounds up to whole 4-pixel blocks and never returns fewer than one: 5 pixels give 2 blocks, and
// 0 pixels give 1.
int DxtBlocksAcross(int pixels) { return std::max(1, (pixels + 3) / 4); }

int DxtBlockBytes(DxtFormat format) { return format == DxtFormat::kDxt1 ? 8 : 16; }

// A 10x6 DXT5 level takes 3*2 blocks of 16 bytes, which is 96 bytes.
size_t DxtLevelBytes(DxtFormat format, int width, int height) {
  return static_cast<size_t>(DxtBlocksAcross(width)) * static_cast<size_t>(DxtBlocksAcross(height)) *
         static_cast<size_t>(DxtBlockBytes(format));
}

bool LooksLikeDds(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size >= kSignatureBytes && std::memcmp(bytes, kSignature, kSignatureBytes) == 0;
}

bool ParseDds(const uint8_t* bytes, size_t size, DxtPicture* picture, std::string* reason) {
  if (!LooksLikeDds(bytes, size)) {
    *reason = "DDS: missing signature";
    return false;
  }
  // Checks that the whole header is present before reading any field beyond the signature, then
  // that both size fields match the fixed layout.
  if (size < kDataOffset || le::Read32(bytes + kHeaderSizeAt) != kHeaderBytes ||
      le::Read32(bytes + kPixelFormatSizeAt) != kPixelFormatBytes) {
    *reason = "DDS: truncated or malformed header";
    return false;
  }
  if ((le::Read32(bytes + kCaps2At) & kVolumeCaps) != 0) {
    *reason = "DDS: volume textures are not supported";
    return false;
  }
  if ((le::Read32(bytes + kPixelFormatFlagsAt) & kHasFourCc) == 0) {
    *reason = "DDS: only DXT1, DXT3 and DXT5 compression is supported";
    return false;
  }
  const uint32_t fourCc = le::Read32(bytes + kFourCcAt);
  DxtFormat format;
  if (fourCc == FourCc("DXT1")) {
    format = DxtFormat::kDxt1;
  } else if (fourCc == FourCc("DXT3")) {
    format = DxtFormat::kDxt3;
  } else if (fourCc == FourCc("DXT5")) {
    format = DxtFormat::kDxt5;
  } else {
    *reason = "DDS: only DXT1, DXT3 and DXT5 compression is supported";
    return false;
  }
  const uint32_t width = le::Read32(bytes + kWidthAt), height = le::Read32(bytes + kHeightAt);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) {
    *reason = "DDS: picture size out of range";
    return false;
  }
  const size_t levelBytes = DxtLevelBytes(format, static_cast<int>(width), static_cast<int>(height));
  // The size was already checked to be at least kDataOffset, so this subtraction cannot wrap; only
  // the first level must be present, and any later levels are ignored.
  if (size - kDataOffset < levelBytes) {
    *reason = "DDS: picture data truncated";
    return false;
  }
  picture->format = format;
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->blocks.assign(bytes + kDataOffset, bytes + kDataOffset + levelBytes);
  return true;
}

bool FlipDxtRows(DxtPicture* picture) {
  // Pixel rows of a partial bottom block would land in the wrong place after mirroring, so such
  // heights are refused before anything changes.
  if (picture->height % 4 != 0 && picture->height != 1) return false;
  const int blockBytes = DxtBlockBytes(picture->format);
  const size_t rowBytes = static_cast<size_t>(DxtBlocksAcross(picture->width)) * blockBytes;
  const int rows = DxtBlocksAcross(picture->height);
  std::vector<uint8_t> flipped(picture->blocks.size());
  for (int row = 0; row < rows; ++row) {
    // Block row r goes to row rows-1-r; with 3 block rows, rows 0 and 2 trade places and row 1
    // stays.
    std::memcpy(&flipped[(rows - 1 - row) * rowBytes], &picture->blocks[row * rowBytes], rowBytes);
  }
  if (picture->height != 1) {  // a single pixel row is its own mirror image
    for (size_t at = 0; at < flipped.size(); at += blockBytes) {
      uint8_t* block = &flipped[at];
      if (picture->format == DxtFormat::kDxt3) FlipExplicitAlphaRows(block);
      if (picture->format == DxtFormat::kDxt5) FlipInterpolatedAlphaRows(block);
      // DXT3 and DXT5 keep alpha in bytes 0 to 7 and colour in bytes 8 to 15, so for them the
      // colour flip works on the second half.
      FlipColourRows(picture->format == DxtFormat::kDxt1 ? block : block + 8);
    }
  }
  picture->blocks.swap(flipped);
  return true;
}

Picture DecodeDxt(const DxtPicture& picture) {
  Picture out;
  out.width = picture.width;
  out.height = picture.height;
  out.channels = 4;
  out.pixels.assign(static_cast<size_t>(picture.width) * picture.height * 4, 0);
  const int blockBytes = DxtBlockBytes(picture.format);
  const int across = DxtBlocksAcross(picture.width), down = DxtBlocksAcross(picture.height);
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      // Blocks are stored row-major, `across` to a row, so `blocks` must hold DxtLevelBytes for
      // this width and height.
      const uint8_t* block = &picture.blocks[(static_cast<size_t>(by) * across + bx) * blockBytes];
      Rgba texels[16];
      if (picture.format == DxtFormat::kDxt1) {
        DecodeColourBlock(block, false, texels);
      } else {
        // Colour is decoded first because it sets every alpha to 255; the alpha decode then
        // overwrites only alpha.
        DecodeColourBlock(block + 8, true, texels);
        if (picture.format == DxtFormat::kDxt3) DecodeExplicitAlpha(block, texels);
        else DecodeInterpolatedAlpha(block, texels);
      }
      for (int texel = 0; texel < 16; ++texel) {
        const int x = bx * 4 + texel % 4, y = by * 4 + texel / 4;
        // Drops the texels of partial edge blocks that lie past the picture's right or bottom
        // edge.
        if (x >= picture.width || y >= picture.height) continue;
        uint8_t* pixel = &out.pixels[(static_cast<size_t>(y) * picture.width + x) * 4];
        pixel[0] = texels[texel].r;
        pixel[1] = texels[texel].g;
        pixel[2] = texels[texel].b;
        pixel[3] = texels[texel].a;
      }
    }
  }
  return out;
}
