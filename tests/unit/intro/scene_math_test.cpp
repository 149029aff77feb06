/*
 * Tests the intro scene's maths by calling each function directly with fixed inputs: camera and
 * crate poses, water height, backdrop colour, sprite offsets, frame pause, tick differences and
 * the beat retrigger of the bounce phase. Exact checks pin the start of the scene and hand-worked
 * cases. Sweeps over time bound every moving value.
 */
#include "intro/scene_math.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

// At t = 0 the scene is at its starting values. The backdrop follows 230 + 25 sin(t/4) for red and
// 220 + 35 cos(0.3t) for green, as worked in the truncation test, so here it gives 230 and 255.
TEST(SceneMath, StartOfTheScene) {
  const CameraPose camera = CameraAt(0.0f);
  EXPECT_DOUBLE_EQ(camera.eye.x, 5.0);
  EXPECT_DOUBLE_EQ(camera.eye.y, 3.0);
  EXPECT_DOUBLE_EQ(camera.eye.z, 3.0);
  EXPECT_DOUBLE_EQ(camera.centre.x, 5.0);
  EXPECT_DOUBLE_EQ(camera.centre.y, 5.0);
  EXPECT_DOUBLE_EQ(camera.centre.z, 1.2);
  EXPECT_DOUBLE_EQ(camera.up.x, 0.0);
  EXPECT_DOUBLE_EQ(camera.up.y, 1.0);
  EXPECT_DOUBLE_EQ(camera.up.z, 1.0);

  const CratePose crate = CrateAt(0.0f);
  EXPECT_DOUBLE_EQ(crate.position.x, 6.0);
  EXPECT_DOUBLE_EQ(crate.position.y, 3.0);
  // The height is matched loosely against a rounded value here; the next check ties it exactly to
  // the water surface.
  EXPECT_NEAR(crate.position.z, 0.097, 0.0005);
  EXPECT_DOUBLE_EQ(crate.degrees, 360.0);
  // The crate rides the water half a unit to the +x side of its centre.
  EXPECT_NEAR(crate.position.z, WaterHeight(0.0f, 6.5, 3.0), 1e-12);

  // A fixed sample of the water surface at t = 0, well away from the crate.
  EXPECT_DOUBLE_EQ(WaterHeight(0.0f, -5, -5), 0.6);
  const BackdropColours backdrop = BackdropAt(0.0f);
  EXPECT_EQ(backdrop.topLeftRed, 230);
  EXPECT_EQ(backdrop.bottomRightGreen, 255);
}

// Samples t from 0 to 400 in steps of 0.37 and checks that water, crate and backdrop stay inside
// their bounds at each instant. The water is sampled along the diagonal x = y at -5, 0, 5, 10 and
// 15.
TEST(SceneMath, MotionStaysWithinItsRanges) {
  for (float t = 0.0f; t < 400.0f; t += 0.37f) {
    for (int x = -5; x <= 15; x += 5) {
      EXPECT_LE(std::fabs(WaterHeight(t, x, x)), 1.6) << "t=" << t << " x=y=" << x;
    }
    const CratePose crate = CrateAt(t);
    EXPECT_GE(crate.position.x, 0.0) << t;
    EXPECT_LE(crate.position.x, 6.0) << t;
    EXPECT_GE(crate.position.y, -1.0) << t;
    EXPECT_LE(crate.position.y, 7.0) << t;
    EXPECT_LE(std::fabs(crate.degrees), 360.0) << t;
    const BackdropColours backdrop = BackdropAt(t);
    // The bounds are exactly 230 ± 25 for red and 220 ± 35 for green, so each component stays a
    // valid byte.
    EXPECT_GE(backdrop.topLeftRed, 205) << t;
    EXPECT_LE(backdrop.topLeftRed, 255) << t;
    EXPECT_GE(backdrop.bottomRightGreen, 185) << t;
    EXPECT_LE(backdrop.bottomRightGreen, 255) << t;
  }
}

