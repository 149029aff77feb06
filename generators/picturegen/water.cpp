// The water texture: sunlight focused by a rippled surface onto a shallow
// floor (caustics traced from a wave height field), in blue-green, with the
// ripples themselves shading the light. Repeats seamlessly at its edges.
#include <algorithm>
#include <cmath>
#include <vector>

#include "noise.h"
#include "pictures.h"

namespace picturegen {
namespace {

constexpr int kSize = 512;
constexpr float kTau = 6.28318530718f;

struct Wave {
  float nx, ny;  // whole cycles across the texture, so the field repeats
  float amplitude, phase;
};

std::vector<Wave> MakeWaves(uint64_t stream, int count, float minCycles, float maxCycles) {
  artkit::Random random(stream);
  std::vector<Wave> waves;
  while (int(waves.size()) < count) {
    int nx = random.Below(int(2 * maxCycles + 1)) - int(maxCycles);
    int ny = random.Below(int(2 * maxCycles + 1)) - int(maxCycles);
    float n = std::hypot(float(nx), float(ny));
    if (n < minCycles || n > maxCycles) continue;
    waves.push_back({float(nx), float(ny), 1.0f / std::pow(n, 1.6f), random.Between(0, kTau)});
  }
  return waves;
}

// Light arriving at the floor: one ray per sub-pixel, bent by the surface
// slope, gathered into pixels. Bright lines form where rays converge.
std::vector<float> TraceCaustics(const std::vector<Wave>& waves, float depth, int raysPerSide) {
  std::vector<float> light(size_t(kSize) * kSize, 0.0f);
  float step = 1.0f / raysPerSide;
  for (int j = 0; j < raysPerSide; ++j)
    for (int i = 0; i < raysPerSide; ++i) {
      float u = (i + 0.5f) * step, v = (j + 0.5f) * step;
      float gx = 0, gy = 0;
      for (const Wave& w : waves) {
        float c = std::cos(kTau * (w.nx * u + w.ny * v) + w.phase) * w.amplitude * kTau;
        gx += c * w.nx;
        gy += c * w.ny;
      }
      float x = (u + depth * gx) * kSize - 0.5f, y = (v + depth * gy) * kSize - 0.5f;
      float fx = std::floor(x), fy = std::floor(y);
      int ix = int(fx), iy = int(fy);
      float ax = x - fx, ay = y - fy;
      for (int b = 0; b < 2; ++b)
        for (int a = 0; a < 2; ++a) {
          int px = ((ix + a) % kSize + kSize) % kSize, py = ((iy + b) % kSize + kSize) % kSize;
          light[size_t(py) * kSize + px] += (a ? ax : 1 - ax) * (b ? ay : 1 - ay);
        }
    }
  float perPixel = float(raysPerSide) * raysPerSide / (float(kSize) * kSize);
  for (float& l : light) l /= perPixel;
  return light;
}

float Height(const std::vector<Wave>& waves, float u, float v) {
  float h = 0;
  for (const Wave& w : waves) h += w.amplitude * std::sin(kTau * (w.nx * u + w.ny * v) + w.phase);
  return h;
}

}  // namespace

artkit::Picture DrawWater() {
  std::vector<Wave> broad = MakeWaves(0x3A7E2, 14, 3, 7);
  std::vector<Wave> fine = MakeWaves(0x51C0D, 12, 8, 15);
  std::vector<float> a = TraceCaustics(broad, 0.0065f, 2048);
  std::vector<float> b = TraceCaustics(fine, 0.0042f, 2048);
  std::vector<Wave> ripples = MakeWaves(0x9917, 10, 10, 22);

  artkit::Picture out(kSize, kSize);
  const artkit::Colour deep = artkit::Rgb(3, 46, 70), shallow = artkit::Rgb(12, 118, 118);
  const artkit::Colour glow = artkit::Rgb(150, 255, 228), green = artkit::Rgb(18, 112, 84);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
      float shade = artkit::Fbm(u * 4, v * 4, 4, 7, 4);
      artkit::Colour base = artkit::Mix(deep, shallow, std::clamp(shade * 1.6f - 0.3f, 0.0f, 1.0f));
      // Patches of greener water, and the sandy floor's ripples and grain.
      float algae = std::clamp(artkit::Fbm(u * 3 + 7, v * 3, 3, 17, 3) * 2.4f - 1.1f, 0.0f, 1.0f);
      base = artkit::Mix(base, green, algae * 0.6f);
      float warp = artkit::Fbm(u * 6, v * 6, 2, 29, 6) * 3;
      float sand = 0.5f + 0.5f * std::sin(kTau * (u * 22 + v * 9) + warp * 4);
      float grain = artkit::Fbm(u * 64, v * 64, 2, 41, 64);
      base = Scale(base, 0.9f + 0.12f * sand + 0.12f * (grain - 0.5f));
      float la = a[size_t(y) * kSize + x], lb = b[size_t(y) * kSize + x];
      float light = 0.65f * la + 0.35f * lb;
      // Ripple shading: slope of a fine height field against a low sun.
      float e = 1.0f / kSize;
      float slope = (Height(ripples, u + e, v) - Height(ripples, u - e, v) +
                     Height(ripples, u, v + e) - Height(ripples, u, v - e));
      float rim = 1.0f + slope * 2.5f;
      float lit = std::pow(std::max(light, 0.0f), 1.3f);
      artkit::Colour c = Scale(base, (0.55f + 0.45f * std::min(light, 1.4f)) * rim);
      float bloom = std::max(lit - 0.9f, 0.0f);
      c.r += glow.r * bloom * 0.22f;
      c.g += glow.g * bloom * 0.22f;
      c.b += glow.b * bloom * 0.22f;
      auto byte = [](float f) { return uint8_t(std::clamp(int(std::lround(f * 255)), 0, 255)); };
      out.at(x, y) = {byte(c.r), byte(c.g), byte(c.b), 255};
    }
  return out;
}

}  // namespace picturegen
