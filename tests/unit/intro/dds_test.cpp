/*
 * Exercises the DXT picture code. WriteDds and ParseDds must round-trip seeded random blocks, and
 * ParseDds must reject damaged files with a reason that names the fault. FlipDxtRows is checked
 * against flipping decoded rows, DecodeDxt against hand-built blocks, and CompressToDxt against
 * its source within a fixed error.
 */
#include "intro/dds.h"

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intro/dds_layout.h"
#include "intro/picture.h"
#include "harness/sample_pictures.h"

namespace {

// Label for failure messages; every format other than DXT1 and DXT3 prints as DXT5.
const char* Name(DxtFormat format) {
  return format == DxtFormat::kDxt1 ? "DXT1" : format == DxtFormat::kDxt3 ? "DXT3" : "DXT5";
}

// Fills a picture with bytes from a seeded generator, sized by DxtLevelBytes. The same seed always
// gives the same blocks, so a failure reproduces.
DxtPicture RandomBlocks(DxtFormat format, int width, int height, unsigned initial) {
  std::mt19937 random(initial);
  DxtPicture picture{format, width, height, {}};
  picture.blocks.resize(DxtLevelBytes(format, width, height));
  for (uint8_t& byte : picture.blocks) byte = static_cast<uint8_t>(random());
  return picture;
}

TEST(Dds, WrittenFilesParseBack) {
  for (DxtFormat format : {DxtFormat::kDxt1, DxtFormat::kDxt3, DxtFormat::kDxt5}) {
    // 5x3, 1x1 and 12x40 are not block-aligned in both directions, yet their data still occupies
    // whole blocks.
    for (const auto& size : {std::pair<int, int>{128, 128}, {5, 3}, {1, 1}, {12, 40}}) {
      const DxtPicture source = RandomBlocks(format, size.first, size.second, 7);
      const std::vector<uint8_t> file = WriteDds(source);
      DxtPicture parsed;
      std::string reason;
      ASSERT_TRUE(ParseDds(file.data(), file.size(), &parsed, &reason)) << reason;
      EXPECT_EQ(parsed.format, format);
      EXPECT_EQ(parsed.width, size.first);
      EXPECT_EQ(parsed.height, size.second);
      EXPECT_EQ(parsed.blocks, source.blocks) << Name(format);
    }
  }
  EXPECT_EQ(DxtLevelBytes(DxtFormat::kDxt1, 128, 128), 8192u);  // the chip sprite
  // 5x3 rounds up to 2 blocks across and 1 down, and 2 DXT5 blocks of 16 bytes give 32. Likewise
  // 128x128 is 32 * 32 DXT1 blocks of 8 bytes, giving 8192.
  EXPECT_EQ(DxtLevelBytes(DxtFormat::kDxt5, 5, 3), 32u);
}

TEST(Dds, RefusesMalformedFiles) {
  const std::vector<uint8_t> good = WriteDds(RandomBlocks(DxtFormat::kDxt1, 8, 8, 1));
  // Copy of the good file with bytes overwritten from offset at onward; the file length stays the
  // same.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = good;
    for (size_t i = 0; i < bytes.size(); ++i) file[at + i] = bytes[i];
    return file;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
  };
  using namespace dds_layout;
  // Raising the width byte from 8 to 16 doubles the data the header claims without adding any,
  // which is why that row expects the truncated message.
  const Case cases[] = {
      {"signature only", {'D', 'D', 'S', ' '}, "header"},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 100), "header"},
      {"wrong header size", with(kHeaderSizeAt, {100}), "header"},
      {"wrong pixel format size", with(kPixelFormatSizeAt, {16}), "header"},
      {"uncompressed", with(kPixelFormatFlagsAt, {0x40}), "DXT1, DXT3 and DXT5"},
      {"other compression", with(kFourCcAt, {'A', 'T', 'I', '2'}), "DXT1, DXT3 and DXT5"},
      {"volume", with(kCaps2At, {0, 0, 0x20}), "volume"},
      {"zero width", with(kWidthAt, {0, 0, 0, 0}), "size"},
      {"huge height", with(kHeightAt, {0xFF, 0xFF, 0xFF, 0x7F}), "size"},
      {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated"},
      {"bigger than its data", with(kWidthAt, {16}), "truncated"},
  };
  for (const Case& c : cases) {
    DxtPicture picture;
    std::string reason;
    EXPECT_FALSE(ParseDds(c.file.data(), c.file.size(), &picture, &reason)) << c.name;
    // Only a substring of the reason is required, so extra wording around it does not break the
    // test.
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
  }
}

