// Resampling mixer. Inner loops are specialised per sample width,
// interpolation and ramping so that each does only what it must.
#include "player/xm_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xm {
namespace {

constexpr int kCubicBits = 10;
constexpr int kCubicPhases = 1 << kCubicBits;

template <typename T, Interpolation kMode, bool kRamp>
void MixRun(const T* data, int64_t& pos, int64_t step, const float* cubic, float* out, int count,
            float& left, float& right, float deltaLeft, float deltaRight) {
  int64_t p = pos;
  float l = left, r = right;
#if defined(__SSE2__)
  __m128 gains = _mm_setr_ps(l, r, 0, 0);
  const __m128 deltas = _mm_setr_ps(deltaLeft, deltaRight, 0, 0);
#endif
  for (int i = 0; i < count; ++i) {
    const int32_t index = static_cast<int32_t>(p >> 32);
    const uint32_t frac = static_cast<uint32_t>(p);
    const T* s = data + index;
    float v;
    if (kMode == Interpolation::kNone) {
      v = s[0];
    } else if (kMode == Interpolation::kLinear) {
      v = s[0] + (s[1] - s[0]) * (frac * (1.0f / 4294967296.0f));
    } else {
      const float* c = cubic + 4 * (frac >> (32 - kCubicBits));
#if defined(__SSE2__)
      // The four taps in one register: about a third faster than scalar code.
      __m128i taps;
      if (sizeof(T) == 2) {
        taps = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s - 1));
        taps = _mm_srai_epi32(_mm_unpacklo_epi16(taps, taps), 16);
      } else {
        int32_t four;
        std::memcpy(&four, s - 1, 4);
        taps = _mm_cvtsi32_si128(four);
        taps = _mm_unpacklo_epi8(taps, taps);
        taps = _mm_srai_epi32(_mm_unpacklo_epi16(taps, taps), 24);
      }
      const __m128 products = _mm_mul_ps(_mm_cvtepi32_ps(taps), _mm_loadu_ps(c));
      const __m128 pairs = _mm_add_ps(products, _mm_movehl_ps(products, products));
      v = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 0x55)));
#else
      v = c[0] * s[-1] + c[1] * s[0] + c[2] * s[1] + c[3] * s[2];
#endif
    }
#if defined(__SSE2__)
    // Both sides of the frame in one load, multiply and store.
    __m128 frame = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(out + 2 * i)));
    frame = _mm_add_ps(frame, _mm_mul_ps(_mm_set1_ps(v), gains));
    _mm_store_sd(reinterpret_cast<double*>(out + 2 * i), _mm_castps_pd(frame));
    if (kRamp) gains = _mm_add_ps(gains, deltas);
#else
    out[2 * i] += v * l;
    out[2 * i + 1] += v * r;
    if (kRamp) {
      l += deltaLeft;
      r += deltaRight;
    }
#endif
    p += step;
  }
  pos = p;
#if defined(__SSE2__)
  alignas(16) float g[4];
  _mm_store_ps(g, gains);
  l = g[0];
  r = g[1];
#endif
  left = l;
  right = r;
}

