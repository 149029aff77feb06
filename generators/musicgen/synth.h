#pragma once
// Deterministic sound synthesis. Every function uses only + - * /, floor and
// sqrt (all exactly rounded by IEEE 754), never the C library's sin/exp/pow,
// whose last bits differ between libraries: the same bytes on every machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace musicgen {

constexpr double kPi = 3.14159265358979323846;

double Sin2Pi(double turns);  // sin(2·pi·turns)
double Cos2Pi(double turns);
double Exp(double x);
double Pow2(double x);
double SoftClip(double x);  // smooth saturation, odd, |result| < 1

// Frequency ratio of `semitones`.
inline double Semitones(double semitones) { return Pow2(semitones / 12.0); }

// xorshift32 white noise in [-1, 1).
class Noise {
 public:
  explicit Noise(uint32_t state) : state_(state ? state : 1) {}
  double Next();

 private:
  uint32_t state_;
};

// Chamberlin state-variable filter; stable well below rate / 6.
class Svf {
 public:
  void Set(double cutoff, double resonance, double rate);  // resonance 0..1
  void Process(double x);
  double low = 0, band = 0, high = 0;

 private:
  double f_ = 0.1, q_ = 1;
};

// One-pole smoothing low-pass.
class OnePole {
 public:
  void Set(double cutoff, double rate);
  double Process(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 1, y_ = 0;
};

// Exponential decay from 1 to 0 with the given time constant, per sample.
double Decay(double t, double tau);

// Scales `wave` so that its largest magnitude is `peak`.
void Normalize(std::vector<double>* wave, double peak = 1.0);

// Rounds to integer sample values in -limit..limit (127 or 32767).
std::vector<int16_t> Quantize(const std::vector<double>& wave, int limit);

// Time-varying additive synthesis: `cycles` periods of `period` samples whose
// harmonic h (1..period/2) has amplitude amp(h, c) and phase offset phase(h, c)
// (in turns) at cycle position c (fractional). When amp stops changing, the
// trailing cycles are identical and loop seamlessly.
template <typename Amp, typename Phase>
std::vector<double> Additive(int period, int cycles, int harmonics, Amp amp, Phase phase) {
  std::vector<double> out(size_t(period) * cycles, 0.0);
  for (size_t n = 0; n < out.size(); ++n) {
    double c = double(n) / period;
    double sum = 0;
    for (int h = 1; h <= harmonics; ++h) {
      double a = amp(h, c);
      if (a != 0) sum += a * Sin2Pi(h * (double(n % period) / period) + phase(h, c));
    }
    out[n] = sum;
  }
  return out;
}

// Magnitude of a resonant two-pole low-pass at `ratio` = f / cutoff.
double LowPassGain(double ratio, double q);

}  // namespace musicgen
