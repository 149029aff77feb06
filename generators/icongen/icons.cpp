// Pixel art for the eight icons. The small faces, the sign and the figure are
// drawn by hand as character maps; the packages, the question box and the map
// are built from shapes placed on whole pixels, so every size stays crisp.
#include "icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "font.h"
#include "noise.h"

namespace icongen {
namespace {

using artkit::Picture;
using artkit::Rgba8;

// Builds a colour with opaque alpha unless alpha is given; each component is cast to uint8_t, so
// callers keep it in 0..255.
Rgba8 C(int r, int g, int b, int a = 255) { return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)}; }

using Palette = std::map<char, Rgba8>;

// A picture from rows of characters; '.' is transparent, every other
// character must be in the palette and every row as wide as the first.
Picture FromMap(const std::vector<std::string>& rows, const Palette& palette) {
  // Width is taken from the first row, so rows must hold at least one entry; every row, including
  // the first, is then checked against it.
  int width = int(rows[0].size()), height = int(rows.size());
  Picture p(width, height);
  for (int y = 0; y < height; ++y) {
    // A row of another length stops the whole generator with exit status 1 and a message naming
    // the row, rather than producing a partial picture.
    if (int(rows[y].size()) != width) {
      std::fprintf(stderr, "icongen: row %d is %zu wide, not %d\n", y, rows[y].size(), width);
      std::exit(1);
    }
    for (int x = 0; x < width; ++x) {
      char ch = rows[y][x];
      // '.' pixels are skipped, not written, so they keep the value the new Picture starts with.
      if (ch == '.') continue;
      auto it = palette.find(ch);
      // A character missing from the palette also exits with status 1, naming the character.
      if (it == palette.end()) {
        std::fprintf(stderr, "icongen: no colour for '%c'\n", ch);
        std::exit(1);
      }
      p.at(x, y) = it->second;
    }
  }
  return p;
}

// Clipped write: coordinates outside the picture are silently ignored, which lets Fill, Tiny,
// Text5x7 and the offset shadow in QuestionBox run past the edges.
void Put(Picture& p, int x, int y, Rgba8 c) {
  if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.at(x, y) = c;
}

// Both corners are included, so Fill(p, 6, 12, 25, 12, c) paints one row of 20 pixels; with x1 <
// x0 or y1 < y0 nothing is drawn.
void Fill(Picture& p, int x0, int y0, int x1, int y1, Rgba8 c) {  // inclusive
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Put(p, x, y, c);
}

Rgba8 Shade(Rgba8 c, float f) {
  auto s = [f](int v) { return uint8_t(std::lround(std::fmin(255.0f, std::fmax(0.0f, v * f)))); };
  return {s(c.r), s(c.g), s(c.b), c.a};
}

// Blends all four channels, alpha included, with rounding; t = 0 gives a and t = 1 gives b, and t
// is not clamped. Halfway between 246 and 196 is 221.
Rgba8 Lerp(Rgba8 a, Rgba8 b, float t) {
  auto l = [t](int u, int v) { return uint8_t(std::lround(u + (v - u) * t)); };
  return {l(a.r, b.r), l(a.g, b.g), l(a.b, b.b), l(a.a, b.a)};
}

// Dark outline on every transparent pixel that touches the shape (4-way).
void Outline(Picture& p, Rgba8 ink) {
  // Neighbours are read from this copy so that ink laid in this pass never counts as shape;
  // reading p directly would let the outline creep outward row after row.
  Picture src = p;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // Only pixels with alpha 0 can take ink, and only a neighbour with alpha 255 triggers it. A
      // half-transparent pixel, such as the alpha-70 shadow in Dip8, neither receives an outline
      // nor causes one.
      if (src.at(x, y).a) continue;
      const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
      for (int i = 0; i < 4; ++i) {
        int nx = x + dx[i], ny = y + dy[i];
        if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && src.at(nx, ny).a == 255) {
          p.at(x, y) = ink;
          break;
        }
      }
    }
}

