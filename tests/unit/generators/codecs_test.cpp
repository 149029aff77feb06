// The encoders behind the stored pictures and icons: what they write must
// read back as the picture that went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "formats.h"
#include "intro/dds.h"
#include "intro/dds_layout.h"
#include "intro/tga_layout.h"
#include "generators/artkit/ico_layout.h"

namespace {

using artkit::Bytes;
using artkit::Picture;
using artkit::Rgba8;

// ---- DXT1 blocks -----------------------------------------------------------

struct BlockCase {
  const char* name;
  std::function<Rgba8(int i)> pixel;  // i: 0..15, row by row
  int tolerance;                      // largest colour error allowed on opaque pixels
};

// Opaque grey with all three channels set to v. Callers keep v within 0..255: the largest they
// reach is 40 + 15 * 8 = 160.
Rgba8 Grey(int v) { return {uint8_t(v), uint8_t(v), uint8_t(v), 255}; }

// Each case builds one 4x4 block, encodes it with artkit's DXT1 encoder and decodes the 8 bytes
// with the program's DXT decoder. Alpha must come back as exactly 0 or 255, and colour is checked
// only on opaque pixels, against the case's tolerance.
TEST(Dxt1, KeepsOneBitAlphaExactlyAndColoursClose) {
  const Rgba8 clear{0, 0, 0, 0}, orange{220, 120, 40, 255}, navy{20, 30, 90, 255};
  const Rgba8 red{200, 0, 0, 255}, blue{0, 0, 255, 255};
  const BlockCase cases[] = {
      {"all transparent", [&](int) { return clear; }, 0},
      {"solid", [&](int) { return orange; }, 8},
      {"grey ramp", [](int i) { return Grey(100 + i * 4); }, 14},
      {"two colours and transparent", [&](int i) { return i < 6 ? clear : i < 11 ? orange : navy; }, 10},
      {"one opaque pixel", [&](int i) { return i == 5 ? navy : clear; }, 8},
      {"one transparent pixel in a ramp", [&](int i) { return i == 9 ? clear : Grey(40 + i * 8); }, 24},
      {"red and blue around a hole", [&](int i) { return i == 6 ? clear : i % 2 ? red : blue; }, 10},
      {"half-transparent edge pixels", [&](int i) { return Rgba8{200, 200, 200, uint8_t(i * 17)}; }, 8},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rgba8 in[16], out[16];
    bool anyTransparent = false;
    for (int i = 0; i < 16; ++i) {
      in[i] = c.pixel(i);
      // The encoder must pick the block's transparent mode exactly when some pixel is under half
      // alpha. In the edge-pixel case, alpha is i * 17: pixels 0..7 (0..119) count as transparent
      // and pixels 8..15 (136..255) as opaque.
      anyTransparent |= in[i].a < 128;
    }
    uint8_t block[8];
    artkit::EncodeDxt1Block(in, block);
    // Decoded by the program's own decoder.
    const ::Picture decoded = DecodeDxt({DxtFormat::kDxt1, 4, 4, std::vector<uint8_t>(block, block + 8)});
    for (int i = 0; i < 16; ++i) {
      const uint8_t* pixel = &decoded.pixels[size_t(i) * 4];
      out[i] = {pixel[0], pixel[1], pixel[2], pixel[3]};
    }
    EXPECT_EQ(Dxt1BlockUsesTransparency(block), anyTransparent);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(out[i].a, in[i].a >= 128 ? 255 : 0) << "pixel " << i;
      if (in[i].a < 128) continue;
      // The error is the worst single channel, not a sum, so one badly quantised channel is enough
      // to fail the case.
      int error = std::max({std::abs(out[i].r - in[i].r), std::abs(out[i].g - in[i].g), std::abs(out[i].b - in[i].b)});
      EXPECT_LE(error, c.tolerance) << "pixel " << i;
    }
  }
}

