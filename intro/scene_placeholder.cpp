// Scene set-up while the program carries no pictures yet: the real set-up
// would stop start-up on two "Debug" boxes for the missing crate pictures.
// Built instead of init_scene_win.cpp only until resources/pictures.rc
// names them (see CMakeLists.txt).
#include "intro/bounce_phase.h"
#include "intro/intro.h"
#include "intro/scene_frame.h"
#include "intro/scene_state.h"

void InitScene() {
  StoreBouncePhase(&sceneState.bouncePhase, 0.0f);
  SetRestingGlState();
  sceneState.showSchematic = 0;
}
