/*
 * Synthesises every instrument the score uses and packs each as a one-sample XM instrument.
 * Melodic voices are built by additive synthesis or FM into whole periods of 32 to 128 frames,
 * quantised by Pcm, looped by Looped and tuned by Pitched. Drums are rendered at the rate their
 * relative note implies, filtered, soft-clipped, faded and normalised. BuildInstruments adds
 * envelopes, fadeout, vibrato and panning, and stores each instrument at its InstrumentNumber
 * minus one.
 */
#include "generators/musicgen/instruments.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "generators/musicgen/synth.h"

namespace musicgen {
namespace {

// A sample whose note C-4 plays at 8363 Hz times 2^(relativeNote/12).
double RateFor(int relativeNote) { return 8363.0 * Semitones(relativeNote); }

// Pitched samples hold whole periods of `period` frames; this relative note
// and finetune make one period of 32 frames sound C-4 (261.6 Hz).
int RelativeNoteForPeriod(int period) {
  // Adds one octave per doubling past 32: 64 gives 12, 128 gives 24, and 32 or less gives 0.
  int r = 0;
  for (int p = 32; p < period; p *= 2) r += 12;
  return r;
}
constexpr int8_t kPitchFinetune = 2;  // 8363 / 32 Hz is 1.9 cents below C-4

// Returns 1 at x = 0 instead of dividing by zero.
double Sinc(double x) { return x == 0 ? 1 : Sin2Pi(x / 2) / (kPi * x); }

Sample Pcm(const std::string& name, const std::vector<double>& wave, bool sixteenBit) {
  Sample s;
  s.name = name;
  s.sixteenBit = sixteenBit;
  // Eight-bit samples are quantised to ±127 and then scaled by 256, so frames always hold 16-bit
  // values; 100 becomes 25600.
  s.frames = Quantize(wave, sixteenBit ? 32767 : 127);
  if (!sixteenBit) {
    for (int16_t& frame : s.frames) frame = int16_t(frame * 256);  // 8-bit: the high byte
  }
  return s;
}

Sample Looped(Sample s, Loop loop, size_t start, size_t length) {
  s.loop = loop;
  s.loopStart = uint32_t(start);
  s.loopLength = uint32_t(length);
  return s;
}

Sample Pitched(Sample s, int period) {
  s.relativeNote = int8_t(RelativeNoteForPeriod(period));
  s.finetune = kPitchFinetune;
  return s;
}

// Harmonic amplitude after a resonant low-pass whose cutoff (in harmonics)
// falls from `start` to `end` over `sweep` cycles and then stays.
double SweptCutoff(double cycle, double start, double end, double sweep, double tau) {
  // k falls from 1 at cycle 0 to 0 at cycle = sweep with time constant tau. The cutoff therefore
  // moves from start to end and reaches end exactly where the early return takes over.
  if (cycle >= sweep) return end;
  double k = (Exp(-cycle / tau) - Exp(-sweep / tau)) / (1 - Exp(-sweep / tau));
  return end + (start - end) * k;
}

void FadeTail(std::vector<double>* wave, double rate, double seconds) {
  // The last n frames are ramped to 0: the final frame is multiplied by 0 and frame i from the end
  // by i / n. When n is 0 nothing is touched.
  size_t n = std::min(wave->size(), size_t(rate * seconds));
  for (size_t i = 0; i < n; ++i) (*wave)[wave->size() - 1 - i] *= double(i) / n;
}

// Joins the end of a stationary stretch to its start: equal-power crossfade of
// [start, start + length) with the `length` frames that follow it.
std::vector<double> SeamlessLoop(const std::vector<double>& source, size_t start, size_t length) {
  // The source must hold start + 2 * length frames; everything after the loop is dropped.
  std::vector<double> out(source.begin(), source.begin() + start + length);
  for (size_t i = 0; i < length; ++i) {
    double w = double(i) / length;
    // At i = 0 the output takes the frame that follows the stretch, and near i = length it takes
    // the stretch itself. Jumping from the loop end back to start therefore continues the source
    // without a step.
    out[start + i] = source[start + i] * std::sqrt(w) + source[start + length + i] * std::sqrt(1 - w);
  }
  return out;
}

Envelope Env(std::vector<EnvelopePoint> points, int sustain = -1) {
  Envelope e;
  e.points = std::move(points);
  e.sustain = sustain;
  return e;
}

// Each instrument holds exactly one sample.
Instrument Make(const std::string& name, Sample sample, Envelope volume = {}, uint16_t fadeout = 0) {
  Instrument in;
  in.name = name;
  in.samples.push_back(std::move(sample));
  in.volume = std::move(volume);
  in.fadeout = fadeout;
  return in;
}

// --- Melodic voices -------------------------------------------------------

// Pulse wave whose width sweeps from 50 % to 18 %; played back and forth,
// the sweep becomes the slow pulse-width modulation of the classic chip lead.
Sample PulseLead(bool dark) {
  // The duty cycle runs from duty(0) = 0.5 to duty(48) = 0.18 over the 48 cycles.
  const int period = 64, cycles = 48, harmonics = 16;
  auto duty = [&](double c) { return 0.5 - 0.32 * c / cycles; };
  auto amp = [&](int h, double c) {
    double a = 2 / (h * kPi) * Sin2Pi(h * duty(c) / 2) * Sinc(double(h) / (harmonics + 1));
    // The dark version multiplies each harmonic by a low-pass gain at about 4.5 harmonics.
    return dark ? a * LowPassGain(h / 4.5, 0.7) : a;
  };
  // Centred pulse: the sweep changes harmonic amplitudes only, never their
  // phases, so the pitch stays exact.
  auto phase = [](int, double) { return 0.25; };
  std::vector<double> wave = Additive(period, cycles, harmonics, amp, phase);
  Normalize(&wave, 0.97);
  Sample s = Pcm(dark ? "pwm lead, dark" : "pwm lead", wave, true);
  // The ping-pong loop covers the whole wave, so the width sweep plays forward and back.
  return Pitched(Looped(s, Loop::kPingPong, 0, wave.size()), period);
}

// Saw with odd harmonics leaning forward, through a closing resonant filter;
// the last period loops once the filter has settled.
Sample FilteredBass(const std::string& name, double start, double end, double sweep, double tau, double q) {
  // One cycle past the sweep: the default bass's sweep of 24 gives 25 cycles, and the loop is the
  // last period, starting at 128 * 24 = 3072.
  const int period = 128, harmonics = 60, cycles = int(sweep) + 1;
  auto amp = [&](int h, double c) {
    double cutoff = SweptCutoff(c, start, end, sweep, tau);
    // Odd harmonics weigh 1.0 and even ones 0.72, each divided by h.
    return (h % 2 ? 1.0 : 0.72) / h * LowPassGain(h / cutoff, q);
  };
  std::vector<double> wave = Additive(period, cycles, harmonics, amp, [](int, double) { return 0.0; });
  Normalize(&wave, 0.97);
  Sample s = Pcm(name, wave, true);
  return Pitched(Looped(s, Loop::kForward, size_t(period) * (cycles - 1), period), period);
}

Sample StaticWave(const std::string& name, int period, int harmonics, bool sixteenBit,
                  double (*amp)(int), uint32_t phaseState) {
  Noise phases(phaseState);
  // There is one offset per harmonic index 0..harmonics, so h indexes directly. A phaseState of 0
  // leaves all phases at 0.
  std::vector<double> offsets(harmonics + 1);
  for (double& o : offsets) o = phaseState ? phases.Next() : 0.0;
  std::vector<double> wave = Additive(
      period, 1, harmonics, [&](int h, double) { return amp(h); },
      [&](int h, double) { return offsets[h]; });
  Normalize(&wave, 0.97);
  Sample s = Pcm(name, wave, sixteenBit);
  return Pitched(Looped(s, Loop::kForward, 0, wave.size()), period);
}

double QuarterPulse(int h) { return 2 / (h * kPi) * std::fabs(Sin2Pi(h * 0.125)) * Sinc(h / 16.0); }
double StringPad(int h) { return LowPassGain(h / 9.0, 0.8) / (h * (1 + 0.04 * h)); }
double BlipTone(int h) {
  // Index 0 is unused; harmonics 1..6 carry the levels and any higher one is 0.
  static const double partials[] = {0, 1.0, 0.45, 0.3, 0.18, 0.1, 0.05};
  return h < 7 ? partials[h] : 0;
}

// Two-operator FM with a 1:4 ratio and a falling index: a glassy "plink"
// settling into a soft tone that loops.
Sample FmBell() {
  const int period = 64, sweep = 40;
  std::vector<double> wave(size_t(period) * (sweep + 1));
  for (size_t n = 0; n < wave.size(); ++n) {
    double c = std::min(double(n) / period, double(sweep));
    // The index falls from about 2.52 at cycle 0 to 0.15 at cycle 40, where the loop starts at 64
    // * 40 = 2560.
    double index = 0.15 + 2.4 * (Exp(-c / 9) - Exp(-double(sweep) / 9));
    double t = double(n % period) / period;
    wave[n] = Sin2Pi(t + index / (2 * kPi) * Sin2Pi(4 * t));
  }
  Normalize(&wave, 0.97);
  Sample s = Pcm("fm bell", wave, false);
  return Pitched(Looped(s, Loop::kForward, size_t(period) * sweep, period), period);
}

// Root, fifth and octave saws over a falling filter: the "band hit".
Sample PowerStab() {
  const int base = 128, harmonics = 64, sweep = 22;  // base period: an octave below the root
  std::vector<double> spectrum(harmonics + 1, 0.0);
  // On the 128-frame base, the root lands on every second harmonic, the fifth on every third and
  // the octave on every fourth, each as a saw falling with 1 / k.
  for (int k = 1; 2 * k <= harmonics; ++k) spectrum[2 * k] += 1.0 / k;
  for (int k = 1; 3 * k <= harmonics; ++k) spectrum[3 * k] += 0.75 / k;
  for (int k = 1; 4 * k <= harmonics; ++k) spectrum[4 * k] += 0.5 / k;
  // The cutoff closes from 44 to 9 harmonics over 22 cycles.
  auto amp = [&](int m, double c) { return spectrum[m] * LowPassGain(m / SweptCutoff(c, 44, 9, sweep, 6), 1.3); };
  std::vector<double> wave = Additive(base, sweep + 1, harmonics, amp, [](int, double) { return 0.0; });
  Normalize(&wave, 0.97);
  Sample s = Pcm("power stab", wave, false);
  // Tuned to 64 frames, an octave above the base, so the note played is the root rather than the
  // sub-octave.
  return Pitched(Looped(s, Loop::kForward, size_t(base) * sweep, base), base / 2);
}

// --- Drums ----------------------------------------------------------------

Sample Kick() {
  const int relative = 12;
  const double rate = RateFor(relative);
  // With relativeNote 12 the rate is 8363 * 2 = 16726 Hz, so 0.26 s gives 4348 frames.
  std::vector<double> wave(size_t(rate * 0.26));
  Noise noise(0x4B1C);
  OnePole click;
  click.Set(3500, rate);
  double phase = 0;
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate;
    // The pitch glides from 236 Hz down to 46 Hz.
    phase += (46 + 190 * Decay(t, 0.026)) / rate;
    // A 0.8 ms ramp-in keeps the first frame from jumping.
    double body = Sin2Pi(phase) * Decay(t, 0.12) * std::min(1.0, t / 0.0008);
    double tick = click.Process(noise.Next()) * Decay(t, 0.002) * 0.9;
    wave[n] = SoftClip(1.9 * (body + tick));
  }
  FadeTail(&wave, rate, 0.02);
  Normalize(&wave, 0.99);
  Sample s = Pcm("kick", wave, false);
  // relativeNote matches the render rate, so C-4 plays the drum as rendered; there is no finetune.
  s.relativeNote = relative;
  return s;
}

Sample Snare() {
  const int relative = 17;
  const double rate = RateFor(relative);
  std::vector<double> wave(size_t(rate * 0.22));
  Noise noise(0x5A4E);
  Svf band;
  band.Set(3200, 0.25, rate);
  OnePole air;
  air.Set(9000, rate);
  double p1 = 0, p2 = 0;
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate;
    // Both partials start 60 % sharp and bend down within a few milliseconds.
    double bend = 1 + 0.6 * Decay(t, 0.012);
    p1 += 182 * bend / rate;
    p2 += 334 * bend / rate;
    double tone = (Sin2Pi(p1) + 0.6 * Sin2Pi(p2)) * Decay(t, 0.04);
    band.Process(noise.Next());
    // The hiss mixes band-passed noise with the filter's high output, low-passed at 9 kHz.
    double hiss = (band.band * 0.9 + air.Process(band.high) * 0.5) * Decay(t, 0.065);
    wave[n] = SoftClip(1.4 * (0.6 * tone + 0.9 * hiss));
  }
  FadeTail(&wave, rate, 0.03);
  Normalize(&wave, 0.99);
  Sample s = Pcm("snare", wave, false);
  s.relativeNote = relative;
  return s;
}

