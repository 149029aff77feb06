/*
 * Tests the scene set-up against fake platform services that log each request as a text event, so
 * a test can check what was asked, in what order and with which flags. Find passes the resource id
 * on as a pointer, Lock hands it back as the byte count, and Load reads it from there, so loads
 * are told apart without real picture data. Globals carry the chosen beat set, the refused
 * pictures and the last refused id between the fakes, and RunSetUp resets the log, set and
 * refusals before each run.
 */
#include "intro/scene_setup.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "intro/texture_loader.h"
#include "resources/resource.h"
#include "tests/unit/intro/gl_recorder.h"

namespace {

// What the set-up asked of the platform, in order.
std::vector<std::string> events;
// Value that Choose reports as the selected beat set.
int beatSet = 0;
// Resource ids that Load refuses; the refused id is kept in lastFailure for LastResult to report.
std::set<int> failingPictures;
int lastFailure = 0;

// Eight upper-case hex digits, so a parameter with high word 0xFFFF and low word 5 logs as
// FFFF0005.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

void Randomize() { events.push_back("srand"); }
int Choose() {
  events.push_back("choose");
  return beatSet;
}
void* Find(int id) {
  events.push_back("find " + std::to_string(id));
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}
const uint8_t kBytes[3] = {1, 2, 3};
// Returns the same three bytes for every resource; only the size says which picture was locked.
const uint8_t* Lock(void* found, size_t* size) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(found));
  events.push_back("lock " + std::to_string(id));
  *size = static_cast<size_t>(id);  // tells the loader which picture this is
  return kBytes;
}
void Sync(uint32_t parameter) { events.push_back("sync " + Hex(parameter)); }
// Logs the id and the flags it was given, then returns 0 for a refused id or else id − 1000 + 20,
// so 1004 gives 24.
unsigned Load(const uint8_t*, size_t size, unsigned flags) {
  const int id = static_cast<int>(size);
  std::string text = "load " + std::to_string(id);
  if (flags & SOIL_FLAG_POWER_OF_TWO) text += " pow2";
  if (flags & SOIL_FLAG_INVERT_Y) text += " flip";
  if (flags & SOIL_FLAG_COMPRESS_TO_DXT) text += " dxt";
  if (flags & SOIL_FLAG_NTSC_SAFE_RGB) text += " ntsc";
  events.push_back(text);
  if (failingPictures.count(id)) {
    lastFailure = id;
    return 0;
  }
  return static_cast<unsigned>(id - 1000 + 20);
}
// Kept global so the pointer LastResult returns stays valid after the call.
std::string lastResult;
const char* LastResult() {
  lastResult = "reason " + std::to_string(lastFailure);
  return lastResult.c_str();
}
void Box(const char* text, const char* caption) {
  events.push_back(std::string("box ") + caption + ": " + text);
}

// Aggregate initialisation is positional, so this order must match the fields of SceneServices.
const SceneServices kServices = {Randomize, Choose, Find, Lock, Sync, Load, LastResult, Box};

// Runs the set-up with beat set `set` and the pictures `failing` refused by
// the loader, from a state a previous run left behind.
SceneState RunSetUp(int set, std::set<int> failing = {}) {
  // Earlier runs would leak into the GL recorder and the event log, so both are cleared first.
  ResetGl();
  events.clear();
  beatSet = set;
  failingPictures = std::move(failing);
  SceneState state = {};
  // Non-default values the set-up must overwrite, so the tests can see the reset.
  state.bouncePhase = 0.7f;
  state.showSchematic = 1;
  SetUpScene(state, kServices);
  return state;
}

// Index of the first matching event, or events.size() when there is none, so an absent event sorts
// after every present one.
size_t Position(const std::string& event) {
  return std::find(events.begin(), events.end(), event) - events.begin();
}

std::vector<std::string> EventsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : events)
    if (event.compare(0, prefix.size(), prefix) == 0) found.push_back(event);
  return found;
}

