#pragma once
// Deterministic randomness for the generators: the same numbers on every run
// and machine (integer hashing, no library rand()).
#include <cstdint>

namespace artkit {

// splitmix64 stream.
class Random {
 public:
  explicit Random(uint64_t state) : state_(state) {}
  uint64_t Next();
  float Uniform();                      // [0, 1)
  float Between(float low, float high); // [low, high)
  int Below(int n);                     // 0 .. n-1

 private:
  uint64_t state_;
};

// 0..1 from integer lattice coordinates and a stream number.
float LatticeValue(int x, int y, uint32_t stream);

// Smooth value noise in [0, 1]; with period > 0 it repeats every period units.
float ValueNoise(float x, float y, uint32_t stream, int period = 0);

// Sum of octaves of value noise, normalised to [0, 1].
float Fbm(float x, float y, int octaves, uint32_t stream, int period = 0);

}  // namespace artkit