// Six detuned square oscillators and some noise, high-passed: cymbal metal.
std::vector<double> Metal(double rate, double seconds, double lowCut, uint32_t state, double (*shape)(double)) {
  static const double freqs[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  std::vector<double> wave(size_t(rate * seconds));
  Noise noise(state);
  OnePole low1, low2, top;
  // Subtracting each low-pass from its input twice makes a two-stage high-pass at lowCut; top then
  // low-passes at 0.42 of the rate.
  low1.Set(lowCut, rate);
  low2.Set(lowCut, rate);
  top.Set(rate * 0.42, rate);
  double phases[6] = {0, 0.13, 0.29, 0.41, 0.57, 0.73};
  for (size_t n = 0; n < wave.size(); ++n) {
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
      // Each listed frequency is scaled by 2.1 before use.
      phases[k] += freqs[k] * 2.1 / rate;
      phases[k] -= std::floor(phases[k]);
      sum += phases[k] < 0.5 ? 1 : -1;
    }
    double x = sum / 6 + 0.7 * noise.Next();
    double h1 = x - low1.Process(x);
    double h2 = h1 - low2.Process(h1);
    wave[n] = top.Process(h2) * shape(n / rate);
  }
  return wave;
}

double ClosedShape(double t) { return Decay(t, 0.016); }
double OpenShape(double t) { return Decay(t, 0.09) * (0.6 + 0.4 * Decay(t, 0.01)); }
// The crash holds at 0.55 from 0.12 s on, which is where its loop begins, so the loop is
// stationary.
double CrashShape(double t) { return t < 0.12 ? 0.55 + 0.45 * Decay(t, 0.02) : 0.55; }

