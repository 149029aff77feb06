/*
 * Paints shapes onto a float canvas. Each Fill method and Line turns its shape into a per-pixel
 * test that returns the colour or transparent, and hands it to Shade. Shade samples pixel centres
 * inside the shape's box and passes each hit to Blend, which applies source-over with straight
 * alpha. Each test is all-or-nothing per sample, so smooth edges come from painting large and
 * calling Reduced. Reduced, Blend and SampleBilinear weight colour by alpha before averaging and
 * divide it back out afterwards. ToPicture and FromPicture convert to and from 8-bit pixels in the
 * same row-major order.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace artkit {

Colour Rgb(int r, int g, int b, int a) {
  // Each component is divided by 255, so 255 becomes 1.0 and 128 about 0.502. Nothing is clamped
  // here; ToByte clamps on output.
  return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Colour Mix(const Colour& from, const Colour& to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
          from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Colour Scale(const Colour& c, float factor) {
  // A factor above 1 can push channels past 1.0; ToByte clamps them when the canvas becomes a
  // Picture.
  return {c.r * factor, c.g * factor, c.b * factor, c.a};
}

// The product is taken in size_t so that large sizes do not overflow int, and every pixel starts
// as fill.
Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), px_(size_t(width) * height, fill) {}

// Output alpha is c.a + d.a(1 - c.a), and the premultiplied colour sum is divided by it to return
// to straight alpha. For example, red at alpha 0.5 over opaque blue gives a = 1, keep = 0.5, and r
// = b = 0.5.
void Canvas::Blend(int x, int y, const Colour& c) {
  // Coordinates off the canvas are dropped, so shapes may run past the edges.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Colour& d = at(x, y);
  float a = c.a + d.a * (1 - c.a);
  // When both colours are fully transparent the division would be by zero, so the pixel is cleared
  // instead.
  if (a <= 0) {
    d = {};
    return;
  }
  float keep = d.a * (1 - c.a);
  d.r = (c.r * c.a + d.r * keep) / a;
  d.g = (c.g * c.a + d.g * keep) / a;
  d.b = (c.b * c.a + d.b * keep) / a;
  d.a = a;
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, const Colour& c) {
  Shade(x0, y0, x1, y1, [&](float x, float y) {
    // Bounds are half-open at pixel centres: a rectangle from 0 to 2 covers the centres 0.5 and
    // 1.5, which are pixels 0 and 1.
    return (x >= x0 && x < x1 && y >= y0 && y < y1) ? c : Colour{};
  });
}

void Canvas::FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Colour& c) {
  Shade(x0, y0, x1, y1, [&](float x, float y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return Colour{};
    // dx and dy measure how far the sample lies outside the rectangle shrunk by radius. They are
    // zero along the straight sides, so only the corner regions are tested against the circle;
    // with x0 = 0 and radius 4, the sample x = 1.5 gives dx = 2.5.
    float dx = std::max({x0 + radius - x, x - (x1 - radius), 0.0f});
    float dy = std::max({y0 + radius - y, y - (y1 - radius), 0.0f});
    return dx * dx + dy * dy <= radius * radius ? c : Colour{};
  });
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Colour& c) {
  Shade(cx - rx, cy - ry, cx + rx, cy + ry, [&](float x, float y) {
    float u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1 ? c : Colour{};
  });
}

void Canvas::FillRing(float cx, float cy, float inner, float outer, const Colour& c) {
  Shade(cx - outer, cy - outer, cx + outer, cy + outer, [&](float x, float y) {
    // Both edges are inclusive, and inner = 0 gives a full disc.
    float d = std::hypot(x - cx, y - cy);
    return (d >= inner && d <= outer) ? c : Colour{};
  });
}

// Even-odd rule: this counts the edges crossed by a ray running right from (x, y). j starts at the
// last point, so the closing edge is included. The half-open y test counts a shared vertex once
// and skips horizontal edges, so the division never has b.y == a.y.
bool InsidePolygon(const std::vector<Point>& points, float x, float y) {
  bool inside = false;
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    const Point& a = points[i];
    const Point& b = points[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

void Canvas::FillPolygon(const std::vector<Point>& points, const Colour& c) {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return;
  float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (const Point& p : points) {
    x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
  }
  Shade(x0, y0, x1, y1, [&](float x, float y) {
    return InsidePolygon(points, x, y) ? c : Colour{};
  });
}

float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1) {
  float dx = x1 - x0, dy = y1 - y0;
  float len2 = dx * dx + dy * dy;
  // t is the fraction along the segment of the nearest point, clamped to the ends; a zero-length
  // segment uses the start point. For the point (5, 3) and the segment (0, 0)–(10, 0), t = 0.5 and
  // the distance is 3.
  float t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, const Colour& c) {
  float h = width / 2;
  // The box grows by half the width on every side so that the round ends, radius h around each end
  // point, fit inside it.
  Shade(std::min(x0, x1) - h, std::min(y0, y1) - h, std::max(x0, x1) + h, std::max(y0, y1) + h,
        [&](float x, float y) {
          return DistanceToSegment(x, y, x0, y0, x1, y1) <= h ? c : Colour{};
        });
}

void Canvas::Bar(float x0, float y0, float x1, float y1, float width, const Colour& c) {
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::hypot(dx, dy);
  // A zero-length bar has no direction to offset along.
  if (len <= 0) return;
  // (nx, ny) is the normal (-dy, dx) scaled to half the width. From (0, 0) to (10, 0) with width 4
  // it is (0, 2), giving a rectangle from y = -2 to y = 2 that ends exactly at x = 0 and x = 10.
  float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c);
}

Canvas Canvas::Reduced(int factor) const {
  // Integer division drops rows and columns that do not fill a whole block: a width of 1030 with
  // factor 4 gives 257, and the last 2 columns are unused.
  Canvas out(width_ / factor, height_ / factor);
  float n = float(factor * factor);
  for (int y = 0; y < out.height_; ++y)
    for (int x = 0; x < out.width_; ++x) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i) {
          const Colour& c = at(x * factor + i, y * factor + j);
          // Colour sums are weighted by alpha, while alpha is averaged over all n samples. Two
          // opaque white and two transparent samples give white at alpha 0.5, with no darkening
          // from the transparent ones.
          r += c.r * c.a; g += c.g * c.a; b += c.b * c.a; a += c.a;
        }
      Colour& o = out.at(x, y);
      // A block with no coverage keeps out's zero default.
      if (a > 0) o = {r / a, g / a, b / a, a / n};
    }
  return out;
}

static uint8_t ToByte(float v) {
  // Clamping saturates values pushed outside 0..1. lround rounds halves away from zero, so 0.5 ×
  // 255 = 127.5 becomes 128.
  v = std::clamp(v, 0.0f, 1.0f);
  return uint8_t(std::lround(v * 255.0f));
}

Picture Canvas::ToPicture() const {
  Picture p(width_, height_);
  for (size_t i = 0; i < px_.size(); ++i) {
    const Colour& c = px_[i];
    p.pixels[i] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
  }
  return p;
}

Canvas Canvas::FromPicture(const Picture& p) {
  Canvas c(p.width, p.height);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    const Rgba8& s = p.pixels[i];
    c.px_[i] = Rgb(s.r, s.g, s.b, s.a);
  }
  return c;
}

Colour SampleBilinear(const Picture& p, float x, float y) {
  // The half-pixel shift puts pixel centres on whole coordinates: x = 0.5 reads pixel 0 alone, and
  // x = 1.0 weights pixels 0 and 1 equally.
  x -= 0.5f;
  y -= 0.5f;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  float fx = x - x0, fy = y - y0;
  float r = 0, g = 0, b = 0, a = 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      // Clamping repeats the border pixels for samples beyond the edge.
      int sx = std::clamp(x0 + i, 0, p.width - 1), sy = std::clamp(y0 + j, 0, p.height - 1);
      float w = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
      const Rgba8& s = p.at(sx, sy);
      // Each weight is scaled by the texel's alpha, so a transparent neighbour adds nothing to the
      // colour; the four bilinear weights sum to 1, so the returned alpha is the weighted mean.
      float sa = s.a / 255.0f * w;
      r += s.r / 255.0f * sa; g += s.g / 255.0f * sa; b += s.b / 255.0f * sa; a += sa;
    }
  // All four texels are transparent, so no colour can be recovered.
  if (a <= 0) return {};
  return {r / a, g / a, b / a, a};
}

}  // namespace artkit
