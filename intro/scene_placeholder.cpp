// Placeholder scene until the renderer lands: clears the view and paces frames.
#include <GL/gl.h>

#include "intro/intro.h"
#include "intro/scene_state.h"

void InitScene() {
  sceneState.bouncePhase = 0.0f;
  sceneState.showSchematic = 0;
}

void RenderFrame(HDC dc) {
  glClearColor(42 / 255.0f, 42 / 255.0f, 42 / 255.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  Sleep(15);
  SwapBuffers(dc);
}