Sample Hat(bool open) {
  // The open hat uses relative note 19 and the closed hat 24, so each plays at its own render
  // rate.
  const int relative = open ? 19 : 24;
  const double rate = RateFor(relative);
  std::vector<double> wave = Metal(rate, open ? 0.26 : 0.06, 6500, open ? 0x0BE7 : 0xC105, open ? OpenShape : ClosedShape);
  FadeTail(&wave, rate, open ? 0.05 : 0.01);
  Normalize(&wave, 0.99);
  Sample s = Pcm(open ? "open hat" : "closed hat", wave, false);
  s.relativeNote = relative;
  return s;
}

// Bright wash whose stationary tail loops; the instrument envelope decays it.
Sample Crash() {
  const int relative = 17;
  const double rate = RateFor(relative);
  // The attack is 0.12 s and the loop 0.22 s. The wash is attack plus two loops, which is what
  // SeamlessLoop needs.
  const size_t attack = size_t(rate * 0.12), loop = size_t(rate * 0.22);
  std::vector<double> wash = Metal(rate, 0.12 + 0.22 * 2, 3000, 0xC4A5, CrashShape);
  std::vector<double> wave = SeamlessLoop(wash, attack, loop);
  Normalize(&wave, 0.99);
  Sample s = Pcm("crash", wave, false);
  s.relativeNote = relative;
  // The loop starts at the end of the attack and runs over the crossfaded stretch.
  return Looped(s, Loop::kForward, attack, loop);
}

