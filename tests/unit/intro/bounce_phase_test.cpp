#include "intro/bounce_phase.h"

#include <thread>

#include <gtest/gtest.h>

#include "intro/scene_math.h"

namespace {

TEST(BouncePhase, UpdatesComputeThePlainArithmetic) {
  const float phases[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.45f, 0.5f, 0.7f, 3.25f};
  for (float before : phases) {
    float phase = before;
    EXPECT_EQ(RetriggerBouncePhase(&phase), before);
    EXPECT_EQ(phase, RetriggeredPhase(before)) << before;
    phase = before;
    EXPECT_EQ(AdvanceBouncePhase(&phase, 0.016f), before);
    EXPECT_EQ(phase, before + 0.016f) << before;
  }
}

// The frame loop advances the phase by whole seconds while the player's thread
// fires beats. Whole values never fall in the 0.2..0.5 window, so every beat
// resets the phase to 0 and returns what it wiped out: each advance ends up
// either in a beat's return value or in the final phase. A torn or lost update
// breaks the sum.
TEST(BouncePhase, BeatsAndFramesLoseNoUpdateAcrossThreads) {
  constexpr int kFrames = 200000;
  constexpr int kBeats = 50000;
  float phase = 0.0f;
  double wiped = 0.0;
  std::thread player([&] {
    for (int i = 0; i < kBeats; ++i) wiped += RetriggerBouncePhase(&phase);
  });
  for (int i = 0; i < kFrames; ++i) AdvanceBouncePhase(&phase, 1.0f);
  player.join();
  EXPECT_EQ(wiped + LoadBouncePhase(&phase), double(kFrames));
}

TEST(BouncePhase, AdvancesFromTwoThreadsAllCount) {
  constexpr int kEach = 100000;
  float phase = 0.0f;
  std::thread other([&] {
    for (int i = 0; i < kEach; ++i) AdvanceBouncePhase(&phase, 1.0f);
  });
  for (int i = 0; i < kEach; ++i) AdvanceBouncePhase(&phase, 1.0f);
  other.join();
  EXPECT_EQ(LoadBouncePhase(&phase), float(2 * kEach));
}

}  // namespace