#if defined(__SSE2__)
// No or linear interpolation four output frames at a time; returns the frames
// mixed (a multiple of four), the caller mixes the rest one by one. Each
// frame's taps come in one load, and fraction, interpolation and gains are
// worked out for the four frames at once. The arithmetic is the one-frame
// loop's, operation for operation, so the output is identical to it, only
// faster: the one-frame loop converts and multiplies each frame in turn.
template <typename T, Interpolation kMode, bool kRamp>
int MixBlocks(const T* data, int64_t& pos, int64_t step, float* out, int count, float& left, float& right,
              float deltaLeft, float deltaRight) {
  static_assert(kMode != Interpolation::kCubic, "cubic has its own loop");
  const int blocks = count / 4;
  if (blocks == 0) return 0;
  // Whole frames come from the scalar position; the four fractions (the low
  // 32 bits of the positions) sit in one register, four steps on a block.
  int64_t p = pos;
  const int64_t step2 = 2 * step, step3 = 3 * step, step4 = 4 * step;
  __m128i frac = _mm_setr_epi32(static_cast<int32_t>(p), static_cast<int32_t>(p + step),
                                static_cast<int32_t>(p + step2), static_cast<int32_t>(p + step3));
  const __m128i fracStep = _mm_set1_epi32(static_cast<int32_t>(step4));
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  const __m128 fracScale = _mm_set1_ps(1.0f / 4294967296.0f);
  __m128 gain = _mm_setr_ps(left, right, 0, 0);  // the next frame's, in the low half
  const __m128 delta = _mm_setr_ps(deltaLeft, deltaRight, 0, 0);
  __m128 gain01 = _mm_setr_ps(left, right, left, right), gain23 = gain01;
  for (int b = 0; b < blocks; ++b, out += 8, p += step4) {
    const T* s0 = data + static_cast<int32_t>(p >> 32);
    const T* s1 = data + static_cast<int32_t>((p + step) >> 32);
    const T* s2 = data + static_cast<int32_t>((p + step2) >> 32);
    const T* s3 = data + static_cast<int32_t>((p + step3) >> 32);
    __m128 v;
    if (kMode == Interpolation::kNone) {
      v = _mm_cvtepi32_ps(_mm_setr_epi32(*s0, *s1, *s2, *s3));
    } else {
      // Each frame's s[0] and s[1] in one 32-bit lane, s[0] in the low bits.
      __m128i first, second;
      if (sizeof(T) == 2) {
        int32_t p0, p1, p2, p3;
        std::memcpy(&p0, s0, 4), std::memcpy(&p1, s1, 4), std::memcpy(&p2, s2, 4), std::memcpy(&p3, s3, 4);
        const __m128i pairs = _mm_setr_epi32(p0, p1, p2, p3);
        first = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
        second = _mm_srai_epi32(pairs, 16);
      } else {
        uint16_t p0, p1, p2, p3;
        std::memcpy(&p0, s0, 2), std::memcpy(&p1, s1, 2), std::memcpy(&p2, s2, 2), std::memcpy(&p3, s3, 2);
        const __m128i pairs = _mm_setr_epi32(p0, p1, p2, p3);
        first = _mm_srai_epi32(_mm_slli_epi32(pairs, 24), 24);
        second = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 24);
      }
      // The fraction rounded to float as a scalar conversion rounds it: both
      // 16-bit halves convert exactly and their sum is rounded once.
      const __m128 fracHigh = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(frac, 16)), _mm_set1_ps(65536.0f));
      const __m128 fracLow = _mm_cvtepi32_ps(_mm_and_si128(frac, low16));
      const __m128 f = _mm_mul_ps(_mm_add_ps(fracHigh, fracLow), fracScale);
      frac = _mm_add_epi32(frac, fracStep);
      v = _mm_add_ps(_mm_cvtepi32_ps(first), _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(second, first)), f));
    }
    if (kRamp) {
      // One addition per frame, in order, as the one-frame loop ramps.
      const __m128 gain1 = _mm_add_ps(gain, delta), gain2 = _mm_add_ps(gain1, delta);
      const __m128 gain3 = _mm_add_ps(gain2, delta);
      gain01 = _mm_movelh_ps(gain, gain1);
      gain23 = _mm_movelh_ps(gain2, gain3);
      gain = _mm_add_ps(gain3, delta);
    }
    // Frames 0 and 1 as (v0 v0 v1 v1) times (left right left right), then 2 and 3.
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(v, v), gain01)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(v, v), gain23)));
  }
  pos = p;
  if (kRamp) {
    alignas(16) float g[4];
    _mm_store_ps(g, gain);
    left = g[0];
    right = g[1];
  }
  return 4 * blocks;
}
#endif