Sample Tom(const std::string& name, double pitch, double seconds, uint32_t state) {
  const int relative = 5;
  const double rate = RateFor(relative);
  std::vector<double> wave(size_t(rate * seconds));
  Noise noise(state);
  OnePole soft;
  soft.Set(2500, rate);
  double phase = 0;
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate;
    // The pitch starts 70 % sharp and settles with a 35 ms decay.
    phase += pitch * (1 + 0.7 * Decay(t, 0.035)) / rate;
    double body = (Sin2Pi(phase) + 0.25 * Sin2Pi(2 * phase + 0.1)) * Decay(t, seconds / 2.6);
    double skin = soft.Process(noise.Next()) * Decay(t, 0.012) * 0.7;
    wave[n] = SoftClip(1.6 * (body + skin));
  }
  FadeTail(&wave, rate, 0.03);
  Normalize(&wave, 0.99);
  Sample s = Pcm(name, wave, false);
  s.relativeNote = relative;
  return s;
}

// Three quick bursts of band-passed noise, then the room.
Sample Clap() {
  const int relative = 17;
  const double rate = RateFor(relative);
  std::vector<double> wave(size_t(rate * 0.2));
  Noise noise(0xC1A9);
  Svf band;
  band.Set(1150, 0.55, rate);
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate;
    double gate = 0;
    // Bursts start at 0, 9.5 and 19 ms and each lasts 9.5 ms.
    for (int burst = 0; burst < 3; ++burst) {
      double start = burst * 0.0095;
      if (t >= start && t < start + 0.0095) gate = Decay(t - start, 0.0035);
    }
    // From 28.5 ms a single longer decay replaces the bursts.
    if (t >= 0.0285) gate = Decay(t - 0.0285, 0.05);
    band.Process(noise.Next());
    wave[n] = SoftClip(2.2 * (band.band + 0.35 * band.high) * gate);
  }
  FadeTail(&wave, rate, 0.03);
  Normalize(&wave, 0.99);
  Sample s = Pcm("clap", wave, false);
  s.relativeNote = relative;
  return s;
}