// 3 x 5 capitals and digits for the smallest markings.
const std::map<char, std::vector<std::string>> kTiny = {
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"##.", "..#", ".#.", "#..", "###"}}, {'3', {"##.", "..#", ".#.", "..#", "##."}},
    {'B', {"##.", "#.#", "##.", "#.#", "##."}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'K', {"#.#", "##.", "#..", "##.", "#.#"}},
    {'L', {"#..", "#..", "#..", "#..", "###"}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {' ', {"...", "...", "...", "...", "..."}},
};

// Each glyph is 3 wide with a one-column gap and no gap after the last, so a three-character
// string is 3 * 4 - 1 = 11 pixels wide.
int TinyWidth(const std::string& s) { return int(s.size()) * 4 - 1; }

void Tiny(Picture& p, int x, int y, const std::string& s, Rgba8 c) {
  for (char ch : s) {
    // kTiny.at throws std::out_of_range for a character with no glyph, so only the listed
    // capitals, digits and the space can be drawn.
    const auto& g = kTiny.at(ch);
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if (g[j][i] == '#') Put(p, x + i, y + j, c);
    x += 4;
  }
}

// The bit test takes bit 4 of each 5-bit row as the leftmost column, and each character advances 6
// pixels, leaving a one-column gap. A string of n characters is therefore n * 6 - 1 wide.
void Text5x7(Picture& p, int x, int y, const std::string& s, Rgba8 c) {
  for (char ch : s) {
    for (int row = 0; row < 7; ++row) {
      unsigned bits = 0;
      artkit::GlyphRow(static_cast<unsigned char>(ch), row, &bits);
      for (int col = 0; col < 5; ++col)
        if (bits & (1u << (4 - col))) Put(p, x + col, y + row, c);
    }
    x += 6;
  }
}

// ---- 1: the regulator in its power package ---------------------------------

const Rgba8 kMetalInk = C(40, 42, 50);
const Rgba8 kBodyInk = C(14, 14, 18);

// Gives a piecewise-linear brightness over five equal segments of t. For t = 0.5, f = 2.5 and i =
// 2, so m = 0.58 + (0.84 - 0.58) * 0.5 = 0.71, and red becomes int(228 * 0.71) = 161.
Rgba8 TabMetal(float t) {  // t: 0 top .. 1 bottom
  const float v[] = {0.95f, 0.80f, 0.58f, 0.84f, 0.68f, 0.52f};
  float f = t * 5;
  // The clamp to 4 matters at t = 1: there f = 5, and without the clamp v[i + 1] would read past
  // the six entries. With the clamp the last segment is used at its end, giving 0.52.
  int i = std::min(4, int(f));
  float m = v[i] + (v[i + 1] - v[i]) * (f - i);
  return C(int(228 * m), int(232 * m), int(240 * m));
}

