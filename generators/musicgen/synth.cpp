/*
 * Deterministic sine, exponential and signal helpers. Sin2Pi and Exp first reduce their argument
 * to a small range, then evaluate a fixed polynomial or series on it. Cos2Pi and Pow2 are built on
 * those two. Noise, Svf and OnePole keep per-voice state between calls, while Normalize and
 * Quantize scale finished waves and round them to integer samples.
 */
#include "generators/musicgen/synth.h"

#include <cmath>

namespace musicgen {

double Sin2Pi(double turns) {
  // The argument is reduced to the nearest whole turn, then folded into a quarter turn using
  // sin(pi - x) = sin x. For example, turns = 0.3 gives t = 0.3, which folds to 0.2.
  double t = turns - std::floor(turns + 0.5);  // -0.5 .. 0.5
  if (t > 0.25) t = 0.5 - t;
  if (t < -0.25) t = -0.5 - t;
  double x = 2 * kPi * t, x2 = x * x;
  // Taylor series to x^17: error below 1e-12 on [-pi/2, pi/2].
  double p = 1.0 / 355687428096000.0;
  // Horner evaluation: multiplying by -x2 at each step supplies the alternating signs of the
  // odd-power series.
  p = p * -x2 + 1.0 / 1307674368000.0;
  p = p * -x2 + 1.0 / 6227020800.0;
  p = p * -x2 + 1.0 / 39916800.0;
  p = p * -x2 + 1.0 / 362880.0;
  p = p * -x2 + 1.0 / 5040.0;
  p = p * -x2 + 1.0 / 120.0;
  p = p * -x2 + 1.0 / 6.0;
  p = p * -x2 + 1.0;
  return x * p;
}

// A quarter-turn shift turns the sine into a cosine.
double Cos2Pi(double turns) { return Sin2Pi(turns + 0.25); }

double Exp(double x) {
  // Below -700 the result is treated as zero, and above 700 it is capped so the 2^k scaling stays
  // within double range.
  if (x < -700) return 0;
  if (x > 700) x = 700;
  const double ln2 = 0.69314718055994530942;
  // Writes x as k·ln2 + r. For x = 1: k = 1, r ≈ 0.307, and the result is the series for e^r
  // doubled once by ldexp.
  double k = std::floor(x / ln2 + 0.5);
  double r = x - k * ln2;  // |r| <= ln2 / 2
  double term = 1, sum = 1;
  // With |r| ≤ 0.347, sixteen terms leave a remainder far below double precision.
  for (int i = 1; i <= 16; ++i) {
    term = term * r / i;
    sum += term;
  }
  return std::ldexp(sum, int(k));
}

// Uses 2^x = e^(x·ln2).
double Pow2(double x) { return Exp(x * 0.69314718055994530942); }

double SoftClip(double x) { return x / std::sqrt(1 + x * x); }

double Noise::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The state is never zero, since the constructor replaces 0 with 1 and xorshift maps nonzero
  // states to nonzero states. Dividing by 2^31 and subtracting 1 maps the state into [-1, 1).
  return double(state_) / 2147483648.0 - 1.0;
}

void Svf::Set(double cutoff, double resonance, double rate) {
  // f = 2·sin(pi·cutoff/rate). For cutoff 1000 at rate 44100, f ≈ 0.1425.
  f_ = 2 * Sin2Pi(cutoff / (2 * rate));
  q_ = 2 - 2 * resonance;
  // A resonance of 1 would leave zero damping, so q is held at 0.05 or above.
  if (q_ < 0.05) q_ = 0.05;
}

void Svf::Process(double x) {
  // Order matters: low uses the previous band, and band uses the high just computed.
  low += f_ * band;
  high = x - low - q_ * band;
  band += f_ * high;
}

// Sets a = 1 - e^(-2·pi·cutoff/rate).
void OnePole::Set(double cutoff, double rate) { a_ = 1 - Exp(-2 * kPi * cutoff / rate); }

double Decay(double t, double tau) { return Exp(-t / tau); }

void Normalize(std::vector<double>* wave, double peak) {
  double largest = 0;
  for (double v : *wave) largest = std::fmax(largest, std::fabs(v));
  // An empty or all-zero wave is left as it is, which avoids dividing by zero.
  if (largest == 0) return;
  for (double& v : *wave) v = v * (peak / largest);
}

std::vector<int16_t> Quantize(const std::vector<double>& wave, int limit) {
  std::vector<int16_t> out(wave.size());
  for (size_t i = 0; i < wave.size(); ++i) {
    // Rounds half up, then clamps to ±limit.
    double v = std::floor(wave[i] * limit + 0.5);
    if (v > limit) v = limit;
    if (v < -limit) v = -limit;
    out[i] = int16_t(v);
  }
  return out;
}

double LowPassGain(double ratio, double q) {
  // Computes |H| = 1/sqrt((1 - r²)² + (r/q)²). At ratio 1 the gain equals q: with q = 2, a = 0 and
  // b = 0.5, giving 2.
  double a = 1 - ratio * ratio, b = ratio / q;
  return 1 / std::sqrt(a * a + b * b);
}

}  // namespace musicgen
