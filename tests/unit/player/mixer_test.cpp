#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/xm_loader.h"
#include "player/xm_mixer.h"
#include "player/xm_player.h"
#include "tests/unit/player/xm_builder.h"

namespace {

using xm_test::NoteCell;

std::vector<int16_t> Render(const xm_test::XmBuilder& b, xm::Interpolation interpolation, size_t frames) {
  std::vector<uint8_t> bytes = b.Build();
  std::string reason;
  auto player = xm::Player::Load(bytes.data(), bytes.size(), &reason);
  EXPECT_TRUE(player) << reason;
  std::vector<int16_t> out(2 * frames, 0);
  if (!player) return out;
  player->SetInterpolation(interpolation);
  out.resize(2 * player->Render(out.data(), frames));
  return out;
}

xm_test::BuiltInstrument LoudSquare() {
  xm_test::BuiltInstrument ins;
  for (int i = 0; i < 32; ++i) ins.samples[0].frames.push_back(i < 16 ? 32767 : -32768);
  ins.samples[0].sixteenBit = true;
  ins.samples[0].loop = xmfile::Loop::kForward;
  ins.samples[0].loopLength = 32;
  return ins;
}

TEST(XmMixer, SaturatesInsteadOfWrapping) {
  // Eight channels playing the same note sum to eight times one channel,
  // clamped at the rails.
  xm_test::XmBuilder one, eight;
  eight.channels = 8;
  for (xm_test::XmBuilder* b : {&one, &eight}) {
    b->AddPattern(1);
    for (int c = 0; c < b->channels; ++c) b->At(0, 0, c) = NoteCell(49);
    b->instruments = {LoudSquare()};
  }
  for (auto mode : {xm::Interpolation::kNone, xm::Interpolation::kLinear, xm::Interpolation::kCubic}) {
    std::vector<int16_t> single = Render(one, mode, 5292), summed = Render(eight, mode, 5292);
    ASSERT_EQ(summed.size(), single.size());
    int railed = 0;
    for (size_t i = 0; i < summed.size(); ++i) {
      const int expected = std::clamp(8 * single[i], -32768, 32767);
      ASSERT_NEAR(summed[i], expected, 8) << "sample " << i;
      railed += expected == 32767 || expected == -32768;
    }
    EXPECT_GT(railed, static_cast<int>(summed.size()) / 2);
  }
}

TEST(XmMixer, RampsNoteStartsCutsAndVolumeJumps) {
  xm_test::XmBuilder b;
  b.AddPattern(4);
  b.At(0, 0) = NoteCell(49, 1, 0x50);
  b.At(0, 1) = NoteCell(0, 0, 0x10);          // volume jump to 0
  b.At(0, 2) = NoteCell(49, 1, 0x50);
  b.At(0, 3) = NoteCell(61, 1, 0, 0xE, 0xC2);  // new note cutting the old, then a note cut
  xm_test::BuiltInstrument dc;
  dc.samples[0].frames.assign(64, 0x7F00);  // a constant level makes any jump a click
  dc.samples[0].loop = xmfile::Loop::kForward;
  dc.samples[0].loopLength = 64;
  b.instruments = {dc};
  std::vector<int16_t> out = Render(b, xm::Interpolation::kCubic, 4 * 5292);
  int largestStep = 0, peak = 0;
  for (size_t i = 2; i < out.size(); i += 2) {
    largestStep = std::max(largestStep, std::abs(out[i] - out[i - 2]));
    peak = std::max(peak, std::abs(static_cast<int>(out[i])));
  }
  EXPECT_GT(peak, 5000);
  EXPECT_LT(largestStep, peak / 50) << "a level change of more than 2% in one frame clicks";
}

// Both builds (native and 32-bit Windows) must render a song to the same
// bytes: the figures below are checked in each, so a build whose arithmetic
// drifts (excess precision, a fused multiply-add, a different libm result for
// the linear frequency table or the vibrato table) fails here. After a
// deliberate change of the output, check that both builds print the same new
// figures and write them here.
TEST(XmMixer, EveryBuildRendersTheSameBytes) {
  xm_test::XmBuilder b;
  b.channels = 4;
  b.tempo = 150;
  b.AddPattern(32);
  // Plain notes, volumes and panning from the volume column, key-offs,
  // envelopes and auto-vibrato: the effect column is left to the effect tests.
  for (int row = 0; row < 32; row += 2) {
    const uint8_t note = static_cast<uint8_t>(25 + (row * 7) % 60);
    b.At(0, row, row % 4) = NoteCell(note, static_cast<uint8_t>(1 + row % 3), 0x10 + row);
    b.At(0, row + 1, (row + 2) % 4) = NoteCell(0, 0, 0xC0 + row % 16);
  }
  b.At(0, 9, 0) = NoteCell(97);  // key-off
  uint32_t state = 99;
  auto noise = [&state](int frames) {
    std::vector<int16_t> v;
    for (int i = 0; i < frames; ++i) {
      state = state * 1664525u + 1013904223u;
      v.push_back(static_cast<int16_t>(state >> 16));
    }
    return v;
  };
  xm_test::BuiltInstrument forward8, pingPong16, once8;
  forward8.samples[0].frames = noise(500);
  forward8.samples[0].loop = xmfile::Loop::kForward;
  forward8.samples[0].loopStart = 100;
  forward8.samples[0].loopLength = 400;
  forward8.volume.points = {{0, 64}, {8, 20}, {30, 50}};
  forward8.vibratoDepth = 8, forward8.vibratoRate = 20;
  pingPong16.samples[0].frames = noise(700);
  pingPong16.samples[0].sixteenBit = true;
  pingPong16.samples[0].loop = xmfile::Loop::kPingPong;
  pingPong16.samples[0].loopStart = 200;
  pingPong16.samples[0].loopLength = 300;
  once8.samples[0].frames = noise(3000);
  b.instruments = {forward8, pingPong16, once8};

  struct Case {
    xm::Interpolation mode;
    uint64_t hash;
  };
  const Case cases[] = {{xm::Interpolation::kNone, 13013253076898674692ull},
                        {xm::Interpolation::kLinear, 398661994054004716ull},
                        {xm::Interpolation::kCubic, 8499661494584719808ull}};
  for (const Case& c : cases) {
    const std::vector<int16_t> out = Render(b, c.mode, 44100 * 5);
    const auto loud = std::count_if(out.begin(), out.end(), [](int16_t v) { return std::abs(v) > 1000; });
    EXPECT_GT(loud, static_cast<long>(out.size() / 4)) << "the song is meant to be heard";
    uint64_t hash = 14695981039346656037ull;  // FNV-1a over the little-endian bytes
    for (int16_t v : out) {
      for (int shift : {0, 8}) hash = (hash ^ (static_cast<uint16_t>(v) >> shift & 0xFF)) * 1099511628211ull;
    }
    EXPECT_EQ(hash, c.hash) << "interpolation " << static_cast<int>(c.mode) << ", " << out.size() / 2
                            << " frames";
  }
}

// The mixer against a plain one-frame-at-a-time resampler written here:
// 32.32 positions moved frame by frame, loops wrapped or reflected as each
// frame is reached, taps interpolated in double, gains ramped linearly over
// 5 ms, and a cut note faded out beside the new one. The taps are read from
// the sample's stored frames, guards included (what the guards hold is the
// loader's business). Mix is called in uneven pieces so that every length of
// run, whole blocks of frames and leftovers, is mixed.
namespace mixer_reference {

constexpr int kRate = 44100;
constexpr int kRampFrames = kRate / 200;

struct Tick {
  bool trigger;
  uint32_t startFrame;
  uint16_t period;
  float volume;
  uint8_t panning;
};

// Slow, fast and very fast steps, a volume and panning jump, silence, a
// return from silence and a new note cutting the old one.
const Tick kTicks[] = {
    {true, 0, 4608, 1.0f, 128},   // C-4: 0.19 frames a frame
    {false, 0, 2304, 0.5f, 40},   // 3 octaves up: 1.52
    {false, 0, 700, 0.5f, 40},    // 6.1, several loop passes a frame on short loops
    {false, 0, 4600, 0.0f, 40},   // ramp down to silence
    {false, 0, 4601, 0.8f, 255},  // back up, hard right
    {true, 5, 3000, 1.0f, 0},     // new note from frame 5, hard left; the old one fades
    {false, 0, 3001, 0.7f, 200},
};
constexpr int kTickFrames = 441;
const int kPieces[] = {1, 2, 3, 5, 61, 369};  // one tick, mixed piece by piece

struct RefVoice {
  int64_t pos = 0, step = 0;
  bool backwards = false, active = false;
  double gain[2] = {0, 0}, from[2] = {0, 0}, target[2] = {0, 0};
  int rampDone = kRampFrames;