// Drawn back to front: the metal tab first, then the body over the tab's last row, then the leads,
// and Outline last so it rings everything at once.
Picture Regulator32() {
  Picture p(32, 32);
  // Tab with chamfered top corners and the mounting hole.
  for (int y = 1; y <= 12; ++y)
    for (int x = 7; x <= 24; ++x) {
      // Chamfer: cut is 2 on row 1 and 1 on row 2, so 2 and then 1 pixels are dropped at each
      // side. From row 3 on, cut is at most 0 and the full span 7..24 is kept.
      int cut = 2 - (y - 1);
      if (cut > 0 && (x < 7 + cut || x > 24 - cut)) continue;
      // Distance from the pixel centre to (16, 6). Below 2.3 the pixel stays empty, which forms
      // the hole. Up to 3.4 a rim is shaded: 1.1 below the centre (dy > 0) and 0.7 above it.
      float dx = x + 0.5f - 16, dy = y + 0.5f - 6;
      float d = std::hypot(dx, dy);
      if (d < 2.3f) continue;
      // (y - 1) / 11 maps rows 1..12 onto t = 0..1.
      Rgba8 m = TabMetal((y - 1) / 11.0f);
      if (d < 3.4f) m = Shade(m, dy > 0 ? 1.1f : 0.7f);
      if (x == 24) m = Shade(m, 0.75f);
      p.at(x, y) = m;
    }
  // Black moulded body with lit top edge, marking.
  Fill(p, 6, 12, 25, 22, C(30, 30, 36));
  Fill(p, 6, 12, 25, 12, C(84, 84, 96));
  Fill(p, 6, 13, 6, 22, C(56, 56, 64));
  Fill(p, 6, 22, 25, 22, C(20, 20, 24));
  // Centres the marking: a four-character string is 15 wide, so it starts at 16 - 7 = 9 and ends
  // at 23.
  Tiny(p, 16 - TinyWidth("L200") / 2, 15, "L200", C(250, 250, 244));
  // Five leads; the second and fourth are bent forward, so look shorter.
  for (int i = 0; i < 5; ++i) {
    // Leads stand at x = 8, 12, 16, 20 and 24, each two pixels wide (light at x - 1, dark at x).
    // Odd-numbered leads stop at row 28 and the others at row 30.
    int x = 8 + 4 * i, end = (i % 2) ? 28 : 30;
    for (int y = 23; y <= end; ++y) {
      Rgba8 light = C(222, 218, 206), dark = C(150, 146, 136);
      // Row 23, where each lead leaves the body, is darkened to 55 %. On odd leads row 26 is
      // darkened to 70 % to mark the bend.
      if (y == 23) light = Shade(light, 0.55f), dark = Shade(dark, 0.55f);
      if ((i % 2) && y == 26) light = Shade(light, 0.7f), dark = Shade(dark, 0.7f);
      p.at(x - 1, y) = light;
      p.at(x, y) = dark;
    }
  }
  Outline(p, kMetalInk);
  return p;
}

Picture Regulator16() {
  return FromMap(
      {
          "...kkkkkkkkk....",
          "...kMMMMMMMk....",
          "...kMMMkMMMk....",
          "...kmmmkmmmk....",
          "...kMMMMMMMk....",
          ".kkkkkkkkkkkkk..",
          ".kgggggggggggk..",
          ".kbbwwwwwwwbbk..",
          ".kbbbbbbbbbbbk..",
          ".kkkkkkkkkkkkk..",
          "..kLkLkLkLkLk...",
          "..kLkLkLkLkLk...",
          "..kLkdkLkdkLk...",
          "..kLkkkLkkkLk...",
          "..kLk.kLk.kLk...",
          "..kkk.kkk.kkk...",
      },
      {{'k', C(30, 30, 38)}, {'M', C(226, 230, 238)}, {'m', C(160, 164, 176)}, {'g', C(84, 84, 96)},
       {'b', C(30, 30, 36)}, {'w', C(236, 236, 230)}, {'L', C(214, 210, 198)}, {'d', C(150, 146, 136)}});
}

// ---- 2: an eight-pin package with the list's name --------------------------

