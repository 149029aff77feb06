/*
 * Produces repeatable pseudo-random values. Random advances a 64-bit counter and mixes it into
 * each output, and its helpers scale that output into floats and integer ranges. LatticeValue
 * hashes integer coordinates and a stream number without keeping state. ValueNoise interpolates
 * those lattice values smoothly, with optional tiling, and Fbm sums octaves of it.
 */
#include "noise.h"

#include <cmath>

namespace artkit {

uint64_t Random::Next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The top 24 bits fit a float's mantissa exactly, so the result lies in [0, 1) in steps of 2⁻²⁴.
float Random::Uniform() { return float(Next() >> 40) / float(1 << 24); }

float Random::Between(float low, float high) { return low + (high - low) * Uniform(); }

// n must be at least 1.
int Random::Below(int n) { return int(Next() % uint64_t(n)); }

float LatticeValue(int x, int y, uint32_t stream) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ stream * 0xCB1AB31Fu;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // As in Uniform, the top 24 bits over 2²⁴ give a value in [0, 1).
  return float(h >> 8) / float(1 << 24);
}

// A period of zero or less disables wrapping. Negative values wrap upward, so -1 with period 4
// gives 3.
static int Wrap(int v, int period) {
  if (period <= 0) return v;
  v %= period;
  return v < 0 ? v + period : v;
}

float ValueNoise(float x, float y, uint32_t stream, int period) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float u = x - fx, v = y - fy;
  // The fade 6u⁵ − 15u⁴ + 10u³ maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero slope and curvature
  // at both ends, so no creases show along lattice lines.
  u = u * u * u * (u * (u * 6 - 15) + 10);
  v = v * v * v * (v * (v * 6 - 15) + 10);
  int x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
  int y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
  float a = LatticeValue(x0, y0, stream), b = LatticeValue(x1, y0, stream);
  float c = LatticeValue(x0, y1, stream), d = LatticeValue(x1, y1, stream);
  float top = a + (b - a) * u, bottom = c + (d - c) * u;
  return top + (bottom - top) * v;
}

float Fbm(float x, float y, int octaves, uint32_t stream, int period) {
  float sum = 0, amplitude = 1, total = 0;
  for (int i = 0; i < octaves; ++i) {
    // Each octave reads a different stream, offset by 101 × i. Frequency doubles and weight halves
    // each time, and the period doubles so that every octave still tiles over the same span.
    sum += amplitude * ValueNoise(x, y, stream + uint32_t(i) * 101u, period);
    total += amplitude;
    amplitude *= 0.5f;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
  }
  // Dividing by the total weight (1.75 for three octaves) keeps the result in [0, 1]; octaves must
  // be at least 1.
  return sum / total;
}

}  // namespace artkit
