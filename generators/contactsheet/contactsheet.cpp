// contactsheet RESOURCES_DIR OUTPUT_PNG: every picture and icon as stored in
// the resources, decoded back and enlarged on one sheet, for judging them at a
// glance. Transparent parts show over a checkerboard.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "font.h"
#include "formats.h"
#include "base/file_bytes.h"

namespace {

using artkit::Picture;
using artkit::Rgba8;

// Chooses what shows beneath a tile's transparent pixels.
enum class Backdrop { kChecker, kPaper, kWater };

// A picture drawn enlarged by a whole-number scale, with its label underneath.
struct Tile {
  Picture picture;
  int scale;
  std::string label;
  Backdrop backdrop;
};

Rgba8 Over(Rgba8 under, Rgba8 over) {
  int a = over.a;
  // This is straight-alpha compositing in 8 bits, with +127 for rounding; the result is always
  // opaque. White at alpha 128 over black gives (255 × 128 + 127) / 255 = 128.
  auto mix = [a](int u, int o) { return uint8_t((o * a + u * (255 - a) + 127) / 255); };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), 255};
}

class Sheet {
 public:
  Sheet(int width, int height) : canvas_(width, height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The background is a vertical gradient from 30 at the top to just under 44 at the bottom,
        // with blue 6 higher.
        int v = 30 + 14 * y / height;
        canvas_.at(x, y) = {uint8_t(v), uint8_t(v), uint8_t(v + 6), 255};
      }
  }
  // Each sheet pixel reads picture pixel (x / scale, y / scale), a nearest-neighbour enlargement.
  // The backdrop uses the tile's own coordinates, so checker squares are always 8 sheet pixels
  // wide whatever the scale.
  void Place(const Tile& t, int left, int top, const Picture* water) {
    int w = t.picture.width * t.scale, h = t.picture.height * t.scale;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Rgba8 under;
        switch (t.backdrop) {
          case Backdrop::kChecker: {
            bool dark = ((x / 8) + (y / 8)) % 2;
            under = dark ? Rgba8{96, 96, 104, 255} : Rgba8{150, 150, 158, 255};
            break;
          }
          case Backdrop::kPaper: {
            // The red channel rises diagonally from 230 to just under 255, with green and blue at
            // full.
            int g = 230 + 25 * (x + y) / (w + h);
            under = {uint8_t(g), 255, 255, 255};
            break;
          }
          case Backdrop::kWater:
            // The water picture repeats by modulo; without it, a flat dark teal is used.
            under = water ? water->at(x % water->width, y % water->height) : Rgba8{0, 60, 80, 255};
            break;
        }
        Set(left + x, top + y, Over(under, t.picture.at(x / t.scale, y / t.scale)));
      }
    Text(left, top + h + 4, t.label);
  }
  void Text(int x, int y, const std::string& s) {
    // Text is drawn at one canvas unit per font cell on a canvas just wide enough for it, then
    // composited over whatever is already on the sheet.
    artkit::Canvas c(int(artkit::TextWidth(s, 1)) + 1, artkit::kGlyphHeight);
    artkit::DrawText(c, 0, 0, s, 1, artkit::Rgb(220, 220, 210));
    Picture p = c.ToPicture();
    for (int j = 0; j < p.height; ++j)
      for (int i = 0; i < p.width; ++i) Set(x + i, y + j, Over(Get(x + i, y + j), p.at(i, j)));
  }
  const Picture& picture() const { return canvas_; }

 private:
  // Writes outside the sheet are dropped, so labels that run past its edges are clipped.
  void Set(int x, int y, Rgba8 c) {
    if (x >= 0 && y >= 0 && x < canvas_.width && y < canvas_.height) canvas_.at(x, y) = c;
  }
  Rgba8 Get(int x, int y) const {
    if (x >= 0 && y >= 0 && x < canvas_.width && y < canvas_.height) return canvas_.at(x, y);
    return {};
  }
  Picture canvas_;
};