// Components are cut toward zero, not rounded: 248.88 must give 248, not 249.
TEST(SceneMath, BackdropComponentsAreTruncated) {
  // t = 2: 230 + 25 sin(0.5) = 241.98..., 220 + 35 cos(0.6) = 248.88...
  EXPECT_EQ(BackdropAt(2.0f).topLeftRed, 241);
  EXPECT_EQ(BackdropAt(2.0f).bottomRightGreen, 248);
  // t = 20: 230 + 25 sin(5) = 206.02..., 220 + 35 cos(6) = 253.60...
  EXPECT_EQ(BackdropAt(20.0f).topLeftRed, 206);
  EXPECT_EQ(BackdropAt(20.0f).bottomRightGreen, 253);
}

// One phase p with the expected offsets for the second argument 0, 1 and 2.
struct SpriteCase {
  float p;
  double sprite, firstEcho, secondEcho;
};

class SpriteOffsets : public testing::TestWithParam<SpriteCase> {};

TEST_P(SpriteOffsets, FollowTheParabola) {
  const SpriteCase& c = GetParam();
  EXPECT_NEAR(SpriteOffset(c.p, 0), c.sprite, 1e-9) << "p=" << c.p;
  EXPECT_NEAR(SpriteOffset(c.p, 1), c.firstEcho, 1e-9) << "p=" << c.p;
  EXPECT_NEAR(SpriteOffset(c.p, 2), c.secondEcho, 1e-9) << "p=" << c.p;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SpriteOffsets,
    testing::Values(SpriteCase{0.0f, 0.15, 0.024, -0.074},
                    // Offsets computed in double from the float phase.
                    SpriteCase{0.4f, 1.4 * std::pow(0.5 - double(0.4f), 2) - 0.2,
                               1.4 * std::pow(0.4 - double(0.4f), 2) - 0.2,
                               1.4 * std::pow(0.3 - double(0.4f), 2) - 0.2},
                    SpriteCase{0.45f, 1.4 * std::pow(0.5 - double(0.45f), 2) - 0.2,
                               1.4 * std::pow(0.4 - double(0.45f), 2) - 0.2,
                               1.4 * std::pow(0.3 - double(0.45f), 2) - 0.2},
                    SpriteCase{-0.25f, 1.4 * 0.0625 - 0.2, 1.4 * 0.0225 - 0.2, 1.4 * 0.0025 - 0.2},
                    SpriteCase{0.5f, -0.2, -0.2, -0.2}, SpriteCase{-0.5f, -0.2, -0.2, -0.2},
                    SpriteCase{0.75f, -0.2, -0.2, -0.2}, SpriteCase{10.0f, -0.2, -0.2, -0.2},
                    SpriteCase{-3.0f, -0.2, -0.2, -0.2}));

// Cross-checks the formula cases against rounded decimals. At p = 0.4 the second value sits on the
// −0.2 floor, and the other two are equal on either side of it.
TEST(SceneMath, SpriteOffsetsNearTheGivenRoundedValues) {
  EXPECT_NEAR(SpriteOffset(0.4f, 0), -0.186, 1e-6);
  EXPECT_NEAR(SpriteOffset(0.4f, 1), -0.2, 1e-6);
  EXPECT_NEAR(SpriteOffset(0.4f, 2), -0.186, 1e-6);
  EXPECT_NEAR(SpriteOffset(0.45f, 0), -0.1965, 1e-6);
  EXPECT_NEAR(SpriteOffset(0.45f, 1), -0.1965, 1e-6);
  EXPECT_NEAR(SpriteOffset(0.45f, 2), -0.1685, 1e-6);
}

struct PauseCase {
  int32_t ticks;
  int pause;
};

class Pauses : public testing::TestWithParam<PauseCase> {};