// For each of the two beat sets, srand must come before choose, and the syncs must be exactly one
// per instrument of that set, in BeatInstruments order. The two sets must produce different lists.
TEST(SceneSetUp, StartsTheRandomGeneratorThenFollowsEveryNoteOfTheChosenSetsInstruments) {
  std::set<std::vector<std::string>> syncsOfEachSet;
  for (int set : {0, 1}) {
    SCOPED_TRACE("set " + std::to_string(set));
    RunSetUp(set);
    EXPECT_LT(Position("srand"), Position("choose"));
    const std::vector<std::string> syncs = EventsStartingWith("sync ");
    std::vector<std::string> expected;
    for (int instrument : BeatInstruments(set)) {
      // Any note (high word 0xFFFF) of one of the module's 64 instrument slots.
      EXPECT_GE(instrument, 1);
      EXPECT_LE(instrument, 64);
      char text[16];
      std::snprintf(text, sizeof text, "FFFF%04X", instrument);
      expected.push_back(std::string("sync ") + text);
    }
    EXPECT_FALSE(syncs.empty());
    EXPECT_EQ(syncs, expected);
    syncsOfEachSet.insert(syncs);
  }
  EXPECT_EQ(syncsOfEachSet.size(), 2u) << "the two sets follow other instruments";
}

TEST(SceneSetUp, LoadsEachPictureIntoItsTextureAndReportsOnlyCrateFailures) {
  struct Case {
    std::set<int> failing;
    std::vector<std::string> boxes;
  } cases[] = {
      {{}, {}},
      {{IDR_CHIP, IDR_SCHEMATIC, IDR_WATER}, {}},
      {{IDR_CRATE}, {"box Debug Caisse: reason 1004"}},
      {{IDR_CRATE_FACE}, {"box Debug: reason 1005"}},
      {{IDR_CRATE, IDR_CRATE_FACE}, {"box Debug Caisse: reason 1004", "box Debug: reason 1005"}},
  };
  // Pointers to members pair each resource id with the SceneState field its texture name must land
  // in.
  const std::pair<int, GLuint SceneState::*> kTextures[] = {
      {IDR_CHIP, &SceneState::chipTexture},     {IDR_SCHEMATIC, &SceneState::schematicTexture},
      {IDR_WATER, &SceneState::waterTexture},   {IDR_CRATE, &SceneState::crateTexture},
      {IDR_CRATE_FACE, &SceneState::crateFrontTexture}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.failing.size()) + " failing");
    const SceneState state = RunSetUp(1, c.failing);
    EXPECT_EQ(EventsStartingWith("load ").size(), 5u) << "a failure stops nothing";
    for (const auto& [id, texture] : kTextures) {
      // The fake's name for an accepted id, or 0 for a refused one.
      const unsigned loaded = c.failing.count(id) ? 0u : unsigned(id - 1000 + 20);
      EXPECT_EQ(state.*texture, loaded) << id;
    }
    EXPECT_EQ(EventsStartingWith("box "), c.boxes);
    // A failed crate picture is reported as soon as it fails.
    for (const std::string& box : c.boxes) {
      // The box text ends with LastResult's "reason NNNN", so its last four characters are the
      // refused id.
      const std::string id = box.substr(box.size() - 4);
      EXPECT_EQ(Position(box), Position("load " + id + " flip ntsc") + 1) << box;
    }
    // The bounce starts afresh, the 3D scene shows, and the first frame finds
    // texturing and blending on.
    EXPECT_EQ(state.bouncePhase, 0.0f);
    EXPECT_EQ(state.showSchematic, 0);
    EXPECT_EQ(gl.enabled, (std::set<GLenum>{GL_TEXTURE_2D, GL_BLEND}));
    EXPECT_EQ(gl.blendSource, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(gl.blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
  }
}

// Reads each id from the four characters after "load " and checks the flags logged for that
// picture.
TEST(SceneSetUp, PreparesEachPictureForHowItIsDrawn) {
  RunSetUp(0);
  const std::vector<std::string> loads = EventsStartingWith("load ");
  ASSERT_EQ(loads.size(), 5u);
  for (const std::string& load : loads) {
    SCOPED_TRACE(load);
    const int id = std::stoi(load.substr(5, 4));
    auto has = [&](const char* flag) { return load.find(flag) != std::string::npos; };
    // Every picture upright in GL's bottom-up rows and in NTSC-safe colours.
    EXPECT_TRUE(has(" flip"));
    EXPECT_TRUE(has(" ntsc"));
    // Only the sprite is compressed; only the schematic, drawn full-view, is
    // rescaled to a power of two.
    EXPECT_EQ(has(" dxt"), id == IDR_CHIP);
    EXPECT_EQ(has(" pow2"), id == IDR_SCHEMATIC);
  }
}

}  // namespace
