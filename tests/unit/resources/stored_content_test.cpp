// The stored pictures and icons, checked against the formats the intro view
// and the dialogs rely on. Natively the bytes come from the files under
// resources/; in the Windows build from the resources linked into this test,
// looked up as the program looks them up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "base/little_endian.h"
#include "formats.h"
#include "intro/dds.h"
#include "intro/dds_layout.h"
#include "intro/tga_layout.h"
#include "resources/resource.h"
#include "generators/artkit/ico_layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

// On Windows the bytes come from the RC_DATA resource `id` linked into this executable and `file`
// is ignored; natively they come from `file` under VOLTAMIRE_RESOURCES and `id` is ignored. A
// missing resource returns empty bytes.
Bytes StoredPicture(int id, const std::string& file) {
#ifdef _WIN32
  (void)file;
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RC_DATA_TYPE);
  if (!found) return {};
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
  // The resource bytes are copied out, so the result is an independent vector that the caller may
  // modify.
  return Bytes(bytes, bytes + SizeofResource(nullptr, found));
#else
  (void)id;
  Bytes bytes;
  // The read's result is not checked; each caller's size assertion is what catches a missing or
  // short file.
  files::ReadFileBytes(std::string(VOLTAMIRE_RESOURCES) + "/" + file, &bytes);
  return bytes;
#endif
}

// ---- chip sprite: DDS, one DXT1 level, 128 x 128, 1-bit alpha ---------------