  void SetTarget(double left, double right) {
    from[0] = gain[0], from[1] = gain[1];
    target[0] = left, target[1] = right;
    rampDone = 0;
  }
};

// The frame heard at `index`, guards included.
double Frame(const xm::Sample& s, int64_t index) {
  EXPECT_GE(index, -xm::kSampleGuard);
  EXPECT_LT(index, s.length + xm::kSampleGuard);
  return s.is16Bit ? s.data16[index + xm::kSampleGuard] : s.data8[index + xm::kSampleGuard];
}

double Interpolate(const xm::Sample& s, int64_t pos, xm::Interpolation mode) {
  const int64_t i = pos >> 32;
  const double frac = static_cast<double>(pos & 0xFFFFFFFF) / 4294967296.0;
  switch (mode) {
    case xm::Interpolation::kNone:
      return Frame(s, i);
    case xm::Interpolation::kLinear:
      return Frame(s, i) + (Frame(s, i + 1) - Frame(s, i)) * frac;
    default: {
      // Catmull-Rom spline at the fraction rounded down to 1/1024 frame.
      const double t = std::floor(frac * 1024) / 1024, t2 = t * t, t3 = t2 * t;
      return 0.5 * ((-t3 + 2 * t2 - t) * Frame(s, i - 1) + (3 * t3 - 5 * t2 + 2) * Frame(s, i) +
                    (-3 * t3 + 4 * t2 + t) * Frame(s, i + 1) + (t3 - t2) * Frame(s, i + 2));
    }
  }
}

// Brings a position that has left the played range back into it; false once
// a sample without a loop has ended.
bool Wrap(const xm::Sample& s, RefVoice& v) {
  const int64_t start = int64_t{s.loopStart} << 32;
  const int64_t end = int64_t{s.loop == xm::LoopType::kNone ? s.length : s.loopEnd()} << 32;
  for (;;) {
    if (!v.backwards && v.pos >= end) {
      if (s.loop == xm::LoopType::kNone) return false;
      if (s.loop == xm::LoopType::kForward) {
        v.pos -= end - start;
      } else {
        v.pos = 2 * end - v.pos - 1;
        v.backwards = true;
      }
    } else if (v.backwards && v.pos < start) {
      v.pos = 2 * start - v.pos;
      v.backwards = false;
    } else {
      return true;
    }
  }
}

// Adds one frame of `v` to `out` and moves it on.
void MixFrame(const xm::Sample& s, RefVoice& v, xm::Interpolation mode, double out[2]) {
  if (!v.active) return;
  if (!Wrap(s, v)) {
    v.active = false;
    return;
  }
  if (v.rampDone < kRampFrames) {
    for (int side = 0; side < 2; ++side)
      v.gain[side] = v.from[side] + (v.target[side] - v.from[side]) * v.rampDone / kRampFrames;
  }
  const double value = Interpolate(s, v.pos, mode);
  out[0] += value * v.gain[0];
  out[1] += value * v.gain[1];
  if (v.rampDone < kRampFrames && ++v.rampDone == kRampFrames) {
    v.gain[0] = v.target[0], v.gain[1] = v.target[1];
  }
  v.pos += v.backwards ? -v.step : v.step;
}

// Frames of a full-scale noise, loop settings and guards as the loader leaves them.
xm::Sample NoiseSample(bool is16Bit, xm::LoopType loop, int32_t loopStart, int32_t loopLength) {
  xm::Sample s;
  s.length = 300;
  s.loop = loop;
  s.loopStart = loop == xm::LoopType::kNone ? 0 : loopStart;
  s.loopLength = loop == xm::LoopType::kNone ? 0 : loopLength;
  if (loop != xm::LoopType::kNone) s.length = s.loopEnd();
  s.is16Bit = is16Bit;
  const size_t stored = static_cast<size_t>(s.length) + 2 * xm::kSampleGuard;
  uint32_t state = 12345;
  for (int32_t i = 0; i < s.length; ++i) {
    state = state * 1664525u + 1013904223u;
    const int16_t value = static_cast<int16_t>(state >> 16);
    if (is16Bit) {
      s.data16.resize(stored);
      s.data16[xm::kSampleGuard + i] = value;
    } else {
      s.data8.resize(stored);
      s.data8[xm::kSampleGuard + i] = static_cast<int8_t>(value >> 8);
    }
  }
  xm::FillSampleGuards(&s);
  return s;
}

TEST(XmMixer, MatchesAOneFrameReferenceAcrossLoopsRampsAndWidths) {
  struct Shape {
    const char* what;
    xm::LoopType loop;
    int32_t loopStart, loopLength;
  };
  const Shape shapes[] = {
      {"no loop (ends)", xm::LoopType::kNone, 0, 0},
      {"forward loop", xm::LoopType::kForward, 120, 180},
      {"forward loop of 3 frames", xm::LoopType::kForward, 297, 3},
      {"forward loop over the whole sample", xm::LoopType::kForward, 0, 300},
      {"ping-pong loop", xm::LoopType::kPingPong, 120, 180},
      {"ping-pong loop of 3 frames", xm::LoopType::kPingPong, 297, 3},
      {"ping-pong loop over the whole sample", xm::LoopType::kPingPong, 0, 300},
  };
  for (const Shape& shape : shapes) {
    for (bool is16Bit : {false, true}) {
      for (auto mode : {xm::Interpolation::kNone, xm::Interpolation::kLinear, xm::Interpolation::kCubic}) {
        const xm::Sample sample = NoiseSample(is16Bit, shape.loop, shape.loopStart, shape.loopLength);
        const char* const modeNames[] = {"none", "linear", "cubic"};
        SCOPED_TRACE(std::string(shape.what) + (is16Bit ? ", 16-bit, " : ", 8-bit, ") +
                     modeNames[static_cast<int>(mode)]);
        xm::Mixer mixer(kRate, 1, true);
        mixer.SetInterpolation(mode);
        RefVoice voice, fading;
        std::vector<float> out(2 * kTickFrames);
        int frame = 0, worstFrame = -1;
        double worst = 0, peak = 0;
        for (const Tick& tick : kTicks) {
          xm::VoiceSettings settings;
          settings.sample = &sample;
          settings.trigger = tick.trigger;
          settings.startFrame = tick.startFrame;
          settings.period = tick.period;
          settings.volume = tick.volume;
          settings.panning = tick.panning;
          mixer.Update(0, settings);

          if (tick.trigger) {
            if (voice.active) {
              fading = voice;
              fading.SetTarget(0, 0);
            }
            voice = RefVoice();
            voice.pos = int64_t{tick.startFrame} << 32;
            voice.active = true;
          }
          if (voice.active) {
            const double frequency = xm::PeriodToFrequency(tick.period, true);
            voice.step = static_cast<int64_t>(frequency / kRate * 4294967296.0);  // truncated
            const double gain = tick.volume * xm::Mixer::kMasterGain * (is16Bit ? 1 : 256);
            const double left = gain * std::sqrt((256 - tick.panning) / 256.0);
            const double right = gain * std::sqrt(tick.panning / 256.0);
            if (voice.rampDone < kRampFrames || left != voice.gain[0] || right != voice.gain[1])
              voice.SetTarget(left, right);
          }

          std::fill(out.begin(), out.end(), 0.0f);
          int at = 0;
          for (int piece : kPieces) {
            mixer.Mix(out.data() + 2 * at, piece);
            at += piece;
          }
          ASSERT_EQ(at, kTickFrames);
          for (int i = 0; i < kTickFrames; ++i, ++frame) {
            double expected[2] = {0, 0};
            MixFrame(sample, voice, mode, expected);
            MixFrame(sample, fading, mode, expected);
            for (int side = 0; side < 2; ++side) {
              const double error = std::abs(out[2 * i + side] - expected[side]);
              peak = std::max(peak, std::abs(expected[side]));
              if (error > worst) worst = error, worstFrame = frame;
            }
          }
        }
        EXPECT_GT(peak, 5000);
        EXPECT_LT(worst, 0.5) << "worst at frame " << worstFrame;
      }
    }
  }
}

}  // namespace mixer_reference

}  // namespace
