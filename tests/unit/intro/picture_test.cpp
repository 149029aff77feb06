/*
 * Tests picture decoding and the picture transforms. The harness makers turn known pixels into TGA
 * and JPEG files, DecodePicture reads them back, and the result is compared pixel by pixel. Valid
 * files are then damaged a byte at a time, and every damaged file must be refused with a non-empty
 * reason. The last cases run FlipRows, the power-of-two helpers, RescaleToPowerOfTwo and
 * ClampNtscSafe on small hand-made pictures whose results can be checked exactly.
 */
#include "intro/picture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/little_endian.h"
#include "intro/tga_layout.h"
#include "harness/sample_pictures.h"

namespace {

// The schematic's kind of picture: a few palette colours, the last fully
// transparent, run-length coded.
const std::vector<uint32_t> kPalette = {0xFF000000, 0xFFFFFFFF, 0xFF2040C0, 0x00000000};

// Row y puts palette entry y % 3 on its left half and entry 3, the transparent one, on its right
// half. For width 4, row 1 reads 1, 1, 3, 3, so equal pixels come in runs for the run-length
// coder.
std::vector<uint8_t> Indices(int width, int height) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices.push_back(uint8_t(x < width / 2 ? (y % 3) : 3));
  }
  return indices;
}

TEST(DecodePicture, ColourMappedTgaBothOrigins) {
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    const int width = 150, height = 7;  // runs longer than one packet
    const std::vector<uint8_t> indices = Indices(width, height);
    const std::vector<uint8_t> file = MakeColourMappedTga(width, height, kPalette, indices, topDown);
    Picture picture;
    std::string reason;
    ASSERT_TRUE(DecodePicture(file.data(), file.size(), &picture, &reason)) << reason;
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    ASSERT_EQ(picture.channels, 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // The expected channels take bits 16 to 23 first, then 8 to 15, then 0 to 7, and the top
        // byte last. So 0xFF2040C0 must decode to 0x20, 0x40, 0xC0, 255 at channels 0 to 3.
        const uint32_t bgra = kPalette[indices[y * width + x]];
        const int expected[4] = {int(bgra >> 16 & 255), int(bgra >> 8 & 255), int(bgra & 255),
                                 int(bgra >> 24)};
        for (int c = 0; c < 4; ++c) {
          // Both origins are held to the same expected rows, so the decoder has to turn a
          // bottom-up file's rows into the top-down order that At reads.
          ASSERT_EQ(At(picture, x, y, c), expected[c]) << "x=" << x << " y=" << y << " c=" << c;
        }
      }
    }
  }
}

TEST(DecodePicture, TrueColourTgaAndJpeg) {
  struct Case {
    const char* name;
    Picture source;
    bool lossy;
  };
  // Both TGA cases are uncompressed true-colour files with 4 and 3 channels. The JPEG case is a
  // gradient, which compresses with little loss.
  const Case cases[] = {{"tga rgba", Pattern(9, 5, 4), false},
                        {"tga rgb", Pattern(3, 11, 3), false},
                        {"jpeg rgb", Gradient(64, 48, 3), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = c.lossy ? MakeJpeg(c.source) : MakeTga(c.source);
    Picture picture;
    std::string reason;
    ASSERT_TRUE(DecodePicture(file.data(), file.size(), &picture, &reason)) << reason;
    EXPECT_EQ(picture.width, c.source.width);
    EXPECT_EQ(picture.height, c.source.height);
    EXPECT_EQ(picture.channels, c.source.channels);
    ASSERT_EQ(picture.pixels.size(), c.source.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      worst = std::max(worst, std::abs(picture.pixels[i] - c.source.pixels[i]));
    }
    // TGA must round-trip exactly, while JPEG may differ by up to 16 in any channel of any pixel.
    EXPECT_LE(worst, c.lossy ? 16 : 0);
  }
}

// Offset of the first segment with this marker in a JPEG file.
size_t SegmentAt(const std::vector<uint8_t>& jpeg, uint8_t marker) {
  // The walk starts past the two-byte start marker. Each segment is a marker pair plus a
  // big-endian length that counts itself, so a segment at 2 with length 0x43 puts the next one at
  // 2 + 2 + 67 = 71. The result is 0 when the marker is absent.
  for (size_t at = 2; at + 4 <= jpeg.size(); at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])) {
    if (jpeg[at + 1] == marker) return at;
  }
  return 0;
}

