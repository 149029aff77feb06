#pragma once
// Setting up the intro scene once the view's GL context is current: the beat
// syncs and the five pictures. The platform comes in through SceneServices.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "intro/scene_state.h"

// Instruments (from 1) that drive the bounce, for each of the two sets.
const std::vector<int>& BeatInstruments(int set);
// The player's sync parameter: any note (0xFFFF) of the instrument.
uint32_t BeatSyncParameter(int instrument);

struct SceneServices {
  void (*startRandom)();                                  // from the calendar time
  int (*chooseBeatSet)();                                 // 0 or 1
  void* (*findPicture)(int resourceId);                   // look-up only
  const uint8_t* (*lockPicture)(void* found, size_t* size);  // size, load, lock
  void (*registerBeatSync)(uint32_t parameter);
  unsigned (*loadTexture)(const uint8_t* bytes, size_t size, unsigned flags);
  const char* (*lastLoadResult)();
  void (*showDebugBox)(const char* text, const char* caption);
};

// Starts the random generator, resets the bounce, registers the syncs, loads
// the textures (reporting a failed crate picture in a box) and leaves the 3D
// scene selected.
void SetUpScene(SceneState& state, const SceneServices& services);