Picture Dip8(int size) {
  // Only 64 and 32 are built from shapes. Any other size returns the fixed 16 x 16 map from the
  // else branch, whatever size was asked, and skips the final Outline.
  Picture p(size, size);
  const Rgba8 body = C(34, 34, 40), top = C(62, 62, 72), edge = C(18, 18, 22);
  const Rgba8 lead = C(214, 212, 204), leadDark = C(140, 138, 130), ink = C(24, 24, 30);
  if (size == 64) {
    // Body rectangle 5..58 by 16..47. The shadow drawn first is the same rectangle shifted 3 right
    // and 3 down, at alpha 70.
    const int x0 = 5, x1 = 58, y0 = 16, y1 = 47;
    // Soft shadow under the package.
    for (int y = y0 + 3; y <= y1 + 3; ++y)
      for (int x = x0 + 3; x <= x1 + 3; ++x) p.at(x, y) = C(0, 0, 0, 70);
    // Leads: four along each long side.
    for (int i = 0; i < 4; ++i) {
      // Leads start at x = 11, 24, 37 and 50 and are 7 wide (lx..lx + 6). The top ones span rows
      // 5..15, the bottom ones rows 48..58.
      int lx = 11 + 13 * i;
      for (int side = 0; side < 2; ++side) {
        // Side 0 is the top row of leads, from row 5 down to y0 - 1 = 15; side 1 is the bottom
        // row, from y1 + 1 = 48 to 58.
        int ya = side ? y1 + 1 : 5, yb = side ? 58 : y0 - 1;
        Fill(p, lx, ya, lx + 6, yb, lead);
        // The two right-hand columns are darkened and the second column is highlighted, which
        // gives each lead a rounded look.
        Fill(p, lx + 5, ya, lx + 6, yb, leadDark);
        Fill(p, lx + 1, ya, lx + 1, yb, C(244, 244, 238));
        // Narrower tips.
        int tip = side ? yb - 5 : ya + 5;
        for (int y = side ? tip : ya; y <= (side ? yb : tip); ++y) {
          // {} value-initialises every channel to 0, so these pixels count as transparent for
          // Outline.
          p.at(lx, y) = {};
          p.at(lx + 6, y) = {};
        }
      }
    }
    // The body goes over the shadow after the leads. The leads end at y0 - 1 and y1 + 1, so the
    // body covers none of them.
    Fill(p, x0, y0, x1, y1, body);
    Fill(p, x0 + 2, y0 + 2, x1 - 2, y1 - 2, top);
    Fill(p, x0 + 2, y0 + 2, x1 - 2, y0 + 2, C(96, 96, 108));
    Fill(p, x0 + 2, y1 - 2, x1 - 2, y1 - 2, C(44, 44, 52));
    // Pin-one notch and dot.
    for (int y = -4; y <= 4; ++y)
      for (int x = 0; x <= 4; ++x)
        if (x * x + y * y <= 17) p.at(x0 + x, (y0 + y1) / 2 + y) = edge;
    // The notch above is every pixel with x² + y² ≤ 17 inside a 5 x 9 box on the left edge,
    // centred on row (16 + 47) / 2 = 31: a half disc about 4 pixels deep. This 3 x 3 square is the
    // dot.
    Fill(p, x0 + 6, y1 - 7, x0 + 8, y1 - 5, C(20, 20, 24));
    // Centred by Text5x7 widths: three characters are 17 wide, so the line starts at 32 - 8 = 24.
    // Five characters are 29 wide, so that line starts at 32 - 14 + 1 = 19.
    Text5x7(p, 32 - (3 * 6 - 1) / 2, y0 + 6, "BDE", C(250, 250, 244));
    Text5x7(p, 32 - (5 * 6 - 1) / 2 + 1, y0 + 16, "KZ313", C(250, 250, 244));
  } else if (size == 32) {
    // The 32-pixel body is 2..29 by 8..23, with a 1-pixel shadow offset.
    const int x0 = 2, x1 = 29, y0 = 8, y1 = 23;
    for (int y = y0 + 1; y <= y1 + 1; ++y)
      for (int x = x0 + 1; x <= x1 + 1; ++x) p.at(x, y) = C(0, 0, 0, 70);
    for (int i = 0; i < 4; ++i) {
      // The extra pixel for the third and fourth leads gives x = 5, 11, 18 and 24. Each lead spans
      // lx..lx + 2, so the set mirrors about x = 15.5 (5..7 against 24..26, 11..13 against
      // 18..20).
      int lx = 5 + 6 * i + (i >= 2 ? 1 : 0);
      // Top leads run rows 3..7 and bottom leads rows 24..28; the right column of each is dark.
      Fill(p, lx, 3, lx + 2, y0 - 1, lead);
      Fill(p, lx + 2, 3, lx + 2, y0 - 1, leadDark);
      Fill(p, lx, y1 + 1, lx + 2, 28, lead);
      Fill(p, lx + 2, y1 + 1, lx + 2, 28, leadDark);
    }
    Fill(p, x0, y0, x1, y1, body);
    Fill(p, x0 + 1, y0 + 1, x1 - 1, y1 - 1, top);
    Fill(p, x0 + 1, y0 + 1, x1 - 1, y0 + 1, C(96, 96, 108));
    // Notch: two edge columns on rows 14..17, plus one more column on rows 15..16 for a rounded
    // inner end.
    Fill(p, x0, 14, x0 + 1, 17, edge);
    Fill(p, x0 + 2, 15, x0 + 2, 16, edge);
    // Both lines are centred with TinyWidth; the second is nudged one pixel right, as in the
    // 64-pixel version.
    Tiny(p, 16 - TinyWidth("BDE") / 2, y0 + 2, "BDE", C(250, 250, 244));
    Tiny(p, 16 - TinyWidth("KZ313") / 2 + 1, y0 + 8, "KZ313", C(250, 250, 244));
  } else {
    return FromMap(
        {
            "................",
            "...L..L..L..L...",
            "...L..L..L..L...",
            "..kLkkLkkLkkLk..",
            ".kbbbbbbbbbbbbk.",
            ".kgggggggggggbk.",
            ".kkggwwwwwgggbk.",
            ".kkgggggggggggk.",
            ".kgggwwwwwwwggk.",
            ".kgggggggggggbk.",
            ".kbbbbbbbbbbbbk.",
            "..kLkkLkkLkkLk..",
            "...L..L..L..L...",
            "...L..L..L..L...",
            "................",
            "................",
        },
        {{'k', ink}, {'b', body}, {'g', top}, {'w', C(236, 236, 230)}, {'L', lead}});
  }
  // Reached only for 64 and 32. The shadow pixels have alpha 70, so they are neither outlined nor
  // trigger an outline.
  Outline(p, ink);
  return p;
}

