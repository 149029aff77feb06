#include "formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "stb_dxt.h"
#include "stb_image.h"
#include "stb_image_write.h"

#include "base/little_endian.h"
#include "intro/dds.h"

namespace artkit {
namespace {

// Bounds-checked little-endian reads; Ok() turns false on any overrun.
class Reader {
 public:
  explicit Reader(const Bytes& b) : b_(b) {}
  bool Has(size_t offset, size_t count) const {
    return offset <= b_.size() && count <= b_.size() - offset;
  }
  unsigned U8(size_t o) { return Has(o, 1) ? b_[o] : Fail(); }
  unsigned U16(size_t o) { return Has(o, 2) ? le::Read16(&b_[o]) : Fail(); }
  uint32_t U32(size_t o) { return Has(o, 4) ? le::Read32(&b_[o]) : Fail(); }
  bool Ok() const { return ok_; }

 private:
  unsigned Fail() { ok_ = false; return 0; }
  const Bytes& b_;
  bool ok_ = true;
};

// ---- DXT1 -----------------------------------------------------------------

struct Vec3 {
  float r, g, b;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Vec3 operator*(Vec3 a, float s) { return {a.r * s, a.g * s, a.b * s}; }
float Dot(Vec3 a, Vec3 b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

uint16_t To565(Vec3 c) {
  auto q = [](float v, int max) { return std::clamp(int(std::lround(v / 255.0f * max)), 0, max); };
  return uint16_t(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

Rgba8 From565(unsigned c) {
  unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

Vec3 ToVec(Rgba8 c) { return {float(c.r), float(c.g), float(c.b)}; }

// Palette of the three-colour mode: c0, c1, their mean, transparent.
void ThreeColourPalette(uint16_t c0, uint16_t c1, Vec3 out[3]) {
  Rgba8 a = From565(c0), b = From565(c1);
  out[0] = ToVec(a);
  out[1] = ToVec(b);
  out[2] = {float((a.r + b.r) / 2), float((a.g + b.g) / 2), float((a.b + b.b) / 2)};
}

struct ThreeColourFit {
  uint16_t c0 = 0, c1 = 0;
  int index[16] = {};
  float error = 0;
};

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
  mean = mean * (1.0f / n);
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
  if (cov[3] > cov[0] && cov[3] >= cov[5]) axis = {0, 1, 0};
  else if (cov[5] > cov[0] && cov[5] > cov[3]) axis = {0, 0, 1};
  for (int it = 0; it < 8; ++it) {
    Vec3 next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
              cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
              cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
    float len = std::sqrt(Dot(next, next));
    if (len < 1e-6f) break;
    axis = next * (1.0f / len);
  }
  float lo = 1e30f, hi = -1e30f;
  for (int i = 0; i < 16; ++i) {
    if (!opaque[i]) continue;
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
      float w = best.index[i] == 0 ? 0.0f : best.index[i] == 1 ? 1.0f : 0.5f;
      aa += (1 - w) * (1 - w); ab += (1 - w) * w; bb += w * w;
      ap = ap + colours[i] * (1 - w);
      bp = bp + colours[i] * w;
    }
    float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f) break;
    Vec3 a = (ap * bb - bp * ab) * (1.0f / det);
    Vec3 b = (bp * aa - ap * ab) * (1.0f / det);
    ThreeColourFit next = Assign(colours, opaque, To565(a), To565(b));
    if (next.error >= best.error) break;
    best = next;
  }
  return best;
}

void PackBlock(uint16_t c0, uint16_t c1, uint32_t indexes, uint8_t out[8]) {
  out[0] = uint8_t(c0); out[1] = uint8_t(c0 >> 8);
  out[2] = uint8_t(c1); out[3] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indexes >> (8 * i));
}

}  // namespace

void EncodeDxt1Block(const Rgba8 pixels[16], uint8_t out[8]) {
  bool opaque[16];
  int opaqueCount = 0;
  Vec3 colours[16];
  for (int i = 0; i < 16; ++i) {
    opaque[i] = pixels[i].a >= 128;
    opaqueCount += opaque[i];
    colours[i] = ToVec(pixels[i]);
  }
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
    if (swap && k < 2) k ^= 1;
    indexes |= uint32_t(k) << (2 * i);
  }
  if (swap) std::swap(fit.c0, fit.c1);
  PackBlock(fit.c0, fit.c1, indexes, out);
}

void DecodeDxt1Block(const uint8_t in[8], Rgba8 pixels[16]) {
  unsigned c0 = le::Read16(in), c1 = le::Read16(in + 2);
  Rgba8 a = From565(c0), b = From565(c1);
  Rgba8 palette[4] = {a, b, {}, {}};
  if (c0 > c1) {
    palette[2] = {uint8_t((2 * a.r + b.r) / 3), uint8_t((2 * a.g + b.g) / 3), uint8_t((2 * a.b + b.b) / 3), 255};
    palette[3] = {uint8_t((a.r + 2 * b.r) / 3), uint8_t((a.g + 2 * b.g) / 3), uint8_t((a.b + 2 * b.b) / 3), 255};
  } else {
    palette[2] = {uint8_t((a.r + b.r) / 2), uint8_t((a.g + b.g) / 2), uint8_t((a.b + b.b) / 2), 255};
    palette[3] = {0, 0, 0, 0};
  }
  uint32_t indexes = le::Read32(in + 4);
  for (int i = 0; i < 16; ++i) pixels[i] = palette[(indexes >> (2 * i)) & 3];
}

bool BlockUsesTransparency(const uint8_t in[8]) {
  unsigned c0 = le::Read16(in), c1 = le::Read16(in + 2);
  if (c0 > c1) return false;
  uint32_t indexes = le::Read32(in + 4);
  for (int i = 0; i < 16; ++i)
    if (((indexes >> (2 * i)) & 3) == 3) return true;
  return false;
}

// ---- DDS --------------------------------------------------------------------

namespace dds {
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kFourCcFlag = 0x4;
constexpr uint32_t kDxt1 = 0x31545844;  // "DXT1"
// Offsets in the file (the magic comes first).
constexpr size_t kOffHeight = 12, kOffWidth = 16;
constexpr size_t kOffPixelFlags = 80, kOffFourCc = 84, kOffData = 128;
}  // namespace dds

Bytes EncodeDdsDxt1(const Picture& picture) {
  DxtPicture blocks{DxtFormat::kDxt1, picture.width, picture.height, {}};
  const int blocksWide = picture.width / 4, blocksHigh = picture.height / 4;
  for (int by = 0; by < blocksHigh; ++by)
    for (int bx = 0; bx < blocksWide; ++bx) {
      Rgba8 block[16];
      for (int i = 0; i < 16; ++i) block[i] = picture.at(bx * 4 + i % 4, by * 4 + i / 4);
      uint8_t out[8];
      EncodeDxt1Block(block, out);
      blocks.blocks.insert(blocks.blocks.end(), out, out + 8);
    }
  return WriteDds(blocks);
}

bool DecodeDdsDxt1(const Bytes& file, Picture* out, std::string* reason) {
  Reader r(file);
  if (r.U32(0) != dds::kMagic || r.U32(4) != dds::kHeaderSize) {
    *reason = "not a DDS file";
    return false;
  }
  if (!(r.U32(dds::kOffPixelFlags) & dds::kFourCcFlag) || r.U32(dds::kOffFourCc) != dds::kDxt1) {
    *reason = "not DXT1";
    return false;
  }
  uint32_t width = r.U32(dds::kOffWidth), height = r.U32(dds::kOffHeight);
  if (!r.Ok() || width == 0 || height == 0 || width > 8192 || height > 8192 || width % 4 || height % 4) {
    *reason = "unsupported size";
    return false;
  }
  size_t dataSize = size_t(width / 4) * (height / 4) * 8;
  if (!r.Has(dds::kOffData, dataSize)) {
    *reason = "truncated";
    return false;
  }
  *out = Picture(int(width), int(height));
  const uint8_t* data = file.data() + dds::kOffData;
  for (uint32_t by = 0; by < height / 4; ++by)
    for (uint32_t bx = 0; bx < width / 4; ++bx) {
      Rgba8 block[16];
      DecodeDxt1Block(data + (size_t(by) * (width / 4) + bx) * 8, block);
      for (int i = 0; i < 16; ++i) out->at(int(bx * 4 + i % 4), int(by * 4 + i / 4)) = block[i];
    }
  return true;
}

// ---- TGA --------------------------------------------------------------------

Bytes EncodeTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                          const std::vector<Rgba8>& palette) {
  constexpr int kColourMapped = 1, kRleColourMapped = 9, kTopLeftOrigin = 0x20;
  Bytes b;
  b.push_back(0);  // no image id
  b.push_back(kColourMapped);
  b.push_back(kRleColourMapped);
  le::Append16(&b, 0);                        // first palette entry
  le::Append16(&b, unsigned(palette.size()));  // palette length
  b.push_back(32);                    // bits per palette entry
  le::Append16(&b, 0);                        // x origin
  le::Append16(&b, 0);                        // y origin
  le::Append16(&b, unsigned(width));
  le::Append16(&b, unsigned(height));
  b.push_back(8);  // bits per pixel
  b.push_back(kTopLeftOrigin);
  for (const Rgba8& c : palette) {
    b.push_back(c.b); b.push_back(c.g); b.push_back(c.r); b.push_back(c.a);
  }
  constexpr int kMaxPacket = 128;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = indexes.data() + size_t(y) * width;
    int x = 0;
    auto runLength = [&](int at) {
      int n = 1;
      while (at + n < width && n < kMaxPacket && row[at + n] == row[at]) ++n;
      return n;
    };
    while (x < width) {
      int run = runLength(x);
      if (run >= 2) {
        b.push_back(uint8_t(0x80 | (run - 1)));
        b.push_back(row[x]);
        x += run;
        continue;
      }
      // Literal packet up to the next run of three or more.
      int n = 0;
      while (x + n < width && n < kMaxPacket && (n == 0 || runLength(x + n) < 3)) ++n;
      b.push_back(uint8_t(n - 1));
      b.insert(b.end(), row + x, row + x + n);
      x += n;
    }
  }
  return b;
}

