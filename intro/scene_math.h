#pragma once
// The formulas behind the intro view's motion and pacing, as plain functions
// of the two animation clocks: t = scene time, p = bounce phase (seconds).
// sin and cos work in double precision; callers hand floats to GL.

#include <cstdint>

struct Vec3 {
  double x, y, z;
};

struct CameraPose {
  Vec3 eye, centre, up;
};

struct CratePose {
  Vec3 position;
  double degrees;  // turn about the vertical (z) axis
};

// The water surface spans -5..15 on x and y; heights stay within +-1.6.
double WaterHeight(float t, double x, double y);
CameraPose CameraAt(float t);
// The crate rides the water half a unit to the +x side of its centre.
CratePose CrateAt(float t);

// Vertical offset, in overlay units, of sprite copy k (0 the sprite, 1 and 2
// its echoes, which run 0.1 s ahead on the same parabola).
double SpriteOffset(float p, int copy);

// The schematic backdrop's two moving colour components: red of the top-left
// vertex and green of the bottom-right one.
struct BackdropColours {
  int topLeftRed;
  int bottomRightGreen;
};
BackdropColours BackdropAt(float t);

// Clock ticks (ms) between two readings of a 32-bit tick counter.
int32_t TicksBetween(int32_t earlier, int32_t later);
// The pause before presenting a frame, from the ticks since the last one.
int PauseMilliseconds(int32_t ticksSinceLastFrame);
// Frame duration in seconds, single precision.
float FrameSeconds(int32_t ticks);

// The bounce phase after a beat: the last 0.3 s of a bounce step back 0.2 s,
// anything else restarts it.
float RetriggeredPhase(float p);
