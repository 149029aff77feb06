#pragma once
// Drawing surfaces for the content generators: a float canvas with straight
// alpha for painting (usually at a multiple of the final size, then reduced
// for smooth edges) and an 8-bit RGBA picture for the encoders.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace artkit {

struct Colour {
  float r = 0, g = 0, b = 0, a = 0;
};

// 0..255 components, alpha 255 unless given.
Colour Rgb(int r, int g, int b, int a = 255);
Colour Mix(const Colour& from, const Colour& to, float t);
Colour Scale(const Colour& c, float factor);  // colour only, alpha kept

struct Rgba8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba8& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Rgba8& o) const { return !(*this == o); }
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgba8> pixels;  // rows top to bottom

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * h) {}
  Rgba8& at(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Rgba8& at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

struct Point {
  float x, y;
};

class Canvas {
 public:
  Canvas(int width, int height, Colour fill = {});
  int width() const { return width_; }
  int height() const { return height_; }
  Colour& at(int x, int y) { return px_[size_t(y) * width_ + x]; }
  const Colour& at(int x, int y) const { return px_[size_t(y) * width_ + x]; }

  // Paints c over the pixel (source-over with straight alpha).
  void Blend(int x, int y, const Colour& c);

  // Calls paint(x + 0.5, y + 0.5) for every pixel of the clipped box and
  // blends the returned colour; a colour with alpha 0 leaves the pixel.
  template <class Paint>
  void Shade(float x0, float y0, float x1, float y1, Paint paint) {
    int ix0 = ClampX(int(x0) - 1), iy0 = ClampY(int(y0) - 1);
    int ix1 = ClampX(int(x1) + 1), iy1 = ClampY(int(y1) + 1);
    for (int y = iy0; y < iy1; ++y)
      for (int x = ix0; x < ix1; ++x) {
        Colour c = paint(x + 0.5f, y + 0.5f);
        if (c.a > 0) Blend(x, y, c);
      }
  }
  template <class Paint>
  void ShadeAll(Paint paint) { Shade(0, 0, float(width_), float(height_), paint); }

  void FillRect(float x0, float y0, float x1, float y1, const Colour& c);
  void FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Colour& c);
  void FillEllipse(float cx, float cy, float rx, float ry, const Colour& c);
  void FillRing(float cx, float cy, float inner, float outer, const Colour& c);
  void FillPolygon(const std::vector<Point>& points, const Colour& c);
  // A straight stroke with round ends.
  void Line(float x0, float y0, float x1, float y1, float width, const Colour& c);
  // A straight stroke with square ends flush with the end points.
  void Bar(float x0, float y0, float x1, float y1, float width, const Colour& c);

  // Box-filters factor x factor blocks into one pixel (alpha-weighted).
  Canvas Reduced(int factor) const;
  Picture ToPicture() const;
  static Canvas FromPicture(const Picture& p);

 private:
  int ClampX(int x) const { return x < 0 ? 0 : x > width_ ? width_ : x; }
  int ClampY(int y) const { return y < 0 ? 0 : y > height_ ? height_ : y; }
  int width_, height_;
  std::vector<Colour> px_;
};

bool InsidePolygon(const std::vector<Point>& points, float x, float y);
float DistanceToSegment(float px, float py, float x0, float y0, float x1, float y1);

// Bilinear sample of a picture at (x, y) in pixel units, clamped at the edges;
// colour weighted by alpha so that transparent pixels leave no dark fringe.
Colour SampleBilinear(const Picture& p, float x, float y);

}  // namespace artkit
