#pragma once
// The mixer: turns per-channel voice settings into stereo frames. Each channel
// has a main voice and a second one that fades out the note a new note cut
// off, so that note starts, stops and volume changes are ramped, not clicked.

#include <cstdint>
#include <vector>

#include "player/xm_module.h"
#include "player/xm_player.h"
#include "player/xm_replayer.h"

namespace xm {

class Mixer {
 public:
  Mixer(int rate, int channels, bool linearFrequencies);

  void SetInterpolation(Interpolation interpolation) { interpolation_ = interpolation; }
  // Applies a channel's settings for the tick that starts now.
  void Update(int channel, const VoiceSettings& settings);
  // Adds `frames` stereo frames into `out` (interleaved, not cleared here).
  void Mix(float* out, int frames);

  // Frames of the sample a voice moves on per output frame at `period`, 32.32 fixed point.
  static int64_t Step(uint16_t period, bool linear, int rate);

  // Output gain applied to every voice (full-scale 16-bit sample at volume 1).
  static constexpr float kMasterGain = 0.36f;

 private:
  struct Voice {
    const Sample* sample = nullptr;
    int64_t pos = 0;   // frames, 32.32 fixed point
    int64_t step = 0;  // always positive; `backwards` gives the direction
    bool backwards = false;
    bool active = false;
    float gainLeft = 0, gainRight = 0;
    float targetLeft = 0, targetRight = 0;
    float deltaLeft = 0, deltaRight = 0;
    int rampLeft = 0;  // frames of ramp to go
  };

  void SetTarget(Voice& voice, float left, float right);
  void MixVoice(Voice& voice, float* out, int frames);
  // Frames of `count` the voice plays before it crosses its loop's or its sample's end.
  static int FramesBeforeEdge(const Voice& voice, int count);
  // Moves a voice's ramp on by `frames`, settling it on its target at the end.
  static void AdvanceRamp(Voice& voice, int frames);
  // Moves a voice that crossed its loop or end back into range; false when it stops.
  static bool Wrap(Voice& voice);

  const int rate_;
  const bool linear_;
  const int rampFrames_;
  Interpolation interpolation_ = Interpolation::kCubic;
  std::vector<Voice> voices_;     // 2 per channel: the note, and the note fading out
  std::vector<float> cubic_;      // 4 taps for each of kCubicPhases fractions
  float panGain_[257];            // the original's square-root panning law
};

}  // namespace xm