TEST(StoredPictures, ChipIsOneDxt1LevelWithTransparentSurroundings) {
  using namespace dds_layout;
  // A 128-pixel row holds 128 / 4 = 32 blocks of 4 x 4 pixels, and a DXT1 block is 8 bytes: two
  // 16-bit colours and sixteen 2-bit indexes.
  constexpr size_t kBlocksPerRow = 32, kBlockBytes = 8;
  Bytes b = StoredPicture(IDR_CHIP, "chip.dds");
  // 128 x 128 pixels at 4 bits each is 8192 bytes (1024 blocks of 8), with nothing after it, so
  // any extra mip level makes the file too long.
  ASSERT_EQ(b.size(), kDataOffset + 128 * 128 / 2);
  const le::ByteView file(b);
  EXPECT_EQ(std::string(b.begin(), b.begin() + kSignatureBytes), kSignature);
  EXPECT_EQ(file.U32(kHeaderSizeAt), kHeaderBytes);
  EXPECT_EQ(file.U32(kHeightAt), 128u);
  EXPECT_EQ(file.U32(kWidthAt), 128u);
  // A mip count of 0 or 1 both mean one level.
  EXPECT_LE(file.U32(kMipCountAt), 1u);
  EXPECT_EQ(file.U32(kCapsAt) & (kComplexCaps | kMipMapCaps), 0u);
  EXPECT_EQ(file.U32(kFourCcAt), FourCc("DXT1"));

  // Blocks are stored row by row. For example, block (16, 16) starts at kDataOffset + (16 * 32 +
  // 16) * 8 = kDataOffset + 4224.
  auto block = [&](size_t bx, size_t by) { return b.data() + kDataOffset + (by * kBlocksPerRow + bx) * kBlockBytes; };
  int transparentMode = 0, opaqueMode = 0;
  // All 1024 blocks are scanned, and both block modes must occur somewhere in the sprite.
  for (size_t i = 0; i < 32 * 32; ++i) {
    const uint8_t* blk = b.data() + kDataOffset + i * kBlockBytes;
    if (Dxt1BlockUsesTransparency(blk)) ++transparentMode;
    if (Dxt1FourColourBlock(blk)) ++opaqueMode;
  }
  EXPECT_GT(transparentMode, 0) << "no block uses the transparent mode";
  EXPECT_GT(opaqueMode, 0) << "no block uses the four-colour mode";
  // The corners are wholly transparent, the package's middle wholly opaque.
  for (auto [bx, by] : {std::pair<size_t, size_t>{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    const uint8_t* corner = block(bx, by);
    EXPECT_FALSE(Dxt1FourColourBlock(corner));
    // An index word of all ones gives every pixel index 3, which in a block not using the
    // four-colour mode is the transparent entry, so the whole corner block is see-through.
    EXPECT_EQ(le::Read32(corner + kIndexesAt), 0xFFFFFFFFu) << "corner block " << bx << "," << by;
  }
  // Block (16, 16) covers pixels 64..67 in both directions, at the centre of the sprite.
  EXPECT_FALSE(Dxt1BlockUsesTransparency(block(16, 16)));
}

// ---- schematic: colour-mapped, run-length coded TGA ------------------------

TEST(StoredPictures, SchematicIsRunLengthColourMappedWithTransparentLastEntry) {
  using namespace tga_layout;
  Bytes b = StoredPicture(IDR_SCHEMATIC, "schematic.tga");
  // The header and all nine 4-byte palette entries must be present before any of them is read.
  ASSERT_GT(b.size(), kHeaderBytes + 9 * 4);
  const le::ByteView file(b);
  EXPECT_EQ(file.U8(kIdLengthAt), 0u);  // no image id
  EXPECT_EQ(file.U8(kColourMapTypeAt), kHasColourMap);
  EXPECT_EQ(file.U8(kImageTypeAt), kRunLengthColourMapped);
  EXPECT_EQ(file.U16(kColourMapStartAt), 0u);
  ASSERT_EQ(file.U16(kColourMapLengthAt), 9u);
  EXPECT_EQ(file.U8(kColourMapBitsAt), 32u);
  EXPECT_EQ(file.U16(kWidthAt), 512u);
  EXPECT_EQ(file.U16(kHeightAt), 358u);
  EXPECT_EQ(file.U8(kPixelBitsAt), 8u);
  for (size_t i = 0; i < 9; ++i) {
    // The fourth byte of each 32-bit palette entry is its alpha. Only the last entry, index 8, may
    // be fully transparent.
    unsigned alpha = file.U8(kHeaderBytes + i * 4 + 3);
    if (i == 8) EXPECT_EQ(alpha, 0u) << "the background entry must be transparent";
    else EXPECT_GT(alpha, 0u) << "entry " << i;
  }
  // Walk the packets: every row exactly filled, no packet across two rows,
  // every index inside the palette.
  size_t at = kHeaderBytes + 9 * 4;
  std::vector<int> used(9, 0);
  for (int y = 0; y < 358; ++y) {
    int x = 0;
    while (x < 512) {
      ASSERT_LT(at, b.size()) << "data ends in row " << y;
      unsigned head = b[at++];
      // The header's count field holds the pixel count minus one, so a field of 3 covers 4 pixels.
      // A run packet then has one index byte for all of them, while a literal packet has one byte
      // per pixel.
      int count = int(head & kPacketCountMask) + 1;
      ASSERT_LE(x + count, 512) << "packet crosses the end of row " << y;
      int literal = (head & kPacketRun) ? 1 : count;
      ASSERT_LE(at + literal, b.size());
      for (int i = 0; i < literal; ++i) {
        ASSERT_LT(b[at + i], 9) << "index outside the palette in row " << y;
        // A run credits its single index with every pixel it covers; a literal credits each byte
        // with one pixel.
        used[b[at + i]] += (head & kPacketRun) ? count : 1;
      }
      at += literal;
      x += count;
    }
  }
  // The packets must consume the data exactly, ending on the last byte of the last row.
  EXPECT_EQ(at, b.size()) << "bytes after the last row";
  // Half the picture is 512 * 358 / 2 = 91648 pixels.
  EXPECT_GT(used[8], 512 * 358 / 2) << "the background should dominate";
  EXPECT_GT(used[0], 0) << "no ink";

  artkit::Picture decoded;
  std::string reason;
  // An independent decoder must accept the same bytes. Its opposite corner pixels have to come out
  // with zero alpha, which the background entry provides.
  ASSERT_TRUE(artkit::DecodeWithStb(b, &decoded, &reason)) << reason;
  EXPECT_EQ(decoded.width, 512);
  EXPECT_EQ(decoded.height, 358);
  EXPECT_EQ(decoded.at(0, 0).a, 0);
  EXPECT_EQ(decoded.at(511, 357).a, 0);
}

// ---- water and crates: baseline JPEG, 3 components -------------------------

struct JpegCase {
  int id;
  const char* file;
  int width, height;
};

TEST(StoredPictures, PhotosAreBaselineJpegsOfTheirSize) {
  const JpegCase cases[] = {
      {IDR_WATER, "water.jpg", 512, 512},
      {IDR_CRATE, "crate.jpg", 128, 128},
      {IDR_CRATE_FACE, "crate_face.jpg", 128, 128},
  };
  for (const JpegCase& c : cases) {
    SCOPED_TRACE(c.file);
    Bytes b = StoredPicture(c.id, c.file);
    ASSERT_GT(b.size(), 4u);
    // Every JPEG starts with the start-of-image marker FF D8.
    ASSERT_EQ(b[0], 0xFFu);
    ASSERT_EQ(b[1], 0xD8u);
    // Walk the marker segments up to the first frame header.
    size_t at = 2;
    unsigned frame = 0;
    while (at + 4 <= b.size()) {
      ASSERT_EQ(b[at], 0xFF) << "marker expected at " << at;
      unsigned marker = b[at + 1];
      // The big-endian segment length counts its own two bytes but not the two marker bytes, which
      // is why the next marker lies at at + 2 + length.
      size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
      // C0..CF are frame headers except C4, C8 and CC, which are other segment kinds. A
      // progressive C2 frame would be found here and then fail the baseline check below.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        frame = marker;
        // The frame header holds length (2 bytes), precision (1), height (2), width (2) and
        // component count (1), ending at at + 9. This bound keeps that last byte inside the data.
        ASSERT_LE(at + 2 + 8, b.size());
        EXPECT_EQ(b[at + 4], 8) << "sample precision";
        EXPECT_EQ(size_t(b[at + 5]) << 8 | b[at + 6], size_t(c.height));
        EXPECT_EQ(size_t(b[at + 7]) << 8 | b[at + 8], size_t(c.width));
        EXPECT_EQ(b[at + 9], 3) << "components";
        break;
      }
      at += 2 + length;
    }
    // `frame` stays 0 when the walk runs out of segments before any frame header.
    EXPECT_EQ(frame, 0xC0u) << "not a baseline frame";
    artkit::Picture decoded;
    std::string reason;
    ASSERT_TRUE(artkit::DecodeWithStb(b, &decoded, &reason)) << reason;
    EXPECT_EQ(decoded.width, c.width);
    EXPECT_EQ(decoded.height, c.height);
  }
}

// ---- icons: the sizes the dialogs load -------------------------------------

struct IconCase {
  int id;
  const char* file;
  // Width and height pairs in the same order as the file's icon directory; the native test relies
  // on that order.
  std::vector<std::pair<int, int>> sizes;  // as stored, largest first
};

const std::vector<IconCase> kIcons = {
    {IDI_REGULATOR, "regulator.ico", {{32, 32}, {16, 16}}},
    {IDI_CHIP8, "chip8.ico", {{64, 64}, {32, 32}, {16, 16}}},
    {IDI_SMILE, "smile.ico", {{15, 15}}},
    {IDI_COOL, "cool.ico", {{15, 15}}},
    {IDI_QUESTION_BOX, "question_box.ico", {{32, 32}, {16, 16}, {15, 15}}},
    {IDI_HERO, "hero.ico", {{16, 29}}},
    {IDI_NO_ENTRY, "no_entry.ico", {{15, 15}}},
    {IDI_MAP, "map.ico", {{32, 32}}},
};

#ifdef _WIN32

// Size of the colour bitmap of an icon handle, as Windows made it.
std::pair<int, int> IconSize(HICON icon) {
  // GetIconInfo hands back bitmaps the caller must delete. A monochrome icon has no colour bitmap,
  // and its mask holds the AND and XOR images stacked, so its height is halved: a 16 x 16 icon has
  // a 16 x 32 mask.
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bm{};
  GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
  int height = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return {bm.bmWidth, height};
}

TEST(StoredIcons, LoadAtEverySizeTheDialogsAskFor) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  for (const IconCase& c : kIcons) {
    for (auto [w, h] : c.sizes) {
      // With an explicit size, LoadImageA picks the closest stored image and scales it when none
      // matches exactly, so every requested size must come back exactly.
      HANDLE image = LoadImageA(module, MAKEINTRESOURCEA(c.id), IMAGE_ICON, w, h, LR_DEFAULTCOLOR);
      ASSERT_NE(image, nullptr) << c.file << " at " << w << "x" << h;
      EXPECT_EQ(IconSize(static_cast<HICON>(image)), std::make_pair(w, h)) << c.file;
      // The icons are loaded without LR_SHARED, so each one is destroyed here.
      DestroyIcon(static_cast<HICON>(image));
    }
  }
  // The no-entry sign is shown scaled to 18 x 18; the window icons come
  // through LoadIconA.
  HANDLE scaled = LoadImageA(module, MAKEINTRESOURCEA(IDI_NO_ENTRY), IMAGE_ICON, 18, 18, LR_DEFAULTCOLOR);
  ASSERT_NE(scaled, nullptr);
  // no_entry.ico stores only 15 x 15, so this checks that the scaled 18 x 18 icon really has that
  // size.
  EXPECT_EQ(IconSize(static_cast<HICON>(scaled)), std::make_pair(18, 18));
  for (int id : {IDI_REGULATOR, IDI_CHIP8, IDI_QUESTION_BOX})
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(id)), nullptr) << "icon " << id;
}

