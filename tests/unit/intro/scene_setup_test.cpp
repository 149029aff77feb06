#include "intro/scene_setup.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intro/texture_loader.h"
#include "tests/unit/intro/gl_recorder.h"

namespace {

// What the set-up asked of the platform, in order.
std::vector<std::string> events;
int beatSet = 0;
std::set<int> failingPictures;
int lastFailure = 0;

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
const uint8_t* Lock(void* found, size_t* size) {
  const int id = static_cast<int>(reinterpret_cast<intptr_t>(found));
  events.push_back("lock " + std::to_string(id));
  *size = static_cast<size_t>(id);  // tells the loader which picture this is
  return kBytes;
}
void Sync(uint32_t parameter) { events.push_back("sync " + Hex(parameter)); }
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
std::string lastResult;
const char* LastResult() {
  lastResult = "reason " + std::to_string(lastFailure);
  return lastResult.c_str();
}
void Box(const char* text, const char* caption) {
  events.push_back(std::string("box ") + caption + ": " + text);
}

const SceneServices kServices = {Randomize, Choose, Find, Lock, Sync, Load, LastResult, Box};

struct SetUpCase {
  int set;
  std::set<int> failing;
  std::vector<std::string> events;
};

const std::vector<std::string> kLoads = {
    "lock 1001", "load 1001 flip dxt ntsc", "find 1002", "lock 1002",
    "load 1002 pow2 flip ntsc", "find 1003", "lock 1003", "load 1003 flip ntsc",
    "find 1004", "lock 1004", "load 1004 flip ntsc"};

std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SceneSetUp, SeedsSyncsAndLoadsInOrder) {
  const std::vector<std::string> start = {"srand", "find 1001", "choose"};
  const std::vector<std::string> set0 = {
      "sync FFFF0010", "sync FFFF0011", "sync FFFF0012", "sync FFFF0013",
      "sync FFFF0014", "sync FFFF000B", "sync FFFF000C", "sync FFFF000D",
      "sync FFFF000E", "sync FFFF000F", "sync FFFF0016"};
  const std::vector<std::string> set1 = {"sync FFFF0006", "sync FFFF0002"};
  const std::vector<std::string> face = {"find 1005", "lock 1005", "load 1005 flip ntsc"};
  const SetUpCase cases[] = {
      {0, {}, Concat({start, set0, kLoads, face})},
      {1, {}, Concat({start, set1, kLoads, face})},
      // Only the crate pictures report a failure, each in its own box.
      {1, {1001, 1002, 1003}, Concat({start, set1, kLoads, face})},
      {1, {1004}, Concat({start, set1, kLoads, {"box Debug Caisse: reason 1004"}, face})},
      {0, {1005}, Concat({start, set0, kLoads, face, {"box Debug: reason 1005"}})},
      {0, {1004, 1005}, Concat({start, set0, kLoads, {"box Debug Caisse: reason 1004"}, face,
                                {"box Debug: reason 1005"}})},
  };
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE("set " + std::to_string(c.set) + ", " + std::to_string(c.failing.size()) +
                 " failing");
    ResetGl();
    events.clear();
    beatSet = c.set;
    failingPictures = c.failing;
    SceneState state = {};
    state.bouncePhase = 0.7f;
    state.showSchematic = 1;
    SetUpScene(state, kServices);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(state.bouncePhase, 0.0f);
    EXPECT_EQ(state.showSchematic, 0);
    auto name = [&](int id) { return c.failing.count(id) ? 0u : unsigned(id - 1000 + 20); };
    EXPECT_EQ(state.chipTexture, name(1001));
    EXPECT_EQ(state.schematicTexture, name(1002));
    EXPECT_EQ(state.waterTexture, name(1003));
    EXPECT_EQ(state.crateTexture, name(1004));
    EXPECT_EQ(state.crateFrontTexture, name(1005));
    // The first frame finds texturing and blending on.
    EXPECT_EQ(gl.enabled, (std::set<GLenum>{GL_TEXTURE_2D, GL_BLEND}));
    EXPECT_EQ(gl.blendSource, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(gl.blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
  }
}

TEST(SceneSetUp, InstrumentSets) {
  EXPECT_EQ(BeatInstruments(0), (std::vector<int>{16, 17, 18, 19, 20, 11, 12, 13, 14, 15, 22}));
  EXPECT_EQ(BeatInstruments(1), (std::vector<int>{6, 2}));
  EXPECT_EQ(BeatSyncParameter(6), 0xFFFF0006u);
  EXPECT_EQ(BeatSyncParameter(22), 0xFFFF0016u);
}

}  // namespace
