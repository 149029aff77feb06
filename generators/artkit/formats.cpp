/*
 * Encodes and decodes the stored picture formats. For DXT1, EncodeDdsDxt1 cuts the picture into
 * 4×4 blocks and EncodeDxt1Block codes each one. Fully opaque blocks go to stb_dxt, fully
 * transparent ones get a fixed block, and mixed ones get the local three-colour fit: a principal
 * axis, then least-squares refinement against the decoder's own 565 expansion. JPEG and PNG output
 * goes through stb_image_write, with Append collecting the bytes, and reading goes through
 * stb_image or the program's DDS reader. ICO writing and reading follow the offsets in ico_layout,
 * with colour rows stored bottom first and followed by a 1-bit mask.
 */
#include "formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stb_dxt.h"
#include "stb_image.h"
#include "stb_image_write.h"

#include "base/little_endian.h"
#include "intro/dds.h"
#include "intro/dds_layout.h"
#include "intro/tga_write.h"
#include "generators/artkit/ico_layout.h"

namespace artkit {
namespace {

// ---- DXT1 -----------------------------------------------------------------

struct Vec3 {
  // Components are on the 0..255 scale, not 0..1.
  float r, g, b;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Vec3 operator*(Vec3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float Dot(Vec3 a, Vec3 b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

uint16_t To565(Vec3 c) {
  // Each channel is rounded to 5, 6 or 5 bits and clamped, so fitted ends outside 0..255 saturate.
  // For example, green 128 gives lround(31.62) = 32.
  auto q = [](float v, int max) { return std::clamp(int(std::lround(v / 255.0f * max)), 0, max); };
  return uint16_t(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

Rgba8 From565(uint16_t c) {
  // Errors are measured against the colours the decoder will actually produce, not against the
  // unquantised ends.
  const Rgb8 rgb = ExpandRgb565(c);  // as the program's decoder does
  return {rgb.r, rgb.g, rgb.b, 255};
}

Vec3 ToVec(Rgba8 c) { return {float(c.r), float(c.g), float(c.b)}; }

// Palette of the three-colour mode: c0, c1, their mean, transparent.
void ThreeColourPalette(uint16_t c0, uint16_t c1, Vec3 out[3]) {
  Rgba8 a = From565(c0), b = From565(c1);
  out[0] = ToVec(a);
  out[1] = ToVec(b);
  // The mean uses integer division, which truncates: ends of 255 and 0 give 127.
  out[2] = {float((a.r + b.r) / 2), float((a.g + b.g) / 2), float((a.b + b.b) / 2)};
}

struct ThreeColourFit {
  uint16_t c0 = 0, c1 = 0;
  int index[16] = {};
  float error = 0;
};

// Transparent pixels take index 3, the transparent entry, and add no error. Each opaque pixel
// takes the nearest of the three palette colours by squared RGB distance, and error is the total
// of those distances.
ThreeColourFit Assign(const Vec3 colours[16], const bool opaque[16], uint16_t c0, uint16_t c1) {
  ThreeColourFit fit;
  fit.c0 = c0;
  fit.c1 = c1;
  Vec3 palette[3];
  ThreeColourPalette(c0, c1, palette);
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) {
      fit.index[i] = 3;
      continue;
    }
    int best = 0;
    // 1e30 exceeds any possible squared distance, which is at most 3 × 255².
    float bestError = 1e30f;
    for (int k = 0; k < 3; ++k) {
      Vec3 d = colours[i] - palette[k];
      float e = Dot(d, d);
      if (e < bestError) { bestError = e; best = k; }
    }
    fit.index[i] = best;
    fit.error += bestError;
  }
  return fit;
}

// Endpoints from the principal axis of the opaque colours, then a few rounds
// of least-squares refinement of the two ends given the chosen indexes.
ThreeColourFit FitThreeColour(const Vec3 colours[16], const bool opaque[16]) {
  Vec3 mean{0, 0, 0};
  int n = 0;
  for (int i = 0; i < 16; ++i)
    if (opaque[i]) { mean = mean + colours[i]; ++n; }
  // EncodeDxt1Block calls this only with 1 to 15 opaque pixels, so n is at least 1.
  mean = mean * (1.0f / n);
  // The sums are not divided by n, which scales the matrix but leaves its dominant direction
  // unchanged.
  float cov[6] = {};  // rr rg rb gg gb bb
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
    Vec3 d = colours[i] - mean;
    cov[0] += d.r * d.r; cov[1] += d.r * d.g; cov[2] += d.r * d.b;
    cov[3] += d.g * d.g; cov[4] += d.g * d.b; cov[5] += d.b * d.b;
  }
  // Power iteration from the channel that varies most (a fixed start such
  // as grey would miss colours that trade one channel against another).
  Vec3 axis{1, 0, 0};
  // Green replaces the red start only when its variance is strictly larger than red's and at least
  // blue's; blue needs to be strictly larger than both.
  if (cov[3] > cov[0] && cov[3] >= cov[5]) axis = {0, 1, 0};
  else if (cov[5] > cov[0] && cov[5] > cov[3]) axis = {0, 0, 1};
  for (int it = 0; it < 8; ++it) {
    Vec3 next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
              cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
              cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
    float len = std::sqrt(Dot(next, next));
    // When all opaque colours are equal the covariance is zero and the loop stops. The start axis
    // is kept, lo = hi = 0, and both ends equal the mean.
    if (len < 1e-6f) break;
    axis = next * (1.0f / len);
  }
  float lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
    // Projecting onto the axis and taking the extremes makes the two ends span every opaque colour
    // along that line.
    float t = Dot(colours[i] - mean, axis);
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  ThreeColourFit best = Assign(colours, opaque, To565(mean + axis * lo), To565(mean + axis * hi));
  for (int round = 0; round < 6; ++round) {
    // Minimise sum |(1-w) a + w b - p|^2 over a and b with w in {0, 1, 1/2}.
    float aa = 0, ab = 0, bb = 0;
    Vec3 ap{0, 0, 0}, bp{0, 0, 0};
    for (int i = 0; i < 16; ++i) {
      if (best.index[i] == 3) continue;
      // Index 0 puts all weight on a, index 1 all on b, and index 2 (the mean) half on each.
      float w = best.index[i] == 0 ? 0.0f : best.index[i] == 1 ? 1.0f : 0.5f;
      aa += (1 - w) * (1 - w); ab += (1 - w) * w; bb += w * w;
      ap = ap + colours[i] * (1 - w);
      bp = bp + colours[i] * w;
    }
    // Setting the gradient to zero gives the 2×2 system [aa ab; ab bb][a; b] = [ap; bp], solved
    // here by Cramer's rule. The determinant vanishes when every opaque pixel uses the same
    // weight, for example all index 2, so a and b cannot be told apart.
    float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) break;
    Vec3 a = (ap * bb - bp * ab) * (1.0f / det);
    Vec3 b = (bp * aa - ap * ab) * (1.0f / det);
    ThreeColourFit next = Assign(colours, opaque, To565(a), To565(b));
    // Rounding to 565 can make a solved pair worse, so only a strict improvement is kept, and at
    // most 6 rounds run.
    if (next.error >= best.error) break;
    best = next;
  }
  return best;
}

void PackBlock(uint16_t c0, uint16_t c1, uint32_t indexes, uint8_t out[8]) {
  // Fields are written little-endian at the offsets from dds_layout.
  le::Write16(out + dds_layout::kColour0At, c0);
  le::Write16(out + dds_layout::kColour1At, c1);
  le::Write32(out + dds_layout::kIndexesAt, indexes);
}

}  // namespace

void EncodeDxt1Block(const Rgba8 pixels[16], uint8_t out[8]) {
  bool opaque[16];
  int opaqueCount = 0;
  Vec3 colours[16];
  for (int i = 0; i < 16; ++i) {
    // The same alpha threshold of 128 is used for the ICO mask.
    opaque[i] = pixels[i].a >= 128;
    opaqueCount += opaque[i];
    colours[i] = ToVec(pixels[i]);
  }
  // A fully opaque block goes to stb's four-colour encoder with alpha forced to 255.
  if (opaqueCount == 16) {
    uint8_t rgba[64];
    for (int i = 0; i < 16; ++i) {
      rgba[i * 4] = pixels[i].r; rgba[i * 4 + 1] = pixels[i].g;
      rgba[i * 4 + 2] = pixels[i].b; rgba[i * 4 + 3] = 255;
    }
    stb_compress_dxt_block(out, rgba, 0, STB_DXT_HIGHQUAL);
    return;
  }
  if (opaqueCount == 0) {
    // c0 = c1 = 0 satisfies c0 <= c1, which selects the three-colour mode, and all-ones indexes
    // make every pixel index 3, transparent black.
    PackBlock(0, 0, 0xFFFFFFFFu, out);
    return;
  }
  ThreeColourFit fit = FitThreeColour(colours, opaque);
  // The three-colour mode is selected by c0 <= c1; swapping the ends swaps
  // indexes 0 and 1 and leaves the mean where it is.
  bool swap = fit.c0 > fit.c1;
  uint32_t indexes = 0;
  for (int i = 0; i < 16; ++i) {
    int k = fit.index[i];
    // XOR with 1 swaps indexes 0 and 1; index 2 (the mean) and index 3 (transparent) are left as
    // they are.
    if (swap && k < 2) k ^= 1;
    // Two bits per pixel: pixel 0, the block's top-left, occupies the lowest bits.
    indexes |= uint32_t(k) << (2 * i);
  }
  if (swap) std::swap(fit.c0, fit.c1);
  PackBlock(fit.c0, fit.c1, indexes, out);
}

// ---- DDS --------------------------------------------------------------------

Bytes EncodeDdsDxt1(const Picture& picture) {
  DxtPicture blocks{DxtFormat::kDxt1, picture.width, picture.height, {}};
  // Integer division means a partial block at the right or bottom edge is not encoded.
  const int blocksWide = picture.width / 4, blocksHigh = picture.height / 4;
  for (int by = 0; by < blocksHigh; ++by)
    for (int bx = 0; bx < blocksWide; ++bx) {
      Rgba8 block[16];
      // i % 4 is the column and i / 4 the row, which matches the index order packed in
      // EncodeDxt1Block.
      for (int i = 0; i < 16; ++i) block[i] = picture.at(bx * 4 + i % 4, by * 4 + i / 4);
      uint8_t out[8];
      EncodeDxt1Block(block, out);
      // Blocks are appended left to right within each block row, top row first.
      blocks.blocks.insert(blocks.blocks.end(), out, out + 8);
    }
  return WriteDds(blocks);
}

bool DecodeDdsDxt1(const Bytes& file, Picture* out, std::string* reason) {
  DxtPicture dds;
  if (!ParseDds(file.data(), file.size(), &dds, reason)) return false;
  if (dds.format != DxtFormat::kDxt1) {
    *reason = "not DXT1";
    return false;
  }
  if (dds.width % 4 || dds.height % 4) {
    *reason = "size not a multiple of 4";
    return false;
  }
  // The decoder returns the program's global Picture type, which is copied into artkit's Picture
  // here.
  const ::Picture rgba = DecodeDxt(dds);
  *out = Picture(dds.width, dds.height);
  std::memcpy(out->pixels.data(), rgba.pixels.data(), rgba.pixels.size());
  return true;
}

// ---- TGA --------------------------------------------------------------------

Bytes EncodeTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                          const std::vector<Rgba8>& palette) {
  std::vector<TgaColour> colours;
  // Each palette entry is converted field by field; each value in indexes is a position in this
  // list.
  for (const Rgba8& c : palette) colours.push_back({c.r, c.g, c.b, c.a});
  return WriteTgaIndexedRle(indexes, width, height, colours);
}

// ---- JPEG, PNG, stb_image -------------------------------------------------

namespace {
// stb_image_write calls this for each chunk of output, in order. The context is the Bytes vector
// being filled.
void Append(void* context, void* data, int size) {
  auto* b = static_cast<Bytes*>(context);
  auto* p = static_cast<uint8_t*>(data);
  b->insert(b->end(), p, p + size);
}
}  // namespace

Bytes EncodeJpeg(const Picture& picture, int quality) {
  // JPEG has no alpha, so only the three colour bytes of each pixel are kept, in the same
  // row-major order.
  std::vector<uint8_t> rgb(size_t(picture.width) * picture.height * 3);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    rgb[i * 3] = picture.pixels[i].r;
    rgb[i * 3 + 1] = picture.pixels[i].g;
    rgb[i * 3 + 2] = picture.pixels[i].b;
  }
  Bytes b;
  stbi_write_jpg_to_func(Append, &b, picture.width, picture.height, 3, rgb.data(), quality);
  return b;
}