// Mixes with `kMode`: four frames at a time where SSE2 is there, the rest one by one.
template <typename T, Interpolation kMode, bool kRamp>
void MixRunAs(const T* data, int64_t& pos, int64_t step, const float* cubic, float* out, int count,
              float& left, float& right, float dl, float dr) {
  int done = 0;
#if defined(__SSE2__)
  if constexpr (kMode != Interpolation::kCubic)
    done = MixBlocks<T, kMode, kRamp>(data, pos, step, out, count, left, right, dl, dr);
#endif
  MixRun<T, kMode, kRamp>(data, pos, step, cubic, out + 2 * done, count - done, left, right, dl, dr);
}

// One run of a voice's frames, whatever its sample width: what MixVoice calls.
using MixFn = void (*)(const void* data, int64_t& pos, int64_t step, const float* cubic, float* out,
                       int count, float& left, float& right, float dl, float dr);

template <typename T, Interpolation kMode, bool kRamp>
void MixSamples(const void* data, int64_t& pos, int64_t step, const float* cubic, float* out, int count,
                float& left, float& right, float dl, float dr) {
  MixRunAs<T, kMode, kRamp>(static_cast<const T*>(data), pos, step, cubic, out, count, left, right, dl, dr);
}

// Every inner loop, by [16-bit][ramping][interpolation] (in Interpolation's order).
constexpr Interpolation kNone = Interpolation::kNone, kLinear = Interpolation::kLinear,
                        kCubic = Interpolation::kCubic;
constexpr MixFn kMixFns[2][2][3] = {
    {{MixSamples<int8_t, kNone, false>, MixSamples<int8_t, kLinear, false>, MixSamples<int8_t, kCubic, false>},
     {MixSamples<int8_t, kNone, true>, MixSamples<int8_t, kLinear, true>, MixSamples<int8_t, kCubic, true>}},
    {{MixSamples<int16_t, kNone, false>, MixSamples<int16_t, kLinear, false>, MixSamples<int16_t, kCubic, false>},
     {MixSamples<int16_t, kNone, true>, MixSamples<int16_t, kLinear, true>, MixSamples<int16_t, kCubic, true>}}};

}  // namespace

