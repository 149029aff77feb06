#include "intro/scene_frame.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intro/bounce_phase.h"
#include "tests/unit/intro/gl_recorder.h"

namespace {

// Expected call: name and arguments, compared within 1e-5 (floats pass
// through single precision on their way to GL).
struct Expect {
  std::string name;
  std::vector<double> args;
};

std::string Describe(const Expect& e) { return GlCall{e.name, e.args}.Text(); }

bool Matches(const GlCall& call, const Expect& expected) {
  if (call.name != expected.name || call.args.size() != expected.args.size()) return false;
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (std::fabs(call.args[i] - expected.args[i]) > 1e-5) return false;
  }
  return true;
}

// Checks calls[from...] against `expected`; returns the index after them.
size_t ExpectCalls(size_t from, const std::vector<Expect>& expected) {
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t at = from + i;
    if (at >= gl.calls.size()) {
      ADD_FAILURE() << "stream ends at call " << at << ", expected " << Describe(expected[i]);
      return at;
    }
    if (!Matches(gl.calls[at], expected[i])) {
      ADD_FAILURE() << "call " << at << " is " << gl.calls[at].Text() << ", expected "
                    << Describe(expected[i]);
      return at;
    }
  }
  return from + expected.size();
}

std::vector<Expect> SquareVertices() {
  return {{"glTexCoord2i", {0, 1}}, {"glVertex2f", {-1, 1}}, {"glTexCoord2i", {1, 1}},
          {"glVertex2f", {1, 1}},   {"glTexCoord2i", {1, 0}}, {"glVertex2f", {1, -1}},
          {"glTexCoord2i", {0, 0}}, {"glVertex2f", {-1, -1}}};
}

std::vector<Expect> Quad(std::vector<Expect> before, GLubyte alpha, std::vector<Expect> after) {
  std::vector<Expect> calls = std::move(before);
  calls.push_back({"glBegin", {GL_QUADS}});
  calls.push_back({"glColor4ub", {255, 255, 255, double(alpha)}});
  for (const Expect& e : SquareVertices()) calls.push_back(e);
  calls.push_back({"glEnd", {}});
  for (Expect& e : after) calls.push_back(std::move(e));
  return calls;
}

// The platform side of a frame, recorded into the same stream as GL.
std::deque<int32_t> tickReadings;
int32_t FakeTicks() {
  const int32_t now = tickReadings.front();
  if (tickReadings.size() > 1) tickReadings.pop_front();
  return now;
}
void FakeSleep(int milliseconds) { gl.Record("Sleep", {double(milliseconds)}); }
void FakeShow(void*) { gl.Record("ShowFrameOnView"); }
void FakeSwap(void*) { gl.Record("SwapBuffers"); }
const FramePlatform kPlatform = {FakeTicks, FakeSleep, FakeShow, FakeSwap};

