// Scene set-up on Windows: resources, the module player's syncs, the texture
// loader and message boxes behind the portable set-up.
#include <cstdlib>
#include <ctime>

#include "intro/intro.h"
#include "intro/scene_setup.h"
#include "intro/scene_state.h"
#include "intro/texture_loader.h"
#include "player/bassmod.h"
#include "resources/resource.h"

namespace {

// Seeds rand() from the clock, so the random choices, such as the beat set, differ between runs.
void StartRandom() { srand(static_cast<unsigned>(time(nullptr))); }

// Returns 0 or 1, since RandomBetween excludes its upper bound.
int ChooseBeatSet() { return RandomBetween(0, 2); }

// Looks the picture up among the program's own resources by numeric id and returns the handle
// untyped to the portable set-up.
void* FindPicture(int resourceId) {
  return FindResourceA(nullptr, MAKEINTRESOURCEA(resourceId), RC_DATA_TYPE);
}

// Sets `size` from the resource before returning a pointer to its data.
const uint8_t* LockPicture(void* found, size_t* size) {
  const HRSRC resource = static_cast<HRSRC>(found);
  *size = SizeofResource(nullptr, resource);
  return static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
}

// Every instrument event matching `parameter` calls OnBeat, which may run on the player's thread.
void RegisterBeatSync(uint32_t parameter) {
  BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, parameter, OnBeat, 0);
}

// SOIL decides the format from the bytes and creates a new texture name; `flags` passes straight
// through.
unsigned LoadTexture(const uint8_t* bytes, size_t size, unsigned flags) {
  return SOIL_load_OGL_texture_from_memory(bytes, static_cast<int>(size), SOIL_LOAD_AUTO,
                                           SOIL_CREATE_NEW_ID, flags);
}

void ShowDebugBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

// Aggregate initialisation is positional, so these entries must follow the order of SceneServices'
// members.
const SceneServices kServices = {StartRandom,      ChooseBeatSet,    FindPicture,
                                 LockPicture,      RegisterBeatSync, LoadTexture,
                                 SOIL_last_result, ShowDebugBox};

}  // namespace

void InitScene() { SetUpScene(sceneState, kServices); }