// ---- 3 and 4: the faces -----------------------------------------------------

const Palette kFace = {
    {'k', C(64, 36, 8)},     {'y', C(255, 214, 40)},  {'w', C(255, 246, 160)},
    {'o', C(232, 150, 20)},  {'e', C(40, 24, 8)},     {'R', C(220, 30, 36)},
    {'r', C(150, 14, 24)},   {'h', C(255, 120, 110)}, {'b', C(16, 16, 24)},
    {'s', C(150, 200, 255)}, {'t', C(255, 255, 255)}, {'m', C(120, 20, 20)},
};

// Drawn 15 x 15 from the shared kFace palette, with no Outline pass: the dark border is part of
// the map.
Picture Smile() {
  return FromMap(
      {
          ".....kkkkk.....",
          "...kkwwyyykk...",
          "..kwwyyyyyyyk..",
          ".kwyyyyyyyyyyk.",
          ".kwyykyyykyyyk.",
          "kyyyykyyykyyyok",
          "kyyyykyyykyyyok",
          "kyyyyyyyyyyyyok",
          "kyykyyyyyyykyok",
          "kyyykyyyyykyyok",
          ".kyyykkkkkyyok.",
          ".kyyyyyyyyyook.",
          "..kyyyyyyyook..",
          "...kkoooookk...",
          ".....kkkkk.....",
      },
      kFace);
}

// Uses the same 15 x 15 size and kFace palette as Smile. Each face uses only some of the palette's
// letters.
Picture Cool() {
  return FromMap(
      {
          "...kkkkkkk.....",
          "..kRhRRRRRk....",
          ".kRhRRRRRRRk...",
          ".kRRRRRRRRRkkkk",
          "kRRRRRRRRRRRrrk",
          "kkkkkkkkkkkkkk.",
          "kyyyyyyyyyyyyok",
          "kbbbbbbbbbbbbbk",
          "kybsbbbybsbbbok",
          "kyybbbyyybbbyok",
          ".kyyyyyyyyyyok.",
          ".kykttttttkyok.",
          "..kykmmmmkyok..",
          "...kkkkkkkkk...",
          "...............",
      },
      kFace);
}