// Flipping the blocks must show the same pixels as flipping the decoded rows.
TEST(Dds, BlockFlipMatchesRowFlip) {
  for (DxtFormat format : {DxtFormat::kDxt1, DxtFormat::kDxt3, DxtFormat::kDxt5}) {
    for (const auto& size : {std::pair<int, int>{128, 128}, {8, 4}, {6, 12}, {3, 1}}) {
      SCOPED_TRACE(std::string(Name(format)) + " " + std::to_string(size.first) + "x" +
                   std::to_string(size.second));
      DxtPicture picture = RandomBlocks(format, size.first, size.second, 99);
      Picture expected = DecodeDxt(picture);
      FlipRows(&expected);
      ASSERT_TRUE(FlipDxtRows(&picture));
      EXPECT_EQ(DecodeDxt(picture).pixels, expected.pixels);
    }
  }
  // Heights that are a multiple of 4, or that fit inside one block row (3x1), flip in place. At
  // 8x6, rows would have to move across blocks, so the call must refuse and leave the bytes as
  // they were.
  DxtPicture ragged = RandomBlocks(DxtFormat::kDxt1, 8, 6, 3);
  const std::vector<uint8_t> before = ragged.blocks;
  EXPECT_FALSE(FlipDxtRows(&ragged));  // rows would have to move across blocks
  EXPECT_EQ(ragged.blocks, before);
}

TEST(Dds, DecodesKnownBlocks) {
  // DXT1, c0 < c1: three colours and transparent black at index 3.
  DxtPicture punchThrough{DxtFormat::kDxt1, 4, 1, {0x00, 0x00, 0xFF, 0xFF, 0xE4, 0, 0, 0}};
  Picture pixels = DecodeDxt(punchThrough);
  const int expected[4][4] = {{0, 0, 0, 255}, {255, 255, 255, 255}, {127, 127, 127, 255},
                              {0, 0, 0, 0}};
  for (int x = 0; x < 4; ++x) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(At(pixels, x, 0, c), expected[x][c]) << x << "," << c;
  }
  // DXT5 alpha: end points 255 and 0 with 8 levels; index 1 gives 0.
  DxtPicture dxt5{DxtFormat::kDxt5, 4, 1, {255, 0, 0x08, 0, 0, 0, 0, 0,
                                           0xFF, 0xFF, 0x00, 0x00, 0, 0, 0, 0}};
  pixels = DecodeDxt(dxt5);
  EXPECT_EQ(At(pixels, 0, 0, 3), 255);
  EXPECT_EQ(At(pixels, 1, 0, 3), 0);
  EXPECT_EQ(At(pixels, 0, 0, 0), 255);
  // DXT3 alpha: 4 bits per texel scaled by 17.
  DxtPicture dxt3{DxtFormat::kDxt3, 4, 1, {0x21, 0xF0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0}};
  pixels = DecodeDxt(dxt3);
  EXPECT_EQ(At(pixels, 0, 0, 3), 17);
  EXPECT_EQ(At(pixels, 1, 0, 3), 34);
  EXPECT_EQ(At(pixels, 2, 0, 3), 0);
  EXPECT_EQ(At(pixels, 3, 0, 3), 255);
}

// Three-channel gradients must compress to DXT1 and decode fully opaque, while four-channel ones
// must use DXT5. No channel may be off by more than 16, and the Pattern(4, 4, 2) input must be
// refused.
TEST(Dds, CompressesCloseToTheSource) {
  for (int channels : {3, 4}) {
    for (const auto& size : {std::pair<int, int>{64, 32}, {5, 7}}) {
      const Picture source = Gradient(size.first, size.second, channels);
      DxtPicture compressed;
      std::string reason;
      ASSERT_TRUE(CompressToDxt(source, &compressed, &reason)) << reason;
      EXPECT_EQ(compressed.format, channels == 3 ? DxtFormat::kDxt1 : DxtFormat::kDxt5);
      const Picture decoded = DecodeDxt(compressed);
      ASSERT_EQ(decoded.width, source.width);
      ASSERT_EQ(decoded.height, source.height);
      int worst = 0;
      for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
          for (int c = 0; c < channels; ++c) {
            worst = std::max(worst, std::abs(At(decoded, x, y, c) - At(source, x, y, c)));
          }
          if (channels == 3) {
            EXPECT_EQ(At(decoded, x, y, 3), 255);
          }
        }
      }
      EXPECT_LE(worst, 16) << channels << " channels";
    }
  }
  DxtPicture compressed;
  std::string reason;
  EXPECT_FALSE(CompressToDxt(Pattern(4, 4, 2), &compressed, &reason));
}

}  // namespace