#else

TEST(StoredIcons, HoldEverySizeTheDialogsAskForAs32BitImagesWithMasks) {
  using namespace ico_layout;
  for (const IconCase& c : kIcons) {
    SCOPED_TRACE(c.file);
    Bytes b;
    ASSERT_TRUE(files::ReadFileBytes(std::string(VOLTAMIRE_RESOURCES) + "/" + c.file, &b));
    ASSERT_GE(b.size(), kDirectoryBytes);
    const le::ByteView file(b);
    EXPECT_EQ(file.U16(kTypeAt), kTypeIcon) << "not an icon";
    // The entry count must equal the listed sizes, so the loop reads only directory entries that
    // exist and none is left unchecked.
    ASSERT_EQ(file.U16(kCountAt), c.sizes.size());
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      auto [w, h] = c.sizes[i];
      const size_t entry = kDirectoryBytes + i * kEntryBytes;
      // The directory's width and height bytes are compared directly. Every size listed here is
      // below 256, so the byte value 0, which stands for 256, never arises.
      EXPECT_EQ(int(file.U8(entry + kEntryWidthAt)), w);
      EXPECT_EQ(int(file.U8(entry + kEntryHeightAt)), h);
      EXPECT_EQ(file.U16(entry + kEntryBitsAt), kBitsPerPixel);
      const uint32_t size = file.U32(entry + kEntrySizeAt), at = file.U32(entry + kEntryOffsetAt);
      // The image's range must lie inside the file before its header is read.
      ASSERT_TRUE(file.Has(at, size));
      EXPECT_EQ(size, ImageBytes(w, h)) << "colour and mask of " << w << "x" << h;
      EXPECT_EQ(file.U32(at + kInfoSizeAt), kInfoBytes);
      EXPECT_EQ(int(file.U32(at + kInfoWidthAt)), w);
      // The bitmap header's height counts the colour image and the mask stacked, so it is twice
      // the icon's height: 58 for the 16 x 29 hero.
      EXPECT_EQ(int(file.U32(at + kInfoHeightAt)), 2 * h);
      EXPECT_EQ(file.U16(at + kInfoBitsAt), kBitsPerPixel);
    }
  }
}

#endif

}  // namespace