// An 8x8 picture is 2x2 DXT1 blocks of 8 bytes, which gives 32 data bytes after the header. The
// left half is fully transparent and the right half is opaque grey, so one alpha check in each
// half shows that the one-bit alpha survived.
TEST(Dds, RoundTripsAndRefusesBrokenFiles) {
  Picture p(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.at(x, y) = x < 4 ? Rgba8{} : Grey(60 + y * 20);
  Bytes file = artkit::EncodeDdsDxt1(p);
  ASSERT_EQ(file.size(), dds_layout::kDataOffset + 4 * 8);
  Picture back;
  std::string reason;
  ASSERT_TRUE(artkit::DecodeDdsDxt1(file, &back, &reason)) << reason;
  ASSERT_EQ(back.width, 8);
  ASSERT_EQ(back.height, 8);
  EXPECT_EQ(back.at(1, 6).a, 0);
  EXPECT_EQ(back.at(6, 1).a, 255);

  struct Broken {
    const char* name;
    std::function<void(Bytes&)> damage;
  };
  using namespace dds_layout;
  const Broken broken[] = {
      {"truncated data", [](Bytes& b) { b.resize(b.size() - 1); }},
      {"truncated header", [](Bytes& b) { b.resize(60); }},
      {"other compression", [](Bytes& b) { b[kFourCcAt + 3] = '5'; }},
      {"not a DDS", [](Bytes& b) { b[0] = 'X'; }},
      {"width not a multiple of 4", [](Bytes& b) { b[kWidthAt] = 6; }},
      {"huge height", [](Bytes& b) { b[kHeightAt + 3] = 0x7F; }},
  };
  // Each damage is applied to a fresh copy of the good file. Every damaged copy must be refused,
  // and the decoder must also fill in a non-empty reason.
  for (const Broken& c : broken) {
    Bytes damaged = file;
    c.damage(damaged);
    std::string why;
    EXPECT_FALSE(artkit::DecodeDdsDxt1(damaged, &back, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
}

// ---- colour-mapped run-length TGA ----------------------------------------

struct TgaCase {
  const char* name;
  int width, height;
  std::function<uint8_t(int x, int y)> index;
};

// The picture is stored as palette indexes. The file is first walked packet by packet to prove
// that no run or literal packet crosses a row end, then decoded by stb_image and compared pixel by
// pixel against the palette colour of each index.
TEST(Tga, ReadsBackThroughStbImageWithRunsKeptInsideRows) {
  const std::vector<Rgba8> palette = {{10, 20, 30, 255}, {200, 0, 0, 255}, {0, 200, 0, 128}, {0, 0, 0, 0}};
  const TgaCase cases[] = {
      {"one colour, runs longer than a packet", 300, 3, [](int, int) { return uint8_t(3); }},
      {"alternating, literal packets", 257, 2, [](int x, int y) { return uint8_t((x + y) % 2); }},
      {"same colour continuing into the next row", 5, 4, [](int x, int y) { return uint8_t(x >= 3 || y == 2 ? 2 : 0); }},
      {"mixed runs and literals", 200, 5, [](int x, int y) { return uint8_t((x / (1 + y) + x * x / 97) % 4); }},
      {"single pixel", 1, 1, [](int, int) { return uint8_t(1); }},
  };
  for (const TgaCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> indexes;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) indexes.push_back(c.index(x, y));
    Bytes file = artkit::EncodeTgaIndexedRle(indexes, c.width, c.height, palette);

    // Packets never run past the end of a row.
    using namespace tga_layout;
    // Pixel packets begin after the fixed header and the palette, which is stored at 4 bytes per
    // entry.
    size_t at = kHeaderBytes + palette.size() * 4;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width;) {
        ASSERT_LT(at, file.size());
        // The low bits hold the pixel count minus one. A run packet is followed by one index byte,
        // and a literal packet by one byte per pixel.
        int count = (file[at] & kPacketCountMask) + 1;
        bool run = file[at] & kPacketRun;
        ASSERT_LE(x + count, c.width) << "row " << y;
        at += 1 + (run ? 1 : count);
        x += count;
      }
    // Ending exactly at the file size proves that the packets cover every pixel and that nothing
    // trails them.
    EXPECT_EQ(at, file.size());

    Picture decoded;
    std::string reason;
    ASSERT_TRUE(artkit::DecodeWithStb(file, &decoded, &reason)) << reason;
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(decoded.at(x, y), palette[c.index(x, y)]) << "at " << x << "," << y;
  }
}

// ---- icons -----------------------------------------------------------------

TEST(Ico, StoresEachImageWithItsMaskAndReadsBack) {
  // The 15-pixel width makes mask rows need padding. The tall image has bands of alpha 0, 100 and
  // 255, so partial alpha is exercised as well as the mask.
  Picture odd(15, 15), tall(16, 29);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x)
      odd.at(x, y) = (x + y) % 3 ? Rgba8{uint8_t(x * 16), uint8_t(y * 16), 90, 255} : Rgba8{};
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 16; ++x) tall.at(x, y) = {200, uint8_t(y * 8), 10, uint8_t(x < 4 ? 0 : x < 8 ? 100 : 255)};
  Bytes file = artkit::EncodeIco({odd, tall});

  std::vector<Picture> back;
  std::string reason;
  ASSERT_TRUE(artkit::DecodeIco(file, &back, &reason)) << reason;
  ASSERT_EQ(back.size(), 2u);
  const Picture* in[] = {&odd, &tall};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(back[i].width, in[i]->width);
    ASSERT_EQ(back[i].height, in[i]->height);
    for (size_t k = 0; k < back[i].pixels.size(); ++k) {
      // A pixel with alpha 0 comes back all-zero whatever colour it had. Any other alpha,
      // including 100, must come back unchanged.
      Rgba8 expected = in[i]->pixels[k].a ? in[i]->pixels[k] : Rgba8{};
      ASSERT_EQ(back[i].pixels[k], expected) << "image " << i << " pixel " << k;
    }
  }
  // The AND mask marks exactly the pixels below half alpha, rows bottom-up.
  using namespace ico_layout;
  // Offset of the first image's data, read from its directory entry. The mask follows the info
  // header and the 15 * 15 pixels of kPixelBytes each.
  const size_t at = le::ByteView(file).U32(kDirectoryBytes + kEntryOffsetAt);
  const size_t mask = at + kInfoBytes + 15 * 15 * kPixelBytes;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      // Mask rows run bottom-up, so picture row y is mask row 14 - y, and bit 7 of each byte is
      // the leftmost pixel. For example, x = 9 lands in byte 1 under mask 0x40.
      bool bit = file[mask + size_t(14 - y) * MaskStride(15) + size_t(x / 8)] & (0x80 >> (x % 8));
      EXPECT_EQ(bit, odd.at(x, y).a < 128) << "mask at " << x << "," << y;
    }

  // The file is cut at 3 bytes, at 20 bytes and one byte short of its full length, and each cut
  // copy must be refused.
  for (size_t cut : {size_t(3), size_t(20), file.size() - 1}) {
    Bytes truncated(file.begin(), file.begin() + long(cut));
    EXPECT_FALSE(artkit::DecodeIco(truncated, &back, &reason)) << "cut at " << cut;
  }
}

}  // namespace
