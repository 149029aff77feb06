// Player: the loader, replayer and mixer behind the public interface. Ticks
// start on exact output samples; the mixer renders between them.
#include "player/xm_player.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <vector>

#include "player/xm_loader.h"
#include "player/xm_mixer.h"
#include "player/xm_replayer.h"

namespace xm {
namespace {

// Frames mixed per pass at most, so the float buffer `mix_` holds 2 * 512 values.
constexpr int kChunkFrames = 512;

class ModulePlayer final : public Player {
 public:
  // `replayer_` keeps a reference to the module, so `module_` is declared first and is built
  // before it.
  ModulePlayer(std::unique_ptr<Module> module, int rate)
      : module_(std::move(module)),
        rate_(rate),
        replayer_(*module_),
        mixer_(rate, module_->channels, module_->linearFrequencies),
        mix_(2 * kChunkFrames) {}

  void SetLoop(bool loop) override { replayer_.SetLoop(loop); }
  void SetInterpolation(Interpolation interpolation) override { mixer_.SetInterpolation(interpolation); }
  void SetEvents(PlayerEvents* events) override { events_ = events; }

  // Each pass runs at most to the end of the current tick. When a tick ends, the replayer
  // advances, each channel's settings go to the mixer, and the next tick's length is taken. At
  // 44100 Hz and tempo 125 that is 44100 * 5 / 250 = 882 frames, mixed as 512 then 370.
  size_t Render(int16_t* out, size_t frames) override {
    size_t done = 0;
    while (done < frames) {
      if (tickLeft_ == 0) {
        // `ended_` keeps Tick from being called again once it has returned false, so later calls
        // render nothing.
        if (ended_ || !replayer_.Tick(events_, position_)) {
          ended_ = true;
          break;
        }
        for (int c = 0; c < replayer_.channelCount(); ++c) mixer_.Update(c, replayer_.Voice(c));
        tickLeft_ = replayer_.TickLength(rate_);
      }
      const int n = static_cast<int>(std::min<size_t>({frames - done, static_cast<size_t>(tickLeft_),
                                                        static_cast<size_t>(kChunkFrames)}));
      // Mixer::Mix adds into the buffer, so the frames about to be used are zeroed first.
      std::fill(mix_.begin(), mix_.begin() + 2 * n, 0.0f);
      mixer_.Mix(mix_.data(), n);
      int16_t* o = out + 2 * done;
      int i = 0;
#if defined(__SSE2__)
      // Round to nearest and saturate eight at a time, as the loop below does.
      const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
      // The clamp comes first and `_mm_cvtps_epi32` rounds in the current mode, as lrint does, so
      // both loops give the same samples.
      for (; i + 8 <= 2 * n; i += 8) {
        const __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&mix_[i]), low), high);
        const __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(&mix_[i + 4]), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                         _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
      }
#endif
      for (; i < 2 * n; ++i) {
        const float v = std::clamp(mix_[i], -32768.0f, 32767.0f);  // saturate
        o[i] = static_cast<int16_t>(std::lrint(v));
      }
      done += n;
      tickLeft_ -= n;
      // The count of output frames so far, which Tick passes on to the events as their sample
      // time.
      position_ += n;
    }
    return done;
  }

 private:
  std::unique_ptr<Module> module_;
  const int rate_;
  Replayer replayer_;
  Mixer mixer_;
  std::vector<float> mix_;
  PlayerEvents* events_ = nullptr;
  uint64_t position_ = 0;  // output frames rendered so far
  int tickLeft_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<Player> Player::Load(const uint8_t* data, size_t size, std::string* reason, int sampleRate) {
  if (sampleRate < 8000 || sampleRate > 192000) {
    if (reason) *reason = "unsupported output rate";
    return nullptr;
  }
  std::unique_ptr<Module> module = LoadModule(data, size, reason);
  if (!module) return nullptr;
  return std::make_unique<ModulePlayer>(std::move(module), sampleRate);
}

}  // namespace xm