// ---- JPEG, PNG, stb_image -------------------------------------------------

namespace {
void Append(void* context, void* data, int size) {
  auto* b = static_cast<Bytes*>(context);
  auto* p = static_cast<uint8_t*>(data);
  b->insert(b->end(), p, p + size);
}
}  // namespace

Bytes EncodeJpeg(const Picture& picture, int quality) {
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
  stbi_write_png_to_func(Append, &b, picture.width, picture.height, 4, picture.pixels.data(),
                         picture.width * 4);
  return b;
}

bool DecodeWithStb(const Bytes& file, Picture* out, std::string* reason) {
  int w = 0, h = 0, n = 0;
  if (file.size() > 0x7FFFFFFF) {
    *reason = "too large";
    return false;
  }
  uint8_t* data = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
  if (!data) {
    *reason = stbi_failure_reason();
    return false;
  }
  *out = Picture(w, h);
  std::memcpy(out->pixels.data(), data, size_t(w) * h * 4);
  stbi_image_free(data);
  return true;
}

// ---- ICO --------------------------------------------------------------------

namespace ico {
constexpr size_t kDirectorySize = 6, kEntrySize = 16, kInfoHeaderSize = 40;
constexpr size_t kOffCount = 4;
// Within an entry.
constexpr size_t kOffWidth = 0, kOffHeight = 1, kOffBytes = 8, kOffImage = 12;
// Within the bitmap header.
constexpr size_t kOffBmpWidth = 4, kOffBmpHeight = 8, kOffBitCount = 14, kOffCompression = 16;
size_t MaskStride(int width) { return size_t((width + 31) / 32) * 4; }
}  // namespace ico