TEST_P(Pauses, CountTicksInMillionthsOfAMillisecond) {
  EXPECT_EQ(PauseMilliseconds(GetParam().ticks), GetParam().pause) << "ticks=" << GetParam().ticks;
}

// The cases fit a pause of 16 minus the elapsed milliseconds rounded up: 1 tick counts as 1 ms,
// giving 15; 1000001 ticks is 2 ms, giving 14; 15000001 ticks is 16 ms, giving 0. By 16000000
// ticks the pause is a flat 10 up to INT32_MAX, and negative counts lengthen it (−5000000 gives
// 21).
INSTANTIATE_TEST_SUITE_P(Edges, Pauses,
                         testing::Values(PauseCase{0, 16}, PauseCase{1, 15}, PauseCase{30, 15},
                                         PauseCase{1000000, 15}, PauseCase{1000001, 14},
                                         PauseCase{2000000, 14}, PauseCase{15000001, 0},
                                         PauseCase{16000000, 10}, PauseCase{16000001, 10},
                                         PauseCase{INT32_MAX, 10}, PauseCase{-1, 16},
                                         PauseCase{-5000000, 21}));

// The difference wraps modulo 2^32, so a counter that passes INT32_MAX still gives the short
// forward distance (INT32_MAX − 4 to INT32_MIN + 5 is 10). A counter that goes back gives a
// negative result.
TEST(SceneMath, TicksWrapAsThirtyTwoBitIntegers) {
  EXPECT_EQ(TicksBetween(1000, 1016), 16);
  EXPECT_EQ(TicksBetween(0, 250), 250);
  EXPECT_EQ(TicksBetween(INT32_MAX - 4, INT32_MIN + 5), 10);
  EXPECT_EQ(TicksBetween(20, 10), -10);
}

// Compared exactly against float arithmetic: 16 ms must equal 16.0f / 1000.0f bit for bit.
TEST(SceneMath, FrameSecondsInSinglePrecision) {
  EXPECT_EQ(FrameSeconds(16), 16.0f / 1000.0f);
  EXPECT_EQ(FrameSeconds(10000), 10.0f);
  EXPECT_EQ(FrameSeconds(0), 0.0f);
}

struct BeatCase {
  float before;
  float after;
};

class Beats : public testing::TestWithParam<BeatCase> {};

TEST_P(Beats, RetriggerTheBounce) {
  const float after = RetriggeredPhase(GetParam().before);
  EXPECT_EQ(after, GetParam().after) << "phase=" << GetParam().before;
}

// The cases fit one rule: a phase from 0.2 up to, but not including, 0.5, compared in double,
// loses 0.2. Every other phase, such as 0, 0.1, 0.5, 0.6 or 12, restarts at 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, Beats,
    testing::Values(
        BeatCase{0.3f, static_cast<float>(double(0.3f) - 0.2)},  // about 0.1
        BeatCase{0.6f, 0.0f}, BeatCase{0.1f, 0.0f}, BeatCase{0.5f, 0.0f}, BeatCase{0.0f, 0.0f},
        BeatCase{12.0f, 0.0f},
        // 0.2 is compared in double: the float nearest 0.2 lies just above it.
        BeatCase{0.2f, static_cast<float>(double(0.2f) - 0.2)},
        BeatCase{std::nextafter(0.2f, 0.0f), 0.0f},
        BeatCase{std::nextafter(0.5f, 0.0f), static_cast<float>(double(std::nextafter(0.5f, 0.0f)) - 0.2)}));

// For 0.2f the remainder is below 1e-8 but must not turn negative.
TEST(SceneMath, BeatResultsAreSmallAndNeverNegative) {
  EXPECT_NEAR(RetriggeredPhase(0.3f), 0.1f, 1e-7);
  EXPECT_GE(RetriggeredPhase(0.2f), 0.0f);
  EXPECT_LT(RetriggeredPhase(0.2f), 1e-8f);
}

}  // namespace