// A square wave diving from a whistle to a growl: the laser of every intro.
Sample Zap() {
  const int relative = 12;
  const double rate = RateFor(relative);
  std::vector<double> wave(size_t(rate * 0.15));
  double phase = 0;
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate, sum = 0;
    for (int k = 0; k < 4; ++k) {  // 4x oversampled naive square
      // The frequency dives from 1790 Hz toward 90 Hz.
      phase += (90 + 1700 * Decay(t, 0.025)) / (4 * rate);
      phase -= std::floor(phase);
      sum += phase < 0.5 ? 0.25 : -0.25;
    }
    wave[n] = sum * Decay(t, 0.06);
  }
  FadeTail(&wave, rate, 0.02);
  Normalize(&wave, 0.95);
  Sample s = Pcm("zap", wave, false);
  s.relativeNote = relative;
  return s;
}

Sample Cowbell() {
  const int relative = 12;
  const double rate = RateFor(relative);
  std::vector<double> wave(size_t(rate * 0.14));
  Svf band;
  band.Set(2500, 0.5, rate);
  double p1 = 0, p2 = 0;
  for (size_t n = 0; n < wave.size(); ++n) {
    double t = n / rate;
    p1 += 587.0 / rate;
    p2 += 845.0 / rate;
    // Two square waves at 587 and 845 Hz, each ±0.5, feed the band-pass.
    double x = (p1 - std::floor(p1) < 0.5 ? 0.5 : -0.5) + (p2 - std::floor(p2) < 0.5 ? 0.5 : -0.5);
    band.Process(x);
    wave[n] = (band.band + 0.2 * x) * (0.7 * Decay(t, 0.012) + 0.3 * Decay(t, 0.06));
  }
  FadeTail(&wave, rate, 0.02);
  Normalize(&wave, 0.97);
  Sample s = Pcm("cowbell", wave, false);
  s.relativeNote = relative;
  return s;
}

// Band-passed noise that loops; portamento up and the envelope make it rise.
Sample Riser() {
  const int relative = 12;
  const double rate = RateFor(relative);
  const size_t loop = size_t(rate * 0.2);
  // The buffer is twice the loop length, as SeamlessLoop needs with start 0.
  std::vector<double> noiseBand(loop * 2);
  Noise noise(0x7153);
  Svf band;
  band.Set(1400, 0.7, rate);
  for (double& v : noiseBand) {
    band.Process(noise.Next());
    v = band.band;
  }
  std::vector<double> wave = SeamlessLoop(noiseBand, 0, loop);
  Normalize(&wave, 0.97);
  Sample s = Pcm("noise riser", wave, false);
  s.relativeNote = relative;
  return Looped(s, Loop::kForward, 0, loop);
}

}  // namespace