// ---- 5: white question mark on a blue square -----------------------------

const std::vector<std::string> kQuestion = {
    ".#####.",
    "##...##",
    ".....##",
    "....##.",
    "...##..",
    "...##..",
    ".......",
    "...##..",
    "...##..",
};

// A rounded square with a vertical gradient, a gloss on the upper half and a one-pixel ink border,
// then the glyph from kQuestion with a drop shadow.
Picture QuestionBox(int size) {
  Picture p(size, size);
  const Rgba8 ink = C(16, 36, 110), top = C(96, 160, 250), bottom = C(24, 76, 200);
  const Rgba8 white = C(255, 255, 255), shadow = C(12, 30, 96);
  // The corner radius is 3 at 32 pixels and 1 at 16 or 15.
  int corner = size >= 32 ? 3 : 1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // cx and cy are how far the pixel lies past the corner inset on each axis, and 0 along the
      // straight edges. At size 32, x = 0 and x = 31 both give cx = 3. So pixel (0, 0) has 9 + 9 =
      // 18 > 9 and stays empty.
      int cx = std::max({corner - x, x - (size - 1 - corner), 0});
      int cy = std::max({corner - y, y - (size - 1 - corner), 0});
      if (cx * cx + cy * cy > corner * corner) continue;
      // t runs from 0 on row 0 to 1 on the last row, so the top row is exactly top and the bottom
      // row exactly bottom.
      Rgba8 c = Lerp(top, bottom, float(y) / (size - 1));
      // The gloss skips the first and last columns, but those become border anyway.
      if (y < size / 2 && x > 0 && x < size - 1) c = Lerp(c, white, 0.18f);  // gloss
      // A pixel is border when it lies beyond radius - 1 or on an outer edge. With radius 1 that
      // test is cx² + cy² > 0, so pixel (0, 1) is kept as ink, while (0, 0) was already dropped.
      bool border = cx * cx + cy * cy > (corner - 1) * (corner - 1) || x == 0 || y == 0 ||
                    x == size - 1 || y == size - 1;
      p.at(x, y) = border ? ink : c;
    }
  // At 32 each glyph cell is 2 x 2, giving a 14 x 18 glyph at left (32 - 14) / 2 = 9 and top (32 -
  // 18) / 2 = 7. At 15 and 16 the glyph is 7 x 9 at (4, 3).
  int scale = size >= 32 ? 2 : 1;
  int w = 7 * scale, h = 9 * scale;
  int left = (size - w) / 2, topRow = (size - h) / 2;
  // Pass 0 draws the shadow shifted scale pixels right and down, and pass 1 draws white over it,
  // so the shadow shows only below and to the right.
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 7; ++x)
        if (kQuestion[y][x] == '#')
          for (int j = 0; j < scale; ++j)
            for (int i = 0; i < scale; ++i) {
              int off = pass == 0 ? scale : 0;
              Put(p, left + x * scale + i + off, topRow + y * scale + j + off, pass == 0 ? shadow : white);
            }
  return p;
}

// ---- 6: the hero of the day ---------------------------------------------

