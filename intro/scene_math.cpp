/*
 * Pure formulas for the intro's motion, colours and pacing, each a function of scene time t,
 * bounce phase p or a tick count, with no shared state. Results are doubles or ints that callers
 * narrow for GL.
 */
#include "intro/scene_math.h"

#include <cmath>

double WaterHeight(float t, double x, double y) {
  return std::sin(2.0 * t + 0.3 * (x + y + 10.0)) + 0.6 * std::cos(0.5 * (x + 5.0) + 0.7 * t);
}

CameraPose CameraAt(float t) {
  return {{2.0 + 3.0 * std::cos(0.3 * t), 3.0 + 5.0 * std::sin(0.5 * t), 3.0},
          {5.0, 5.0, 1.2 + 0.4 * std::sin(0.2 * t)},
          {0.0, std::cos(0.1 * t), 1.0}};
}

CratePose CrateAt(float t) {
  const double x = 3.0 + 3.0 * std::cos(0.05 * t);
  const double y = 3.0 + 4.0 * std::sin(0.02 * t);
  // The same expression as WaterHeight(t, x + 0.5, y), written out with the shifted x folded into
  // the constants.
  const double z =
      std::sin(2.0 * t + 0.3 * (x + y + 10.5)) + 0.6 * std::cos(0.7 * t + 0.5 * (x + 5.5));
  return {{x, y, z}, 360.0 * std::cos(0.05 * t)};
}

double SpriteOffset(float p, int copy) {
  // Phases outside -0.5..0.5, and NaN (which fails both comparisons), return the resting offset of
  // -0.2.
  if (!(p > -0.5f && p < 0.5f)) return -0.2;
  const double fall = 0.5 - std::fabs(p) - 0.1 * copy;
  // Example: at p = 0, copy 0 gives fall 0.5 and an offset of 0.15, while copy 1 gives fall 0.4
  // and 0.024. At p = 0.4, copy 0 sits at -0.186.
  return 1.4 * fall * fall - 0.2;
}

BackdropColours BackdropAt(float t) {
  // Red stays within 205..255 and green within 185..255, so both fit the GLubyte casts in
  // DrawSchematic. At t = 0 they are 230 and 255.
  return {static_cast<int>(230.0 + 25.0 * std::sin(0.25 * t)),
          static_cast<int>(220.0 + 35.0 * std::cos(0.3 * t))};
}

int32_t TicksBetween(int32_t earlier, int32_t later) {
  // The subtraction is done unsigned, so it wraps instead of overflowing. Earlier 2147483647 and
  // later -2147483648 give 1.
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

int PauseMilliseconds(int32_t ticksSinceLastFrame) {
  // Counts the ticks in millionths of a millisecond: 16 ms at 0, then 15.
  const float pause = static_cast<float>(16.0 - ticksSinceLastFrame * 0.001 / 1000.0);
  // The pause drops to zero only at 16,000,000 ticks; from there on the fallback of 10 ms applies.
  return pause > 0.0f ? static_cast<int>(pause) : 10;
}

float FrameSeconds(int32_t ticks) { return static_cast<float>(ticks) / 1000.0f; }

float RetriggeredPhase(float p) {
  // 0.5 is compared in single precision, 0.2 in double, as is the subtraction.
  if (static_cast<double>(p) > 0.2 && p < 0.5f) return static_cast<float>(p - 0.2);
  return 0.0f;
}