std::vector<Instrument> BuildInstruments() {
  std::vector<Instrument> all(kInstrumentCount);
  // Instrument numbers are 1-based; slots never set keep a default Instrument.
  auto set = [&](InstrumentNumber number, Instrument in) { all[number - 1] = std::move(in); };

  Instrument lead = Make("pwm lead", PulseLead(false),
                         Env({{0, 64}, {2, 58}, {10, 46}, {30, 0}}, 2), 0x400);
  lead.vibratoSweep = 48;
  lead.vibratoDepth = 2;
  lead.vibratoRate = 10;
  lead.samples[0].panning = 108;
  // The echo copies the lead's envelope, fadeout, vibrato and sample settings, then swaps in the
  // dark sample.
  Instrument echo = lead;
  echo.name = "pwm lead echo";
  echo.samples[0] = PulseLead(true);
  // Adding 0.5 rounds 64 * kEchoLevel to the nearest volume; the echo pans to 172, the other side
  // of 128 from the lead's 108.
  echo.samples[0].volume = uint8_t(64 * kEchoLevel + 0.5);
  echo.samples[0].panning = 172;
  set(kLead, lead);
  set(kLeadEcho, echo);

  set(kKick, Make("kick", Kick()));
  set(kSnare, Make("snare", Snare()));
  Sample closed = Hat(false), open = Hat(true);
  closed.panning = open.panning = 156;
  set(kClosedHat, Make("closed hat", closed));
  set(kOpenHat, Make("open hat", open));

  set(kBass, Make("filter bass", FilteredBass("filter bass", 18, 5, 24, 9, 1.1),
                  Env({{0, 64}, {4, 56}, {20, 48}, {34, 0}}, 2), 0x300));
  set(kPluckBass, Make("pluck bass", FilteredBass("pluck bass", 34, 3.2, 16, 4, 1.7),
                       Env({{0, 64}, {5, 50}, {14, 36}, {30, 28}, {40, 0}}, 3), 0x400));

  // A phaseState of 0 gives zero phases; the arp is 8-bit and one 32-frame period long.
  Sample arp = StaticWave("chip arp 25%", 32, 15, false, QuarterPulse, 0);
  arp.panning = 84;
  set(kChipArp, Make("chip arp", arp, Env({{0, 64}, {2, 46}, {8, 32}, {24, 24}, {32, 0}}, 3), 0x600));

  // The pad is 16-bit, 128 frames long, and uses seeded random harmonic phases.
  Instrument pad = Make("string pad", StaticWave("string pad", 128, 60, true, StringPad, 0x9AD),
                        Env({{0, 0}, {12, 36}, {28, 52}, {40, 48}, {90, 0}}, 3), 0x100);
  pad.vibratoDepth = 3;
  pad.vibratoRate = 6;
  set(kPad, pad);

  Sample bell = FmBell();
  bell.panning = 150;
  set(kBell, Make("fm bell", bell, Env({{0, 64}, {6, 40}, {24, 20}, {70, 8}, {130, 0}}), 0x200));
  set(kStab, Make("power stab", PowerStab(), Env({{0, 64}, {4, 44}, {12, 22}, {24, 0}})));
  Sample blip = StaticWave("blip", 32, 6, false, BlipTone, 0);
  blip.panning = 100;
  set(kBlip, Make("blip", blip, Env({{0, 64}, {3, 40}, {9, 18}, {18, 0}})));

  set(kZap, Make("zap", Zap()));
  Sample cowbell = Cowbell();
  cowbell.panning = 168;
  set(kCowbell, Make("cowbell", cowbell));
  set(kClap, Make("clap", Clap()));
  Sample low = Tom("low tom", 92, 0.32, 0x7011), mid = Tom("mid tom", 128, 0.27, 0x7022),
         high = Tom("high tom", 172, 0.22, 0x7033);
  low.panning = 92;
  high.panning = 164;
  set(kLowTom, Make("low tom", low));
  set(kMidTom, Make("mid tom", mid));
  set(kHighTom, Make("high tom", high));
  Sample crash = Crash();
  crash.panning = 100;
  set(kCrash, Make("crash", crash, Env({{0, 64}, {6, 40}, {24, 20}, {60, 8}, {110, 0}})));
  // The kSilent slot stays a default instrument, with no samples and an empty name.
  all[kSilent - 1].name = "";
  set(kRiser, Make("noise riser", Riser(), Env({{0, 0}, {60, 18}, {150, 42}, {250, 64}, {262, 0}}, 3)));
  return all;
}

}  // namespace musicgen
