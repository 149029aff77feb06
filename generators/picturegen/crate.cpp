// The crate face: a frame of four boards nailed over horizontal planks, warm
// pine with grain, knots, worn edges and dirt. The crate's top carries the
// chip, mounted on the planks with a soft shadow.
#include <algorithm>
#include <cmath>

#include "noise.h"
#include "pictures.h"

namespace picturegen {
namespace {

using artkit::Colour;

constexpr int kSize = 128;
constexpr int kUp = 4;
constexpr float kFrame = 17;  // board width of the frame
constexpr int kPlanks = 4;

struct Board {
  float x0, y0, x1, y1;
  bool vertical;  // grain direction
  uint32_t stream;
  float tint;  // per-board colour variation
};

Colour WoodAt(const Board& b, float x, float y) {
  float along = b.vertical ? y : x, across = b.vertical ? x - b.x0 : y - b.y0;
  float width = b.vertical ? b.x1 - b.x0 : b.y1 - b.y0;
  uint32_t s = b.stream;
  // Growth rings: bands across the board, bent by slow noise.
  float bend = artkit::Fbm(along * 0.018f, across * 0.05f, 3, s) * 14;
  float ring = 0.5f + 0.5f * std::sin((across * 1.1f + bend + along * 0.035f) * 0.9f);
  ring = std::pow(ring, 6.0f);
  // Fine fibres along the grain.
  float fibre = artkit::ValueNoise(along * 0.08f, across * 1.7f, s + 3);
  float blotch = artkit::Fbm(along * 0.03f, across * 0.09f, 3, s + 7);
  Colour light = artkit::Rgb(212, 158, 94), dark = artkit::Rgb(142, 88, 44);
  Colour c = artkit::Mix(light, dark, std::clamp(0.25f + 0.5f * blotch + 0.15f * fibre + b.tint, 0.0f, 1.0f));
  c = Scale(c, 1.0f - 0.22f * ring);
  // A knot on some boards.
  artkit::Random r(s);
  if (r.Below(3) == 0) {
    float kx = b.x0 + r.Between(0.25f, 0.75f) * (b.x1 - b.x0);
    float ky = b.y0 + r.Between(0.3f, 0.7f) * (b.y1 - b.y0);
    float dx = (x - kx) / (b.vertical ? 1.0f : 2.2f), dy = (y - ky) / (b.vertical ? 2.2f : 1.0f);
    float d = std::hypot(dx, dy);
    if (d < 6) {
      float k = 1 - d / 6;
      c = Scale(c, 1 - 0.35f * k * (0.6f + 0.4f * std::sin(d * 2.6f)));
      if (d < 1.6f) c = Scale(c, 0.6f);
    }
  }
  // Bevelled edges: lit from the upper left.
  float fromStart = across, fromEnd = width - across;
  float ends = b.vertical ? std::min(y - b.y0, b.y1 - y) : std::min(x - b.x0, b.x1 - x);
  if (fromStart < 1.2f || (ends < 1.2f && (b.vertical ? y - b.y0 : x - b.x0) < 1.2f)) c = Scale(c, 1.18f);
  if (fromEnd < 1.4f || (ends < 1.4f && (b.vertical ? b.y1 - y : b.x1 - x) < 1.4f)) c = Scale(c, 0.62f);
  return c;
}

void DrawNail(artkit::Canvas& c, float x, float y) {
  c.Shade((x - 5) * kUp, (y - 5) * kUp, (x + 5) * kUp, (y + 5) * kUp, [&](float px, float py) {
    float dx = px / kUp - x, dy = py / kUp - y;
    float d = std::hypot(dx, dy);
    if (d < 1.9f) {
      float lit = std::clamp(0.55f - 0.35f * (dx + dy) / 1.9f, 0.0f, 1.0f);
      Colour head = artkit::Mix(artkit::Rgb(58, 56, 54), artkit::Rgb(214, 210, 200), lit * lit);
      return head;
    }
    if (d < 4.0f) return Colour{0.22f, 0.12f, 0.06f, 0.45f * (1 - (d - 1.9f) / 2.1f)};  // rust and dent
    return Colour{};
  });
}

}  // namespace

artkit::Picture DrawCrate(const artkit::Picture* chip) {
  const float S = kSize;
  std::vector<Board> boards;
  artkit::Random random(0xC2A7E);
  float plank = (S - 2 * kFrame) / kPlanks;
  for (int i = 0; i < kPlanks; ++i)
    boards.push_back({kFrame, kFrame + i * plank, S - kFrame, kFrame + (i + 1) * plank, false,
                      uint32_t(100 + i * 17), random.Between(-0.12f, 0.12f)});
  // Frame: the side boards run the full height, top and bottom fit between.
  std::vector<Board> frame = {
      {0, 0, kFrame, S, true, 300, 0.08f},
      {S - kFrame, 0, S, S, true, 317, 0.12f},
      {kFrame, 0, S - kFrame, kFrame, false, 334, 0.1f},
      {kFrame, S - kFrame, S - kFrame, S, false, 351, 0.05f},
  };

  artkit::Canvas c(kSize * kUp, kSize * kUp);
  c.ShadeAll([&](float px, float py) {
    float x = px / kUp, y = py / kUp;
    for (const Board& b : frame)
      if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return Scale(WoodAt(b, x, y), 0.86f);
    for (const Board& b : boards)
      if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) {
        Colour w = WoodAt(b, x, y);
        // The frame, standing proud, shades the planks below and right of it.
        float shadow = std::max(std::max(0.0f, 1 - (x - kFrame) / 5), std::max(0.0f, 1 - (y - kFrame) / 5));
        return Scale(w, 1 - 0.45f * shadow);
      }
    return Colour{};
  });