Picture Hero() {
  // The map is 16 wide and 29 tall, so unlike the other icons this picture is not square.
  return FromMap(
      {
          "......kkkk......",
          "....kkHHhhkk....",
          "...kHHhhhhhhk...",
          "..kHhhhhhhhhhk..",
          "..khhhhhhhhhhk..",
          ".khhhhhhhhhhhhk.",
          ".khhssshhsssshk.",
          ".khsssssssssshk.",
          ".khsseSsssesshk.",
          ".khsseSsssesshk.",
          ".kSssssssssssSk.",
          "..kssssmmsssSk..",
          "..kSssssssssSk..",
          "...kkSSSSSSkk...",
          "..kTTTkSSkTTTk..",
          ".kTTTTTkkTTTTTk.",
          ".kTTTTTTwTTTTTk.",
          "kTTkTTTwwTTTkTTk",
          "kTTkTTTTwTTTkTTk",
          "kTTkTTTTwTTTkttk",
          "kssktTTwwwTtkssk",
          "ksskbbbybbbbkssk",
          ".kkkJJJJJJJJkkk.",
          "...kJJJJJJJJk...",
          "...kJJJjjJJJk...",
          "...kJJJkkJJjk...",
          "...kJJjk.kJjk...",
          "..kOook..kOook..",
          "..kkkkk..kkkkk..",
      },
      {{'k', C(36, 22, 24)},   {'h', C(112, 60, 26)},  {'H', C(170, 104, 48)}, {'s', C(252, 204, 164)},
       {'S', C(222, 160, 122)}, {'e', C(30, 30, 70)},   {'m', C(196, 76, 76)},  {'T', C(222, 40, 52)},
       {'t', C(160, 22, 40)},   {'w', C(255, 255, 255)}, {'b', C(60, 40, 28)},  {'y', C(250, 210, 60)},
       {'J', C(64, 98, 180)},   {'j', C(42, 64, 128)},  {'o', C(70, 46, 34)},   {'O', C(130, 96, 70)}});
}

// ---- 7: no entry ----------------------------------------------------------

Picture NoEntry() {
  // Drawn 15 x 15 with its own palette; the border is part of the map, so no Outline pass is
  // needed.
  return FromMap(
      {
          ".....kkkkk.....",
          "...kkllrrrkk...",
          "..kllrrrrrrrk..",
          ".klrrrrrrrrrdk.",
          ".klrrrrrrrrrdk.",
          "klrrrrrrrrrrrdk",
          "krrwwwwwwwwwrdk",
          "krrwwwwwwwwwrdk",
          "krrwwwwwwwwwrdk",
          "krrrrrrrrrrrrdk",
          ".krrrrrrrrrrdk.",
          ".krrrrrrrrrrdk.",
          "..krrrrrrrddk..",
          "...kkddddddk...",
          ".....kkkkk.....",
      },
      {{'k', C(90, 8, 12)}, {'r', C(222, 30, 36)}, {'l', C(250, 110, 100)}, {'d', C(168, 16, 24)},
       {'w', C(255, 255, 255)}});
}

// ---- 8: the old map -------------------------------------------------------