// The size is passed in so that embedded zero bytes, as in the PNG signature below, stay in the
// vector.
std::vector<uint8_t> Bytes(const char* text, size_t size) {
  return std::vector<uint8_t>(text, text + size);
}

TEST(DecodePicture, RefusesMalformedData) {
  std::vector<uint8_t> jpeg = MakeJpeg(Gradient(32, 32, 3));
  std::vector<uint8_t> tga = MakeColourMappedTga(4, 4, kPalette, Indices(4, 4), false);
  using namespace tga_layout;
  std::vector<uint8_t> noPalette = tga;
  // The image type still says colour-mapped, but the palette length is now zero.
  le::Write16(&noPalette[kColourMapLengthAt], 0);
  std::vector<uint8_t> wide = tga;
  // The header now claims 5000 columns, while the packets only code 4 by 4 pixels.
  le::Write16(&wide[kWidthAt], 5000);
  std::vector<uint8_t> cut = tga;
  // Dropping the final byte cuts the last run-length packet short.
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> tall = tga;
  tall[kHeightAt] = 0xFF;  // 255 rows from data for 4
  std::vector<uint8_t> plain = MakeTga(Pattern(7, 5, 3));
  plain[kImageTypeAt] = kTrueColour;  // uncompressed: 105 bytes of pixels needed, 60 given
  plain.resize(kHeaderBytes + 60);
  std::vector<uint8_t> undefinedHuffman = jpeg;
  // Offset 6 is past the marker (2 bytes), the length (2), the component count (1) and the first
  // component's id (1), which lands on its table selector byte.
  undefinedHuffman[SegmentAt(jpeg, 0xDA) + 6] = 0x23;  // first component: DC 2, AC 3
  std::vector<uint8_t> undefinedQuantisation = jpeg;
  // In the frame header, +4 skips marker and length, +6 skips precision, height, width and count,
  // and +2 skips the component id and its sampling byte, landing on its quantisation table
  // selector.
  undefinedQuantisation[SegmentAt(jpeg, 0xC0) + 4 + 6 + 2] = 3;  // first component: table 3
  std::vector<uint8_t> huge = jpeg;  // 32x32 claiming 2048x2048 (512 bytes of data needed)
  // Writing the high byte of the height and then of the width adds 2048 to each dimension, while
  // the entropy data stays sized for 32 by 32.
  huge[SegmentAt(jpeg, 0xC0) + 5] = 0x08;
  huge[SegmentAt(jpeg, 0xC0) + 7] = 0x08;
  std::vector<uint8_t> badPaletteDepth = tga;
  // Twelve bits per palette entry is not a depth the decoder accepts for palette entries.
  badPaletteDepth[kColourMapBitsAt] = 12;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", Bytes("not a picture at all", 20)},
      {"jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
      {"jpeg cut in its tables", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 200)},
      {"jpeg scan with undefined Huffman tables", undefinedHuffman},
      {"jpeg frame with an undefined quantisation table", undefinedQuantisation},
      {"jpeg claiming more blocks than its data can code", huge},
      {"png", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"tga without palette", noPalette},
      {"tga too wide", wide},
      {"tga cut in its last packet", cut},
      {"tga header cut short", std::vector<uint8_t>(tga.begin(), tga.begin() + kHeaderBytes - 1)},
      {"tga claiming more rows than its data", tall},
      {"uncompressed tga cut short", plain},
      {"tga palette of 12-bit entries", badPaletteDepth},
  };
  // Each case must fail and must also explain why; a refusal with an empty reason fails too.
  for (const Case& c : cases) {
    Picture picture;
    std::string reason;
    EXPECT_FALSE(DecodePicture(c.bytes.data(), c.bytes.size(), &picture, &reason)) << c.name;
    EXPECT_FALSE(reason.empty()) << c.name;
  }
}