  if (chip) {
    // The chip, mounted on the planks, with a soft shadow to the lower right.
    const float scale = 0.68f, cx = 64, cy = 63;
    const float w = chip->width * scale, h = chip->height * scale;
    const float left = cx - w / 2, top = cy - h / 2;
    auto source = [&](float x, float y) {
      return artkit::SampleBilinear(*chip, (x - left) / scale, (y - top) / scale);
    };
    c.ShadeAll([&](float px, float py) {
      float x = px / kUp, y = py / kUp, a = 0;
      for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) a += source(x - 2.5f + i * 0.9f, y - 3 + j * 0.9f).a;
      return Colour{0.08f, 0.04f, 0.02f, 0.55f * a / 25};
    });
    c.ShadeAll([&](float px, float py) { return source(px / kUp, py / kUp); });
  }

  for (float x : {kFrame / 2, S - kFrame / 2})
    for (float y : {kFrame / 2 - 2, kFrame / 2 + 3, S - kFrame / 2 - 3, S - kFrame / 2 + 2}) DrawNail(c, x, y);
  for (float x : {kFrame / 2, S - kFrame / 2})
    for (int i = 0; i < kPlanks; ++i) DrawNail(c, x, kFrame + (i + 0.5f) * plank);
  for (float y : {kFrame / 2, S - kFrame / 2})
    for (float x : {S / 2 - 20, S / 2 + 20}) DrawNail(c, x, y);

  artkit::Picture p = c.Reduced(kUp).ToPicture();
  // Grime towards the corners and along the edges, and a warm overall grade.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float u = (x + 0.5f) / S - 0.5f, v = (y + 0.5f) / S - 0.5f;
      float vignette = 1 - 0.55f * std::pow(std::max(std::fabs(u), std::fabs(v)) * 2, 5.0f);
      float dirt = 1 - 0.18f * std::max(0.0f, artkit::Fbm(x * 0.06f, y * 0.06f, 4, 909) - 0.45f) * 3;
      artkit::Rgba8& px = p.at(x, y);
      float f = vignette * dirt;
      px.r = uint8_t(std::clamp(px.r * f, 0.0f, 255.0f));
      px.g = uint8_t(std::clamp(px.g * f * 0.98f, 0.0f, 255.0f));
      px.b = uint8_t(std::clamp(px.b * f * 0.94f, 0.0f, 255.0f));
      px.a = 255;
    }
  return p;
}

}  // namespace picturegen
