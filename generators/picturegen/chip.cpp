// The chip sprite: the regulator in its five-lead power package, seen from the
// front: a tin-plated tab with its mounting hole, the black moulded body with
// the white marking, and five leads.
#include <algorithm>
#include <cmath>

#include "font.h"
#include "noise.h"
#include "pictures.h"

namespace picturegen {
namespace {

using artkit::Canvas;
using artkit::Colour;
using artkit::Rgb;

constexpr int kSize = 128;
constexpr int kUp = 4;  // painted at four times the size, then reduced
constexpr float kHoleX = 64, kHoleY = 21, kHoleRadius = 8;

// Bright, slightly cool metal with a few horizontal reflections, t from 0
// (top) to 1 (bottom) of the part.
Colour Metal(float t, float grain) {
  const float stops[][2] = {{0.0f, 0.93f}, {0.18f, 0.78f}, {0.38f, 0.52f}, {0.55f, 0.86f},
                            {0.75f, 0.66f}, {1.0f, 0.44f}};
  float v = stops[0][1];
  for (int i = 1; i < 6; ++i)
    if (t <= stops[i][0]) {
      float f = (t - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]);
      v = stops[i - 1][1] + (stops[i][1] - stops[i - 1][1]) * f;
      break;
    }
  v += (grain - 0.5f) * 0.10f;
  return {v * 0.95f, v * 0.97f, v * 1.02f, 1};
}

void DrawTab(Canvas& c) {
  const float x0 = 24, x1 = 104, y0 = 3, y1 = 50, cut = 5;
  std::vector<artkit::Point> outline = {{x0 + cut, y0}, {x1 - cut, y0}, {x1, y0 + cut}, {x1, y1},
                                        {x0, y1}, {x0, y0 + cut}};
  for (auto& p : outline) p = {p.x * kUp, p.y * kUp};
  c.Shade(x0 * kUp, y0 * kUp, x1 * kUp, y1 * kUp, [&](float px, float py) {
    if (!artkit::InsidePolygon(outline, px, py)) return Colour{};
    float x = px / kUp, y = py / kUp;
    float d = std::hypot(x - kHoleX, y - kHoleY);
    if (d < kHoleRadius) return Colour{};
    float grain = artkit::ValueNoise(x * 0.35f, y * 6.0f, 11);
    Colour m = Metal((y - y0) / (y1 - y0), grain);
    // A soft reflection of the light slanting across the plate.
    float streak = (x - x0) * 0.7f - (y - y0) - 20;
    m = Scale(m, 1.0f + 0.22f * std::exp(-streak * streak / 40.0f));
    // Countersunk rim, lit from the upper left.
    if (d < kHoleRadius + 2.5f) {
      float lit = ((x - kHoleX) + (y - kHoleY)) / d;  // -1 upper left .. 1 lower right
      m = Scale(m, 0.72f + 0.25f * lit);
    }
    // Bevelled outer edges.
    float left = x - x0, right = x1 - x, top = y - y0;
    float chamferLeft = (y - y0) + (x - x0) - cut, chamferRight = (y - y0) + (x1 - x) - cut;
    if (top < 1.5f || left < 1.5f || chamferLeft < 2.0f || chamferRight < 2.0f) m = Scale(m, 1.15f);
    if (right < 1.5f) m = Scale(m, 0.7f);
    return m;
  });
}

void DrawBody(Canvas& c) {
  const float x0 = 21, x1 = 107, y0 = 43, y1 = 95;
  c.Shade(x0 * kUp, y0 * kUp, x1 * kUp, y1 * kUp, [&](float px, float py) {
    float x = px / kUp, y = py / kUp;
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return Colour{};
    float t = (y - y0) / (y1 - y0);
    float v = 0.115f - 0.05f * t;
    // Fine texture of the moulding compound.
    v += (artkit::ValueNoise(x * 1.3f, y * 1.3f, 21) - 0.5f) * 0.02f;
    // Broad gloss streak across the face.
    float s = (x - x0) * 0.55f + (y - y0) - 22;
    v += 0.09f * std::exp(-s * s / 60.0f);
    // Moulding chamfers: lit top and left, dark bottom and right.
    if (y - y0 < 2.0f) v += 0.16f;
    else if (x - x0 < 2.0f) v += 0.10f;
    else if (x1 - x < 2.0f || y1 - y < 2.0f) v *= 0.5f;
    // Ejector-pin dimples.
    for (float cx : {29.0f, 99.0f}) {
      float d = std::hypot(x - cx, y - 88);
      if (d < 3.2f) v += (d < 2.4f ? 0.035f : -0.03f) + 0.02f * (cx - x + 88 - y) / 3.2f;
    }
    v = std::max(v, 0.02f);
    return Colour{v, v, v * 1.12f, 1};
  });
  // Marking, pixel-aligned at the final size for clean strokes.
  const std::string name = "L200";
  float w = artkit::TextWidth(name, 3);
  float left = std::round(64 - w / 2);
  artkit::DrawText(c, left * kUp, 55 * kUp, name, 3 * kUp, Rgb(246, 246, 240));
  const std::string line = "BDE KZ313";
  float w2 = artkit::TextWidth(line, 1);
  artkit::DrawText(c, std::round(64 - w2 / 2) * kUp, 81 * kUp, line, kUp, Rgb(170, 172, 178));
}

void DrawLead(Canvas& c, float cx, float end, bool bent) {
  const float top = 95, shoulderEnd = 101, shoulder = 5, half = 2.5f;
  c.Shade((cx - shoulder) * kUp, top * kUp, (cx + shoulder) * kUp, end * kUp, [&](float px, float py) {
    float x = px / kUp, y = py / kUp;
    float w = y < shoulderEnd ? shoulder : half;
    float tip = end - y;
    if (tip < 1.5f) w -= 1.5f - tip;  // chamfered tip
    if (std::fabs(x - cx) > w || y > end) return Colour{};
    float u = (x - cx) / w;  // -1 .. 1 across the lead
    float v = 0.62f + 0.34f * std::exp(-(u + 0.3f) * (u + 0.3f) * 6) - 0.22f * u * u;
    if (y < top + 1.5f) v *= 0.45f;  // shadow under the body
    if (bent && y > 106 && y < 110) v *= 0.62f + 0.1f * (y - 106);  // the forward bend
    return Colour{v * 0.98f, v * 0.96f, v * 0.9f, 1};
  });
}

}  // namespace

artkit::Picture DrawChip() {
  Canvas c(kSize * kUp, kSize * kUp);
  DrawTab(c);
  for (int i = 0; i < 5; ++i) {
    bool bent = i % 2 == 1;
    DrawLead(c, 34 + 15.0f * i, bent ? 119 : 124, bent);
  }
  DrawBody(c);
  artkit::Picture p = c.Reduced(kUp).ToPicture();
  // One bit of alpha: crisp edges.
  for (auto& px : p.pixels) px = px.a >= 128 ? artkit::Rgba8{px.r, px.g, px.b, 255} : artkit::Rgba8{};
  // A one-pixel dark outline around the metal so the sprite holds against
  // any background.
  artkit::Picture out = p;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (p.at(x, y).a) continue;
      bool edge = false;
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && p.at(nx, ny).a) edge = true;
      }
      if (edge) out.at(x, y) = {22, 22, 28, 255};
    }
  return out;
}

}  // namespace picturegen