bool Load(const std::string& path, artkit::Bytes* bytes) {
  if (files::ReadFileBytes(path, bytes)) return true;
  std::fprintf(stderr, "contactsheet: cannot read %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: contactsheet RESOURCES_DIR OUTPUT_PNG\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<Tile> tiles;
  bool ok = true;
  std::string reason;
  Picture water;
  bool haveWater = false;

  struct Stored {
    const char* file;
    const char* label;
    int scale;
    Backdrop backdrop;
  };
  const Stored pictures[] = {
      {"water.jpg", "1003 water.jpg 512x512", 1, Backdrop::kChecker},
      {"schematic.tga", "1002 schematic.tga 512x358 (over the view's backdrop)", 1, Backdrop::kPaper},
      {"chip.dds", "1001 chip.dds 128x128 x2", 2, Backdrop::kChecker},
      {"chip.dds", "1001 over the water, actual size", 1, Backdrop::kWater},
      {"crate.jpg", "1004 crate.jpg 128x128 x2", 2, Backdrop::kChecker},
      {"crate_face.jpg", "1005 crate_face.jpg 128x128 x2", 2, Backdrop::kChecker},
  };
  for (const Stored& s : pictures) {
    artkit::Bytes bytes;
    // A failed file is recorded in ok and skipped; the sheet is still written with everything that
    // did load.
    if (!Load(dir + "/" + s.file, &bytes)) { ok = false; continue; }
    Picture p;
    // .dds files go through the program's own DXT1 reader, and every other file through stb_image.
    bool decoded = std::string(s.file).find(".dds") != std::string::npos
                       ? artkit::DecodeDdsDxt1(bytes, &p, &reason)
                       : artkit::DecodeWithStb(bytes, &p, &reason);
    if (!decoded) {
      std::fprintf(stderr, "contactsheet: %s: %s\n", s.file, reason.c_str());
      ok = false;
      continue;
    }
    // The decoded water picture is kept as the texture for kWater backdrops.
    if (std::string(s.file) == "water.jpg") { water = p; haveWater = true; }
    tiles.push_back({p, s.scale, s.label, s.backdrop});
  }

  const char* icons[] = {"regulator.ico", "chip8.ico", "smile.ico", "cool.ico",
                         "question_box.ico", "hero.ico", "no_entry.ico", "map.ico"};
  for (int i = 0; i < 8; ++i) {
    artkit::Bytes bytes;
    if (!Load(dir + "/" + icons[i], &bytes)) { ok = false; continue; }
    std::vector<Picture> images;
    if (!artkit::DecodeIco(bytes, &images, &reason)) {
      std::fprintf(stderr, "contactsheet: %s: %s\n", icons[i], reason.c_str());
      ok = false;
      continue;
    }
    for (const Picture& p : images) {
      // The scale depends on width: up to 16 pixels gives 6, up to 32 gives 4, and larger gives 3,
      // so a 48-pixel icon becomes 144 pixels wide.
      int scale = p.width <= 16 ? 6 : p.width <= 32 ? 4 : 3;
      tiles.push_back({p, scale,
                       "icon " + std::to_string(i + 1) + " " + std::to_string(p.width) + "x" +
                           std::to_string(p.height) + " x" + std::to_string(scale),
                       Backdrop::kChecker});
    }
  }

  // Flow the tiles into rows.
  const int kWidth = 1080, kGap = 16, kLabel = 16;
  std::vector<std::pair<int, int>> at;
  // The first row starts 20 pixels lower to leave room for the title line.
  int x = kGap, y = kGap + 20, rowHeight = 0;
  for (const Tile& t : tiles) {
    // The height reserves kLabel pixels for the label, and the width is at least the label's
    // width.
    int w = t.picture.width * t.scale, h = t.picture.height * t.scale + kLabel;
    w = std::max(w, int(artkit::TextWidth(t.label, 1)));
    // A tile moves to a new row when it would pass the right margin, unless it is already first in
    // its row. An over-wide tile therefore gets a row to itself instead of wrapping again.
    if (x + w > kWidth - kGap && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    at.push_back({x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
  }
  // The sheet's height comes from the bottom of the last row.
  Sheet sheet(kWidth, y + rowHeight + kGap);
  sheet.Text(kGap, kGap, "Voltamire content: pictures and icons as stored, decoded back");
  for (size_t i = 0; i < tiles.size(); ++i)
    sheet.Place(tiles[i], at[i].first, at[i].second, haveWater ? &water : nullptr);
  if (!files::WriteFileBytes(argv[2], artkit::EncodePng(sheet.picture()))) {
    std::fprintf(stderr, "contactsheet: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("  contact sheet    %s\n", argv[2]);
  // The exit status is 1 when any input failed, even though the sheet was written.
  return ok ? 0 : 1;
}
