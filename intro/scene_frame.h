#pragma once
// One frame of the intro view: drawing with OpenGL 1.1 immediate mode, the
// pause, the presentation and the clocks. The platform calls come in through
// FramePlatform so the whole frame runs in tests without a window.

#include <cstdint>

#include "intro/scene_state.h"

struct FramePlatform {
  int32_t (*ticks)();                 // milliseconds of real time since process start
  void (*sleep)(int milliseconds);
  void (*showOnView)(void* dc);       // the finished frame, before the swap
  void (*swapBuffers)(void* dc);
};

// Texturing and alpha blending on: what every frame starts from. Once, with
// the context current, before the first frame.
void SetRestingGlState();

// Clears and draws the schematic or the 3D scene with its sprite overlay.
void DrawFrame(SceneState& state);

// Pauses, presents and advances both clocks by the measured frame time.
void PaceAndPresent(SceneState& state, const FramePlatform& platform, void* dc);

inline void RunFrame(SceneState& state, const FramePlatform& platform, void* dc) {
  DrawFrame(state);
  PaceAndPresent(state, platform, dc);
}