enum Texture : GLuint { kChip = 11, kSchematic = 12, kWater = 13, kCrate = 14, kCrateFace = 15 };

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    ResetGl();
    state = SceneState();
    state.viewWidth = 400;
    state.viewHeight = 300;
    state.chipTexture = kChip;
    state.schematicTexture = kSchematic;
    state.waterTexture = kWater;
    state.crateTexture = kCrate;
    state.crateFrontTexture = kCrateFace;
    SetRestingGlState();
    gl.calls.clear();
    tickReadings = {16, 16};
  }

  void Run(bool schematic, std::deque<int32_t> ticks = {16, 16}) {
    state.showSchematic = schematic ? 1 : 0;
    tickReadings = std::move(ticks);
    RunFrame(state, kPlatform, nullptr);
  }

  // GL state each kind of frame leaves for the next one.
  void ExpectRestingState(bool schematic, bool anyThreeDFrame) {
    EXPECT_TRUE(gl.misuses.empty()) << gl.misuses.front();
    EXPECT_FALSE(gl.insideBegin);
    EXPECT_EQ(gl.enabled.count(GL_TEXTURE_2D), 1u);
    EXPECT_EQ(gl.enabled.count(GL_BLEND), 1u);
    EXPECT_EQ(gl.blendSource, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(gl.blendDestination, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(gl.enabled.count(GL_DEPTH_TEST), 0u);
    EXPECT_EQ(gl.enabled.count(GL_FOG), 0u);
    EXPECT_EQ(gl.matrixMode, GLenum(GL_MODELVIEW));
    EXPECT_EQ(gl.modelview, std::vector<std::string>{"identity"});
    EXPECT_EQ(gl.projection,
              std::vector<std::string>{anyThreeDFrame ? "ortho -1 1 -1 1" : "identity"});
    EXPECT_EQ(gl.boundTexture, schematic ? GLuint(kSchematic) : GLuint(kChip));
    EXPECT_EQ(std::vector<int>(gl.colour, gl.colour + 4), (std::vector<int>{255, 255, 255, 255}));
    if (anyThreeDFrame) {
      EXPECT_EQ(gl.fogMode, GL_EXP2);
      EXPECT_FLOAT_EQ(gl.fogDensity, 0.1f);
      EXPECT_FLOAT_EQ(gl.fogColour[2], 0.6f);
      EXPECT_EQ(gl.depthFunction, GLenum(GL_LEQUAL));
      EXPECT_EQ(gl.perspectiveHint, GLenum(GL_NICEST));
    }
  }

  SceneState state;
};

const double kGrey = 42.0f / 255.0f;

TEST_F(Frame, SchematicDrawsBackdropThenPicture) {
  struct Case {
    float t;
    double red, green;
  };
  for (const Case& c : {Case{0.0f, 230, 255}, Case{2.0f, 241, 248}, Case{20.0f, 206, 253}}) {
    SCOPED_TRACE(c.t);
    gl.calls.clear();
    state.sceneTime = c.t;
    state.lastTick = 1000;
    Run(true, {1005, 1021});
    size_t at = ExpectCalls(0, {{"glClearColor", {kGrey, kGrey, kGrey, 0}},
                                {"glClear", {GL_COLOR_BUFFER_BIT}},
                                {"glDisable", {GL_TEXTURE_2D}},
                                {"glBegin", {GL_QUADS}},
                                {"glColor4ub", {c.red, 255, 255, 255}},
                                {"glTexCoord2i", {0, 1}},
                                {"glVertex2f", {-1, 1}},
                                {"glColor4ub", {255, 255, 255, 255}},
                                {"glTexCoord2i", {1, 1}},
                                {"glVertex2f", {1, 1}},
                                {"glColor4ub", {255, c.green, 255, 255}},
                                {"glTexCoord2i", {1, 0}},
                                {"glVertex2f", {1, -1}},
                                {"glColor4ub", {255, 255, 255, 255}},
                                {"glTexCoord2i", {0, 0}},
                                {"glVertex2f", {-1, -1}},
                                {"glEnd", {}}});
    at = ExpectCalls(at, Quad({{"glEnable", {GL_TEXTURE_2D}},
                               {"glPushMatrix", {}},
                               {"glBindTexture", {GL_TEXTURE_2D, kSchematic}}},
                              255, {{"glPopMatrix", {}}}));
    at = ExpectCalls(at, {{"Sleep", {15}}, {"ShowFrameOnView", {}}, {"SwapBuffers", {}}});
    EXPECT_EQ(at, gl.calls.size());
  }
}

// Corner heights in grid terms: corner (a, b) is world point (a - 5, b - 5).
double CornerHeight(float t, double a, double b) {
  return std::sin(2.0 * t + 0.3 * (a + b)) + 0.6 * std::cos(0.5 * a + 0.7 * t);
}

TEST_F(Frame, ThreeDSceneStream) {
  const float t = 0.0f;
  state.lastTick = 1000;
  Run(false, {1005, 1021});

  size_t at = ExpectCalls(0, {{"glClearColor", {kGrey, kGrey, kGrey, 0}},
                              {"glClear", {GL_COLOR_BUFFER_BIT}},
                              {"glEnable", {GL_DEPTH_TEST}},
                              {"glDepthFunc", {GL_LEQUAL}},
                              {"glHint", {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}},
                              {"glClear", {GL_DEPTH_BUFFER_BIT}},
                              {"glMatrixMode", {GL_PROJECTION}},
                              {"glLoadIdentity", {}},
                              {"gluPerspective", {60, 4.0 / 3.0, 0.1, 100}},
                              {"glMatrixMode", {GL_MODELVIEW}},
                              {"glLoadIdentity", {}},
                              {"gluLookAt", {5, 3, 3, 5, 5, 1.2, 0, 1, 1}},
                              {"glPushMatrix", {}},
                              {"glBindTexture", {GL_TEXTURE_2D, kWater}},
                              {"glFogi", {GL_FOG_MODE, GL_EXP2}},
                              {"glFogfv", {GL_FOG_COLOR, 0.2, 0.3, 0.6, 1.0}},
                              {"glFogf", {GL_FOG_DENSITY, 0.1}},
                              {"glEnable", {GL_FOG}}});

  // 400 quads, i along x outside, j along y inside, each its own begin/end.
  for (int i = 0; i < 20 && !HasFailure(); ++i) {
    for (int j = 0; j < 20 && !HasFailure(); ++j) {
      const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
      std::vector<Expect> quad = {{"glBegin", {GL_QUADS}}};
      for (const auto& corner : corners) {
        quad.push_back({"glTexCoord2f", {corner[0] / 20.0, corner[1] / 20.0}});
        quad.push_back({"glVertex3f", {corner[0] - 5.0, corner[1] - 5.0,
                                       CornerHeight(t, corner[0], corner[1])}});
      }
      quad.push_back({"glEnd", {}});
      at = ExpectCalls(at, quad);
    }
  }

  at = ExpectCalls(at, {{"glPushMatrix", {}},
                        {"glTranslatef", {6, 3, CornerHeight(t, 11.5, 8)}},
                        {"glRotatef", {360, 0, 0, 1}},
                        {"glBindTexture", {GL_TEXTURE_2D, kCrateFace}},
                        {"glBegin", {GL_QUADS}},
                        {"glTexCoord2f", {1, 0}}, {"glVertex3f", {0.5, -0.5, 0.5}},
                        {"glTexCoord2f", {1, 1}}, {"glVertex3f", {0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {0, 1}}, {"glVertex3f", {-0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {0, 0}}, {"glVertex3f", {-0.5, -0.5, 0.5}},
                        {"glEnd", {}},
                        {"glBindTexture", {GL_TEXTURE_2D, kCrate}},
                        {"glBegin", {GL_QUADS}},
                        {"glTexCoord2f", {0, 0}}, {"glVertex3f", {0.5, -0.5, -0.5}},
                        {"glTexCoord2f", {1, 0}}, {"glVertex3f", {0.5, 0.5, -0.5}},
                        {"glTexCoord2f", {1, 1}}, {"glVertex3f", {0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {0, 1}}, {"glVertex3f", {0.5, -0.5, 0.5}},
                        {"glTexCoord2f", {0, 1}}, {"glVertex3f", {-0.5, -0.5, 0.5}},
                        {"glTexCoord2f", {1, 1}}, {"glVertex3f", {-0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {1, 0}}, {"glVertex3f", {-0.5, 0.5, -0.5}},
                        {"glTexCoord2f", {0, 0}}, {"glVertex3f", {-0.5, -0.5, -0.5}},
                        {"glTexCoord2f", {1, 1}}, {"glVertex3f", {0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {1, 0}}, {"glVertex3f", {0.5, 0.5, -0.5}},
                        {"glTexCoord2f", {0, 0}}, {"glVertex3f", {-0.5, 0.5, -0.5}},
                        {"glTexCoord2f", {0, 1}}, {"glVertex3f", {-0.5, 0.5, 0.5}},
                        {"glTexCoord2f", {1, 0}}, {"glVertex3f", {0.5, -0.5, -0.5}},
                        {"glTexCoord2f", {1, 1}}, {"glVertex3f", {0.5, -0.5, 0.5}},
                        {"glTexCoord2f", {0, 1}}, {"glVertex3f", {-0.5, -0.5, 0.5}},
                        {"glTexCoord2f", {0, 0}}, {"glVertex3f", {-0.5, -0.5, -0.5}},
                        {"glEnd", {}},
                        {"glPopMatrix", {}},
                        {"glPopMatrix", {}}});

  const std::vector<Expect> overlayOn = {{"glEnable", {GL_TEXTURE_2D}},
                                         {"glEnable", {GL_BLEND}},
                                         {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}}};
  std::vector<Expect> overlay = {{"glDisable", {GL_DEPTH_TEST}}, {"glDisable", {GL_FOG}}};
  overlay.insert(overlay.end(), overlayOn.begin(), overlayOn.end());
  overlay.insert(overlay.end(), {{"glBindTexture", {GL_TEXTURE_2D, kChip}},
                                 {"glMatrixMode", {GL_PROJECTION}},
                                 {"glLoadIdentity", {}},
                                 {"gluOrtho2D", {-1, 1, -1, 1}},
                                 {"glMatrixMode", {GL_MODELVIEW}},
                                 {"glLoadIdentity", {}}});
  at = ExpectCalls(at, overlay);
  const Expect scale = {"glScalef", {0.32, 128.0 / 300.0, 1}};
  at = ExpectCalls(at, Quad({{"glPushMatrix", {}}, {"glTranslatef", {0, 0.024, 0}}, scale}, 130,
                            {{"glPopMatrix", {}}}));
  at = ExpectCalls(at, Quad({{"glPushMatrix", {}}, {"glTranslatef", {0, -0.074, 0}}, scale}, 110,
                            {{"glPopMatrix", {}}}));
  std::vector<Expect> sprite = overlayOn;
  sprite.insert(sprite.end(), {{"glPushMatrix", {}},
                               {"glBindTexture", {GL_TEXTURE_2D, kChip}},
                               {"glTranslatef", {0, 0.15, 0}},
                               scale});
  at = ExpectCalls(at, Quad(sprite, 255, {{"glPopMatrix", {}}}));
  at = ExpectCalls(at, {{"Sleep", {15}}, {"ShowFrameOnView", {}}, {"SwapBuffers", {}}});
  EXPECT_EQ(at, gl.calls.size());
}

TEST_F(Frame, ImmediateModeBudget) {
  Run(false);
  int pairs = 0, vertices3 = 0, vertices2 = 0;
  for (const GlCall& call : gl.calls) {
    pairs += call.name == "glBegin";
    vertices3 += call.name == "glVertex3f";
    vertices2 += call.name == "glVertex2f";
  }
  EXPECT_EQ(pairs, 400 + 2 + 3);
  EXPECT_EQ(vertices3, 1600 + 20);
  EXPECT_EQ(vertices2, 12);
  for (const GlCall& call : gl.calls) EXPECT_NE(call.name, "glViewport");
}

TEST_F(Frame, LeavesTheRestingStateAfterAnySequence) {
  const std::vector<std::string> sequences[] = {
      {"schematic"}, {"schematic", "schematic"}, {"3d"}, {"3d", "3d"},
      {"3d", "schematic"}, {"schematic", "3d", "schematic"}, {"3d", "3d", "schematic", "3d"}};
  for (const auto& sequence : sequences) {
    SetUp();
    bool anyThreeD = false;
    for (size_t i = 0; i < sequence.size(); ++i) {
      const bool schematic = sequence[i] == "schematic";
      anyThreeD = anyThreeD || !schematic;
      gl.calls.clear();
      Run(schematic);
      SCOPED_TRACE("frame " + std::to_string(i + 1) + " (" + sequence[i] + ")");
      ExpectRestingState(schematic, anyThreeD);
      if (schematic) {
        // The schematic draws with whatever matrices it finds.
        for (const GlCall& call : gl.calls) {
          EXPECT_NE(call.name, "glMatrixMode");
          EXPECT_NE(call.name, "glLoadIdentity");
          EXPECT_FALSE(call.name == "glClear" && call.args[0] == GL_DEPTH_BUFFER_BIT);
        }
      }
    }
  }
}

struct PacingCase {
  int32_t lastTick;
  int32_t beforePause, afterSwap;
  int pause;
  float frameDelta;
};

TEST_F(Frame, PacesPresentsAndAdvancesTheClocks) {
  const PacingCase cases[] = {
      {1000, 1000, 1016, 16, 0.016f},   // nothing elapsed since the last frame
      {1000, 1001, 1016, 15, 0.016f},
      {1000, 1030, 1045, 15, 0.045f},
      {0, 250, 266, 15, 0.266f},        // first frame: measured from process start
      {5000, 15000, 15015, 15, 10.015f},  // a 10 s stall (modal dialog)
  };
  for (bool schematic : {false, true}) {
    for (const PacingCase& c : cases) {
      SCOPED_TRACE(std::string(schematic ? "schematic" : "3d") + " last=" +
                   std::to_string(c.lastTick) + " now=" + std::to_string(c.beforePause));
      SetUp();
      state.lastTick = c.lastTick;
      state.sceneTime = 7.5f;
      state.bouncePhase = 0.25f;
      Run(schematic, {c.beforePause, c.afterSwap});
      const size_t n = gl.calls.size();
      ASSERT_GE(n, 3u);
      EXPECT_EQ(gl.calls[n - 3].Text(), "Sleep(" + std::to_string(c.pause) + ")");
      EXPECT_EQ(gl.calls[n - 2].name, "ShowFrameOnView");
      EXPECT_EQ(gl.calls[n - 1].name, "SwapBuffers");
      EXPECT_EQ(state.frameDelta, c.frameDelta);
      EXPECT_EQ(state.sceneTime, 7.5f + c.frameDelta);
      EXPECT_EQ(LoadBouncePhase(&state.bouncePhase), 0.25f + c.frameDelta);
      EXPECT_EQ(state.lastTick, c.afterSwap);
    }
  }
}

TEST_F(Frame, SpriteRestsAfterAStall) {
  state.lastTick = 100;
  Run(false, {10100, 10116});  // the stalled frame still draws at the old phase
  Run(false, {10120, 10136});
  std::vector<double> offsets;
  for (const GlCall& call : gl.calls) {
    if (call.name == "glTranslatef" && call.args[0] == 0) offsets.push_back(call.args[1]);
  }
  ASSERT_EQ(offsets.size(), 6u);
  EXPECT_NEAR(offsets[2], 0.15, 1e-6);
  for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(offsets[i], -0.2, 1e-6);
}

}  // namespace