Bytes EncodePng(const Picture& picture) {
  Bytes b;
  // Each row is width × 4 bytes, with Rgba8's four bytes in r, g, b, a order.
  stbi_write_png_to_func(Append, &b, picture.width, picture.height, 4, picture.pixels.data(),
                         picture.width * 4);
  return b;
}

bool DecodeWithStb(const Bytes& file, Picture* out, std::string* reason) {
  int w = 0, h = 0, n = 0;
  // stb_image takes an int length, so larger inputs are refused before the cast.
  if (file.size() > 0x7FFFFFFF) {
    *reason = "too large";
    return false;
  }
  // Requesting 4 channels makes stb return RGBA whatever the source holds; n reports only the
  // source's channel count.
  uint8_t* data = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  if (!data) {
    *reason = stbi_failure_reason();
    return false;
  }
  *out = Picture(w, h);
  // The buffer was allocated by stb, so it is released with stbi_image_free after the copy.
  std::memcpy(out->pixels.data(), data, size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

// ---- ICO --------------------------------------------------------------------

Bytes EncodeIco(const std::vector<Picture>& images) {
  using namespace ico_layout;
  // The header and every directory entry are allocated zeroed up front. Each entry is filled in as
  // its image is appended, and the reserved and colour-count fields stay zero.
  Bytes b(kDirectoryBytes + kEntryBytes * images.size(), 0);
  le::Write16(&b[kTypeAt], kTypeIcon);
  le::Write16(&b[kCountAt], uint16_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    const Picture& p = images[i];
    // at is the current end of the buffer, which is where this image starts.
    const size_t at = b.size(), size = ImageBytes(p.width, p.height);
    uint8_t* entry = &b[kDirectoryBytes + kEntryBytes * i];
    // Sizes of 256 and above are stored as 0, which the layout reads as 256.
    entry[kEntryWidthAt] = uint8_t(p.width >= 256 ? 0 : p.width);
    entry[kEntryHeightAt] = uint8_t(p.height >= 256 ? 0 : p.height);
    le::Write16(entry + kEntryPlanesAt, 1);
    le::Write16(entry + kEntryBitsAt, kBitsPerPixel);
    le::Write32(entry + kEntrySizeAt, uint32_t(size));
    le::Write32(entry + kEntryOffsetAt, uint32_t(at));

    b.resize(at + kInfoBytes, 0);
    uint8_t* info = &b[at];
    le::Write32(info + kInfoSizeAt, kInfoBytes);
    le::Write32(info + kInfoWidthAt, uint32_t(p.width));
    // The doubled height covers the colour rows followed by the mask rows.
    le::Write32(info + kInfoHeightAt, uint32_t(p.height * 2));
    le::Write16(info + kInfoPlanesAt, 1);
    le::Write16(info + kInfoBitsAt, kBitsPerPixel);
    le::Write32(info + kInfoImageSizeAt, uint32_t(size - kInfoBytes));
    for (int y = p.height - 1; y >= 0; --y)
      for (int x = 0; x < p.width; ++x) {
        Rgba8 c = p.at(x, y);
        // Fully transparent pixels are written as all zero, so no hidden colour is stored with
        // them.
        if (c.a == 0) c = {};
        b.insert(b.end(), {c.b, c.g, c.r, c.a});
      }
    // In the mask, a set bit marks alpha below 128, and the most significant bit is the leftmost
    // pixel. For a width of 16, MaskStride is 4 bytes, and pixel 9 sets byte 1, bit 0x40.
    for (int y = p.height - 1; y >= 0; --y) {
      Bytes row(MaskStride(p.width), 0);
      for (int x = 0; x < p.width; ++x)
        if (p.at(x, y).a < 128) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      b.insert(b.end(), row.begin(), row.end());
    }
  }
  return b;
}

// Each image is read only after its entry, bitmap header and full size have been checked against
// the file, and the first failure stops the read with a reason.
bool DecodeIco(const Bytes& file, std::vector<Picture>* out, std::string* reason) {
  using namespace ico_layout;
  const le::ByteView view(file);
  const unsigned count = view.U16(kCountAt);
  if (!view.Has(0, kDirectoryBytes) || view.U16(kReservedAt) != 0 || view.U16(kTypeAt) != kTypeIcon ||
      count == 0) {
    *reason = "not an icon file";
    return false;
  }
  out->clear();
  for (unsigned i = 0; i < count; ++i) {
    const size_t entry = kDirectoryBytes + kEntryBytes * i;
    const uint32_t size = view.U32(entry + kEntrySizeAt), at = view.U32(entry + kEntryOffsetAt);
    int width = view.U8(entry + kEntryWidthAt), height = view.U8(entry + kEntryHeightAt);
    // A stored size of 0 means 256.
    if (width == 0) width = 256;
    if (height == 0) height = 256;
    if (!view.Has(entry, kEntryBytes) || !view.Has(at, size) || !view.Has(at, kInfoBytes)) {
      *reason = "entry outside the file";
      return false;
    }
    if (view.U32(at + kInfoSizeAt) != kInfoBytes || view.U16(at + kInfoBitsAt) != kBitsPerPixel ||
        view.U32(at + kInfoCompressionAt) != 0) {
      *reason = "entry is not an uncompressed 32-bit bitmap";
      return false;
    }
    // The bitmap header must give twice the directory height, because the colour rows are followed
    // by the mask rows.
    if (int(view.U32(at + kInfoWidthAt)) != width || int(view.U32(at + kInfoHeightAt)) != 2 * height) {
      *reason = "bitmap size differs from its directory entry";
      return false;
    }
    // The whole image, including the mask, must lie within the file, although only the colour rows
    // are read.
    if (!view.Has(at, ImageBytes(width, height))) {
      *reason = "truncated bitmap";
      return false;
    }
    const size_t pixels = at + kInfoBytes;
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Stored rows run bottom first, so picture row y comes from stored row height - 1 - y.
        // Bytes are reordered from BGRA to RGBA, and transparency comes from the alpha channel
        // alone; the mask is not read.
        const uint8_t* s = file.data() + pixels + (size_t(height - 1 - y) * width + x) * kPixelBytes;
        p.at(x, y) = {s[2], s[1], s[0], s[3]};
      }
    out->push_back(std::move(p));
  }
  return true;
}

}  // namespace artkit