Picture Map() {
  // Build order matters: parchment, then tears, then the chart over it, then both rolls, then
  // Outline around the whole shape.
  Picture p(32, 32);
  const Rgba8 ink = C(78, 46, 20);
  // Parchment between the two rolls, darker and burnt towards its sides.
  for (int y = 7; y <= 24; ++y)
    for (int x = 5; x <= 26; ++x) {
      float stain = artkit::Fbm(x * 0.28f, y * 0.28f, 3, 81);
      // edge is the distance to the nearer side column, divided by 3. Only columns 5..7 and 24..26
      // have edge < 1, so only they get the extra darkening: 0.4 at x = 5, and 0 from x = 8 on.
      float edge = std::min(x - 5, 26 - x) / 3.0f;
      // The stain and edge terms are summed and clamped to 0..1, then pick a colour between light
      // and dark parchment; 0.15 sets a floor of darkening everywhere.
      float t = std::clamp(0.15f + 0.6f * stain + 0.4f * (1 - std::min(edge, 1.0f)), 0.0f, 1.0f);
      p.at(x, y) = Lerp(C(246, 226, 172), C(196, 150, 90), t);
    }
  // Torn side edges.
  artkit::Random torn(0x3A9);
  // In each row, the left and then the right border pixel is cleared when torn.Below(3) returns 0;
  // cleared pixels later receive the outline.
  for (int y = 7; y <= 24; ++y) {
    if (torn.Below(3) == 0) p.at(5, y) = {};
    if (torn.Below(3) == 0) p.at(26, y) = {};
  }
  // An island with its coast inked, hills, a palm, the dotted route and the
  // red cross; a compass at the top right; waves on the sea.
  const std::vector<std::string> chart = {
      "......................",
      ".ww................n..",
      ".......ccccccc....nNn.",
      ".....cclllllllcc...n..",
      "....cll^lllllllllc....",
      "...cl^^^lllllRlRlc....",
      "...cllllllllllRllc....",
      "..clllTlllllrRlRlc....",
      "..cllltlllllllllllc...",
      "..cllllllllrllllllc...",
      "...clllllrlllllllc.ww.",
      "...cllrlrllllllcc.....",
      "....clrllllllcc.......",
      ".....ccccccc..........",
      ".........ww...........",
      "......................",
      "..ww..............ww..",
      "......................",
  };
  const std::map<char, Rgba8> marks = {
      {'c', C(96, 70, 36)}, {'^', C(120, 84, 40)}, {'T', C(56, 112, 40)}, {'t', C(100, 60, 30)},
      {'r', C(170, 30, 24)}, {'R', C(222, 24, 24)}, {'w', C(112, 136, 150)}, {'n', C(78, 46, 20)},
      {'N', C(200, 30, 24)}};
  // The chart is 22 x 18 and is placed at (5, 7), covering exactly the parchment 5..26 by 7..24.
  for (int y = 0; y < int(chart.size()); ++y)
    for (int x = 0; x < int(chart[y].size()); ++x) {
      char ch = chart[y][x];
      int px = 5 + x, py = 7 + y;
      if (ch == '.') continue;
      // Land ('l') is blended 55 % toward green over the existing parchment, so the stain shows
      // through. Every other character replaces the pixel, and marks.at throws on a letter it
      // lacks.
      if (ch == 'l') p.at(px, py) = Lerp(p.at(px, py), C(196, 196, 120), 0.55f);
      else p.at(px, py) = marks.at(ch);
    }
  // Rolls at top and bottom: shaded cylinders slightly wider than the sheet.
  for (int roll = 0; roll < 2; ++roll) {
    // The rolls cover rows 3..6 and 24..27. The bottom roll overwrites the last parchment row, 24.
    int y0 = roll ? 24 : 3;
    const Rgba8 band[] = {C(250, 234, 190), C(226, 196, 140), C(196, 154, 96), C(150, 106, 60)};
    // Four bands run from light to dark down the roll, over columns 4..27: one pixel wider than
    // the sheet on each side.
    for (int j = 0; j < 4; ++j)
      for (int x = 4; x <= 27; ++x) p.at(x, y0 + j) = band[j];
    // Rolled ends show the spiral of the sheet.
    for (int x : {3, 28}) {
      // The end columns 3 and 28 get a base colour with two darker rows, which sets them apart
      // from the bands.
      for (int j = 0; j < 4; ++j) p.at(x, y0 + j) = C(214, 176, 118);
      p.at(x, y0 + 1) = C(150, 106, 60);
      p.at(x, y0 + 2) = C(120, 80, 40);
    }
  }
  // Ink rings the rolls, the sheet and any torn gaps in one pass.
  Outline(p, ink);
  return p;
}

}  // namespace

// Ids run 1 to 8 and each image list is largest first. The question box is drawn at both 16 and 15
// pixels.
std::vector<Icon> DrawIcons() {
  return {
      {1, "regulator.ico", "IDI_REGULATOR", {Regulator32(), Regulator16()}},
      {2, "chip8.ico", "IDI_CHIP8", {Dip8(64), Dip8(32), Dip8(16)}},
      {3, "smile.ico", "IDI_SMILE", {Smile()}},
      {4, "cool.ico", "IDI_COOL", {Cool()}},
      {5, "question_box.ico", "IDI_QUESTION_BOX", {QuestionBox(32), QuestionBox(16), QuestionBox(15)}},
      {6, "hero.ico", "IDI_HERO", {Hero()}},
      {7, "no_entry.ico", "IDI_NO_ENTRY", {NoEntry()}},
      {8, "map.ico", "IDI_MAP", {Map()}},
  };
}

}  // namespace icongen
