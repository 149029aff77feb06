// The intro frame on Windows: the run-time clock, Sleep, the view hook and
// SwapBuffers around the portable frame; the beat callback.
#include <ctime>

#include "intro/bounce_phase.h"
#include "intro/intro.h"
#include "intro/scene_frame.h"
#include "intro/scene_state.h"
#include "intro/wine_view.h"
#include "player/bassmod.h"

namespace {

// The Windows run-time's clock() counts milliseconds of real time since the
// process started (not processor time as on other systems).
int32_t Ticks() { return static_cast<int32_t>(clock()); }

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

void ShowOnView(void* dc) { ShowFrameOnView(static_cast<HDC>(dc)); }

void Swap(void* dc) { SwapBuffers(static_cast<HDC>(dc)); }

const FramePlatform kPlatform = {Ticks, Pause, ShowOnView, Swap};

}  // namespace

void RenderFrame(HDC dc) { RunFrame(sceneState, kPlatform, dc); }

void CALLBACK OnBeat(HSYNC, DWORD, DWORD) { RetriggerBouncePhase(&sceneState.bouncePhase); }
