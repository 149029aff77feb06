/*
 * Sets up the scene once through the SceneServices pointers: it seeds the random generator, resets
 * the bounce phase, registers the beat syncs and loads the five textures. Each kPictures entry
 * pairs a resource with its loader flags and a member pointer to the SceneState field that
 * receives the texture name. The chip resource is looked up before the syncs are registered and
 * reused in the loop.
 */
#include "intro/scene_setup.h"

#include "intro/bounce_phase.h"
#include "intro/scene_frame.h"
#include "intro/texture_loader.h"
#include "resources/resource.h"

namespace {

// Every picture is flipped for GL and clamped to broadcast-safe colours; the entries add
// compression or power-of-two rescaling.
constexpr unsigned kFlipAndSoften = SOIL_FLAG_INVERT_Y | SOIL_FLAG_NTSC_SAFE_RGB;

struct ScenePicture {
  int resourceId;
  unsigned flags;
  GLuint SceneState::*texture;
  const char* debugCaption;  // shown with the loader's reason when it fails
};

const ScenePicture kPictures[] = {
    {IDR_CHIP, kFlipAndSoften | SOIL_FLAG_COMPRESS_TO_DXT, &SceneState::chipTexture, nullptr},
    {IDR_SCHEMATIC, kFlipAndSoften | SOIL_FLAG_POWER_OF_TWO, &SceneState::schematicTexture,
     nullptr},
    {IDR_WATER, kFlipAndSoften, &SceneState::waterTexture, nullptr},
    {IDR_CRATE, kFlipAndSoften, &SceneState::crateTexture, "Debug Caisse"},
    {IDR_CRATE_FACE, kFlipAndSoften, &SceneState::crateFrontTexture, "Debug"},
};

}  // namespace

const std::vector<int>& BeatInstruments(int set) {
  static const std::vector<int> kSets[2] = {{16, 17, 18, 19, 20, 11, 12, 13, 14, 15, 22}, {6, 2}};
  // Set 0 picks the first list; any other value picks the second.
  return kSets[set == 0 ? 0 : 1];
}

uint32_t BeatSyncParameter(int instrument) {
  // Only the low 16 bits of the instrument are kept: instrument 16 gives 0xFFFF0010.
  return 0xFFFF0000u | (static_cast<uint32_t>(instrument) & 0xFFFFu);
}

void SetUpScene(SceneState& state, const SceneServices& services) {
  services.startRandom();
  StoreBouncePhase(&state.bouncePhase, 0.0f);
  void* const chip = services.findPicture(IDR_CHIP);

  for (int instrument : BeatInstruments(services.chooseBeatSet())) {
    services.registerBeatSync(BeatSyncParameter(instrument));
  }

  for (const ScenePicture& picture : kPictures) {
    void* const found =
        picture.resourceId == IDR_CHIP ? chip : services.findPicture(picture.resourceId);
    size_t size = 0;
    const uint8_t* bytes = services.lockPicture(found, &size);
    const unsigned texture = services.loadTexture(bytes, size, picture.flags);
    // A failed load stores 0 here too, so the field always reflects this load.
    state.*picture.texture = texture;
    // Pictures without a caption fail silently. lastLoadResult is read straight after this load,
    // so it still holds this picture's reason.
    if (texture == 0 && picture.debugCaption != nullptr) {
      services.showDebugBox(services.lastLoadResult(), picture.debugCaption);
    }
  }

  SetRestingGlState();
  state.showSchematic = 0;
}
