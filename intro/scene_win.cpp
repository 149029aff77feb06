// The intro scene on Windows: resources, the module player's syncs, message
// boxes, the run-time clock, Sleep and SwapBuffers around the portable frame.
#include <cstdlib>
#include <ctime>

#include "intro/bounce_phase.h"
#include "intro/intro.h"
#include "intro/scene_frame.h"
#include "intro/scene_setup.h"
#include "intro/texture_loader.h"
#include "intro/wine_view.h"
#include "player/bassmod.h"
#include "resources/resource.h"

namespace {

void SeedRandom() { srand(static_cast<unsigned>(time(nullptr))); }

int ChooseBeatSet() { return RandomBetween(0, 2); }

void* FindPicture(int resourceId) {
  return FindResourceA(nullptr, MAKEINTRESOURCEA(resourceId), RC_DATA_TYPE);
}

const uint8_t* LockPicture(void* found, size_t* size) {
  const HRSRC resource = static_cast<HRSRC>(found);
  *size = SizeofResource(nullptr, resource);
  return static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
}

void RegisterBeatSync(uint32_t parameter) {
  BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, parameter, OnBeat, 0);
}

unsigned LoadTexture(const uint8_t* bytes, size_t size, unsigned flags) {
  return SOIL_load_OGL_texture_from_memory(bytes, static_cast<int>(size), SOIL_LOAD_AUTO,
                                           SOIL_CREATE_NEW_ID, flags);
}

void ShowDebugBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

// The Windows run-time's clock() counts milliseconds of real time since the
// process started (not processor time as on other systems).
int32_t Ticks() { return static_cast<int32_t>(clock()); }

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void ShowOnView(void* dc) { ShowFrameOnView(static_cast<HDC>(dc)); }

void Swap(void* dc) { SwapBuffers(static_cast<HDC>(dc)); }

const SceneServices kServices = {SeedRandom,       ChooseBeatSet, FindPicture,
                                 LockPicture,      RegisterBeatSync, LoadTexture,
                                 SOIL_last_result, ShowDebugBox};

const FramePlatform kPlatform = {Ticks, Pause, ShowOnView, Swap};

}  // namespace

void InitScene() { SetUpScene(sceneState, kServices); }

void RenderFrame(HDC dc) { RunFrame(sceneState, kPlatform, dc); }

void CALLBACK OnBeat(HSYNC, DWORD, DWORD) { RetriggerBouncePhase(&sceneState.bouncePhase); }
