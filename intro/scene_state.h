#pragma once

#include <ctime>
#include <cstdint>

typedef unsigned int GLuint;

// Process-wide record of the intro view, zero-filled at process start.
struct SceneState {
  float bouncePhase;        // seconds since the sprite's bounce was retriggered
  int32_t showSchematic;    // non-zero while the schematic replaces the scene
  float sceneTime;          // seconds of animation time
  GLuint schematicTexture;
  int32_t viewWidth;        // view window size in pixels
  int32_t viewHeight;
  GLuint waterTexture;
  GLuint crateFrontTexture;
  GLuint crateTexture;
  GLuint chipTexture;
  clock_t lastTick;         // clock() reading that ended the previous frame
  float frameDelta;         // duration of the last frame in seconds
};

extern SceneState sceneState;