Mixer::Mixer(int rate, int channels, bool linearFrequencies)
    : rate_(rate), linear_(linearFrequencies), rampFrames_(std::max(1, rate / 200)) {
  voices_.resize(2 * static_cast<size_t>(channels));
  cubic_.resize(4 * kCubicPhases);
  for (int i = 0; i < kCubicPhases; ++i) {
    // Catmull-Rom spline through the four neighbouring frames.
    const float t = static_cast<float>(i) / kCubicPhases, t2 = t * t, t3 = t2 * t;
    cubic_[4 * i + 0] = 0.5f * (-t3 + 2 * t2 - t);
    cubic_[4 * i + 1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    cubic_[4 * i + 2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    cubic_[4 * i + 3] = 0.5f * (t3 - t2);
  }
  for (int i = 0; i <= 256; ++i) panGain_[i] = std::sqrt(i / 256.0f);
}

int64_t Mixer::Step(uint16_t period, bool linear, int rate) {
  return static_cast<int64_t>(PeriodToFrequency(period, linear) / rate * 4294967296.0);
}

void Mixer::SetTarget(Voice& voice, float left, float right) {
  if (voice.rampLeft == 0 && left == voice.gainLeft && right == voice.gainRight) return;  // steady
  voice.targetLeft = left;
  voice.targetRight = right;
  voice.rampLeft = rampFrames_;
  voice.deltaLeft = (left - voice.gainLeft) / rampFrames_;
  voice.deltaRight = (right - voice.gainRight) / rampFrames_;
}

void Mixer::Update(int channel, const VoiceSettings& s) {
  Voice& voice = voices_[2 * static_cast<size_t>(channel)];
  if (s.trigger) {
    Voice& fading = voices_[2 * static_cast<size_t>(channel) + 1];
    if (voice.active) {
      fading = voice;
      SetTarget(fading, 0, 0);
    }
    voice = Voice();
    const Sample* sample = s.sample;
    if (sample && sample->length > 0 && static_cast<int64_t>(s.startFrame) < sample->length) {
      voice.sample = sample;
      voice.pos = static_cast<int64_t>(s.startFrame) << 32;
      voice.active = true;
    }
  }
  if (!voice.active) return;
  voice.step = Step(s.period, linear_, rate_);
  float gain = s.volume * kMasterGain * (voice.sample->is16Bit ? 1.0f : 256.0f);
  SetTarget(voice, gain * panGain_[256 - s.panning], gain * panGain_[s.panning]);
}

bool Mixer::Wrap(Voice& v) {
  const Sample& s = *v.sample;
  const int64_t start = static_cast<int64_t>(s.loopStart) << 32;
  const int64_t end = static_cast<int64_t>(s.loop == LoopType::kNone ? s.length : s.loopEnd()) << 32;
  for (;;) {
    if (!v.backwards && v.pos >= end) {
      if (s.loop == LoopType::kNone) return false;
      if (s.loop == LoopType::kForward) {
        v.pos = start + (v.pos - start) % (end - start);
      } else {
        const int64_t length = end - start;  // fold whole back-and-forth cycles first
        if (v.pos - end >= 2 * length) v.pos = end + (v.pos - end) % (2 * length);
        v.pos = 2 * end - v.pos - 1;
        v.backwards = true;
      }
    } else if (v.backwards && v.pos < start) {
      const int64_t length = end - start;
      if (start - v.pos >= 2 * length) v.pos = start - (start - v.pos) % (2 * length);
      v.pos = 2 * start - v.pos;
      v.backwards = false;
    } else {
      return true;
    }
  }
}

int Mixer::FramesBeforeEdge(const Voice& v, int count) {
  if (v.step <= 0) return count;
  const Sample& s = *v.sample;
  int64_t span;
  if (v.backwards) {
    span = (v.pos - (static_cast<int64_t>(s.loopStart) << 32)) / v.step + 1;
  } else {
    const int64_t end = static_cast<int64_t>(s.loop == LoopType::kNone ? s.length : s.loopEnd()) << 32;
    span = (end - v.pos + v.step - 1) / v.step;
  }
  return span < count ? static_cast<int>(span) : count;
}

void Mixer::MixVoice(Voice& v, float* out, int frames) {
  const Sample& s = *v.sample;
  if (v.rampLeft == 0 && v.gainLeft == 0 && v.gainRight == 0) {
    // Silent (a note faded to nothing, say): only move the position on.
    v.pos += (v.backwards ? -v.step : v.step) * frames;
    if (!Wrap(v)) v.active = false;
    return;
  }
  const void* data = s.is16Bit ? static_cast<const void*>(s.data16.data() + kSampleGuard)
                               : static_cast<const void*>(s.data8.data() + kSampleGuard);
  const MixFn(&loops)[2][3] = kMixFns[s.is16Bit];
  for (int done = 0; done < frames;) {
    if (!Wrap(v)) {
      v.active = false;
      return;
    }
    // Up to the loop's or the sample's end, or the ramp's.
    int count = FramesBeforeEdge(v, frames - done);
    const bool ramp = v.rampLeft > 0;
    if (ramp && v.rampLeft < count) count = v.rampLeft;
    loops[ramp][static_cast<int>(interpolation_)](
        data, v.pos, v.backwards ? -v.step : v.step, cubic_.data(), out + 2 * done, count, v.gainLeft,
        v.gainRight, ramp ? v.deltaLeft : 0, ramp ? v.deltaRight : 0);
    if (ramp) AdvanceRamp(v, count);
    done += count;
  }
}

void Mixer::AdvanceRamp(Voice& v, int frames) {
  v.rampLeft -= frames;
  if (v.rampLeft == 0) {
    v.gainLeft = v.targetLeft;
    v.gainRight = v.targetRight;
  }
}

void Mixer::Mix(float* out, int frames) {
  for (Voice& v : voices_) {
    if (v.active) MixVoice(v, out, frames);
  }
  // A faded-out copy whose ramp has ended is no longer needed.
  for (size_t i = 1; i < voices_.size(); i += 2) {
    Voice& v = voices_[i];
    if (v.active && v.rampLeft == 0 && v.targetLeft == 0 && v.targetRight == 0) v.active = false;
  }
}

}  // namespace xm