TEST(PictureTransforms, FlipRowsReversesRowOrder) {
  // Height 1 checks that a single row is left in place, and height 5 checks that the middle row of
  // an odd height stays put.
  for (int height : {1, 2, 5}) {
    const Picture source = Pattern(3, height, 3);
    Picture flipped = source;
    FlipRows(&flipped);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 3; ++x) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_EQ(At(flipped, x, y, c), At(source, x, height - 1 - y, c)) << height;
        }
      }
    }
  }
}

TEST(PictureTransforms, PowersOfTwo) {
  // The result is the smallest power of two not below n. For example, 358 lies above 256 and at
  // most 512, so it gives 512, while exact powers such as 128 map to themselves.
  const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {128, 128}, {129, 256}, {358, 512}, {512, 512}};
  for (const auto& c : cases) EXPECT_EQ(PowerOfTwoAtLeast(c[0]), c[1]) << c[0];
  EXPECT_TRUE(IsPowerOfTwo(512));
  EXPECT_FALSE(IsPowerOfTwo(358));
  // Zero counts as no power of two.
  EXPECT_FALSE(IsPowerOfTwo(0));
}

TEST(PictureTransforms, RescaleKeepsColoursAndTransparency) {
  // White opaque left half, transparent black right half, as the schematic's
  // drawing over its transparent background.
  Picture picture{512, 358, 4, {}};
  for (int y = 0; y < 358; ++y) {
    for (int x = 0; x < 512; ++x) {
      const bool ink = x < 256;
      for (int c = 0; c < 4; ++c) picture.pixels.push_back(ink ? 255 : 0);
    }
  }
  std::string reason;
  ASSERT_TRUE(RescaleToPowerOfTwo(&picture, &reason)) << reason;
  EXPECT_EQ(picture.width, 512);
  EXPECT_EQ(picture.height, 512);
  ASSERT_EQ(picture.pixels.size(), 512u * 512u * 4u);
  // Every 37th row is sampled from 0 to 481. This covers the whole stretched height without
  // checking all 512 rows.
  for (int y = 0; y < 512; y += 37) {
    // Next to the edge, partly covered pixels keep their white colour.
    for (int x = 250; x < 262; ++x) {
      // Pixels with alpha 8 or less are skipped, since too little coverage is left to require a
      // colour. Any pixel more covered than that must stay near white and must not darken towards
      // the transparent black next to it.
      if (At(picture, x, y, 3) > 8) {
        EXPECT_GE(At(picture, x, y, 0), 240) << x << "," << y;
      }
    }
    // Far from the edge, the stretch must keep alpha exactly: 255 inside the ink and 0 outside it.
    EXPECT_EQ(At(picture, 10, y, 3), 255);
    EXPECT_EQ(At(picture, 500, y, 3), 0);
  }

  Picture square = Pattern(8, 8, 3);
  const Picture before = square;
  ASSERT_TRUE(RescaleToPowerOfTwo(&square, &reason));
  EXPECT_EQ(square.pixels, before.pixels);  // already powers of two: untouched
}

TEST(PictureTransforms, NtscClampLeavesAlphaAlone) {
  struct Case {
    int channels;
    std::vector<uint8_t> before, after;
  };
  // Colour channels are clamped into 16 to 235, and with 4 or 2 channels the last channel is alpha
  // and passes unchanged. For example, in the 2-channel case the alpha values 0 and 255 survive
  // while the greys become 16 and 235.
  const Case cases[] = {
      {4, {0, 15, 16, 0, 235, 236, 255, 255}, {16, 16, 16, 0, 235, 235, 235, 255}},
      {3, {0, 128, 255, 7, 240, 16}, {16, 128, 235, 16, 235, 16}},
      {2, {0, 0, 255, 255}, {16, 0, 235, 255}},
      {1, {0, 100, 255}, {16, 100, 235}},
  };
  for (const Case& c : cases) {
    // Each case is one row wide enough to hold its bytes, for example 8 bytes at 4 channels giving
    // 2 pixels.
    Picture picture{int(c.before.size()) / c.channels, 1, c.channels, c.before};
    ClampNtscSafe(&picture);
    EXPECT_EQ(picture.pixels, c.after) << c.channels << " channels";
  }
}

}  // namespace