Bytes EncodeIco(const std::vector<Picture>& images) {
  Bytes b;
  le::Append16(&b, 0);  // reserved
  le::Append16(&b, 1);  // icon
  le::Append16(&b, unsigned(images.size()));
  size_t offset = ico::kDirectorySize + ico::kEntrySize * images.size();
  std::vector<Bytes> bodies;
  for (const Picture& p : images) {
    Bytes body;
    size_t maskStride = ico::MaskStride(p.width);
    size_t pixelBytes = size_t(p.width) * p.height * 4, maskBytes = maskStride * p.height;
    le::Append32(&body, ico::kInfoHeaderSize);
    le::Append32(&body, uint32_t(p.width));
    le::Append32(&body, uint32_t(p.height * 2));  // colour rows and mask rows
    le::Append16(&body, 1);                       // planes
    le::Append16(&body, 32);                      // bits per pixel
    le::Append32(&body, 0);                       // uncompressed
    le::Append32(&body, uint32_t(pixelBytes + maskBytes));
    for (int i = 0; i < 4; ++i) le::Append32(&body, 0);
    for (int y = p.height - 1; y >= 0; --y)
      for (int x = 0; x < p.width; ++x) {
        Rgba8 c = p.at(x, y);
        if (c.a == 0) c = {};
        body.push_back(c.b); body.push_back(c.g); body.push_back(c.r); body.push_back(c.a);
      }
    for (int y = p.height - 1; y >= 0; --y) {
      Bytes row(maskStride, 0);
      for (int x = 0; x < p.width; ++x)
        if (p.at(x, y).a < 128) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      body.insert(body.end(), row.begin(), row.end());
    }
    b.push_back(uint8_t(p.width >= 256 ? 0 : p.width));
    b.push_back(uint8_t(p.height >= 256 ? 0 : p.height));
    b.push_back(0);  // colours in palette
    b.push_back(0);  // reserved
    le::Append16(&b, 1);     // planes
    le::Append16(&b, 32);    // bits per pixel
    le::Append32(&b, uint32_t(body.size()));
    le::Append32(&b, uint32_t(offset));
    offset += body.size();
    bodies.push_back(std::move(body));
  }
  for (const Bytes& body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

bool DecodeIco(const Bytes& file, std::vector<Picture>* out, std::string* reason) {
  Reader r(file);
  unsigned count = r.U16(ico::kOffCount);
  if (!r.Ok() || r.U16(0) != 0 || r.U16(2) != 1 || count == 0) {
    *reason = "not an icon file";
    return false;
  }
  out->clear();
  for (unsigned i = 0; i < count; ++i) {
    size_t entry = ico::kDirectorySize + ico::kEntrySize * i;
    uint32_t size = r.U32(entry + ico::kOffBytes), at = r.U32(entry + ico::kOffImage);
    int width = int(r.U8(entry + ico::kOffWidth)), height = int(r.U8(entry + ico::kOffHeight));
    if (width == 0) width = 256;
    if (height == 0) height = 256;
    if (!r.Ok() || !r.Has(at, size)) {
      *reason = "entry outside the file";
      return false;
    }
    if (r.U32(at) != ico::kInfoHeaderSize || r.U16(at + ico::kOffBitCount) != 32 ||
        r.U32(at + ico::kOffCompression) != 0) {
      *reason = "entry is not an uncompressed 32-bit bitmap";
      return false;
    }
    if (int(r.U32(at + ico::kOffBmpWidth)) != width || int(r.U32(at + ico::kOffBmpHeight)) != 2 * height) {
      *reason = "bitmap size differs from its directory entry";
      return false;
    }
    size_t pixels = at + ico::kInfoHeaderSize;
    if (!r.Has(pixels, size_t(width) * height * 4 + ico::MaskStride(width) * height)) {
      *reason = "truncated bitmap";
      return false;
    }
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t* s = file.data() + pixels + (size_t(height - 1 - y) * width + x) * 4;
        p.at(x, y) = {s[2], s[1], s[0], s[3]};
      }
    out->push_back(std::move(p));
  }
  return true;
}

}  // namespace artkit
