#include "intro/scene_frame.h"

#include <cmath>
#include <deque>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intro/bounce_phase.h"
#include "intro/scene_math.h"
#include "tests/unit/intro/gl_recorder.h"

namespace {

// Expected call: name and arguments, compared within 1e-5 (floats pass
// through single precision on their way to GL).
struct Expect {
  std::string name;
  std::vector<double> args;
};

// An expectation is printed the same way as a recorded call by building a GlCall from it and
// reusing GlCall::Text.
std::string Describe(const Expect& e) { return GlCall{e.name, e.args}.Text(); }

// Names and argument counts must match exactly, and each argument must lie within 1e-5 of the
// expected value.
bool Matches(const GlCall& call, const Expect& expected) {
  if (call.name != expected.name || call.args.size() != expected.args.size()) return false;
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (std::fabs(call.args[i] - expected.args[i]) > 1e-5) return false;
  }
  return true;
}

// Checks calls[from...] against `expected`; returns the index after them.
size_t ExpectCalls(size_t from, const std::vector<Expect>& expected) {
  // Checking stops at the first mismatch or at the end of the stream and returns that index. Later
  // checks chained from it then start there instead of failing on every shifted call.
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

// The square spans -1 to 1 in both axes. The texture coordinate t of 1 goes with the top edge at y
// = 1, and 0 with the bottom edge.
std::vector<Expect> SquareVertices() {
  return {{"glTexCoord2i", {0, 1}}, {"glVertex2f", {-1, 1}}, {"glTexCoord2i", {1, 1}},
          {"glVertex2f", {1, 1}},   {"glTexCoord2i", {1, 0}}, {"glVertex2f", {1, -1}},
          {"glTexCoord2i", {0, 0}}, {"glVertex2f", {-1, -1}}};
}

// The result is the `before` calls, then one white quad with the given alpha over the full square,
// then the `after` calls.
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
// The last reading is never popped, so a frame that reads the clock more often than readings were
// given keeps seeing the final value.
int32_t FakeTicks() {
  const int32_t now = tickReadings.front();
  if (tickReadings.size() > 1) tickReadings.pop_front();
  return now;
}
void FakeSleep(int milliseconds) { gl.Record("Sleep", {double(milliseconds)}); }
void FakeShow(void*) { gl.Record("ShowFrameOnView"); }
void FakeSwap(void*) { gl.Record("SwapBuffers"); }
// The entries follow FramePlatform's field order: clock, sleep, show, swap.
const FramePlatform kPlatform = {FakeTicks, FakeSleep, FakeShow, FakeSwap};

// The texture names are distinct arbitrary numbers, so each bound name shows which picture a draw
// used.
enum Texture : GLuint { kChip = 11, kSchematic = 12, kWater = 13, kCrate = 14, kCrateFace = 15 };

class Frame : public testing::Test {
 protected:
  // SetRestingGlState runs before the stream is cleared. Its calls are therefore left out of what
  // tests check, but the recorder state it leaves is where each frame starts.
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

  // The view handle is null, and the fake show and swap ignore it.
  void Run(bool schematic, std::deque<int32_t> ticks = {16, 16}) {
    state.showSchematic = schematic ? 1 : 0;
    tickReadings = std::move(ticks);
    RunFrame(state, kPlatform, nullptr);
  }

  // GL state each kind of frame leaves for the next one.
  void ExpectRestingState(bool schematic, bool anyThreeDFrame) {
    // Google Test builds the message only on failure, so misuses.front() is read only when the
    // list holds an entry.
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
    // The schematic frame touches no matrices, so once any 3D frame has run, its 2D projection
    // stays for every later frame.
    EXPECT_EQ(gl.projection,
              std::vector<std::string>{anyThreeDFrame ? "ortho -1 1 -1 1" : "identity"});
    // A 3D frame ends with the chip sprite bound, and a schematic frame ends with its picture
    // bound.
    EXPECT_EQ(gl.boundTexture, schematic ? GLuint(kSchematic) : GLuint(kChip));
    EXPECT_EQ(std::vector<int>(gl.colour, gl.colour + 4), (std::vector<int>{255, 255, 255, 255}));
    // The fog and depth settings stay as the 3D frame set them, even though fog and depth testing
    // are switched off again.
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

// The value is computed in single precision and then widened, as the frame's float argument is.
const double kGrey = 42.0f / 255.0f;

TEST_F(Frame, SchematicDrawsBackdropThenPicture) {
  struct Case {
    float t;
    double red, green;
  };
  // Only the red of the top-left corner and the green of the bottom-right corner vary with the
  // scene time. For example, t = 0 gives 230 and 255, and t = 20 gives 206 and 253.
  for (const Case& c : {Case{0.0f, 230, 255}, Case{2.0f, 241, 248}, Case{20.0f, 206, 253}}) {
    SCOPED_TRACE(c.t);
    gl.calls.clear();
    state.sceneTime = c.t;
    state.lastTick = 1000;
    // A last tick of 1000 with readings 1005 and 1021 yields a Sleep of 15.
    Run(true, {1005, 1021});
    // The backdrop is an untextured quad with a colour per corner. Texturing is enabled only
    // afterwards, for the picture.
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
    // The picture is one fully opaque quad drawn inside a matrix push and pop, with whatever
    // matrices the previous frame left.
    at = ExpectCalls(at, Quad({{"glEnable", {GL_TEXTURE_2D}},
                               {"glPushMatrix", {}},
                               {"glBindTexture", {GL_TEXTURE_2D, kSchematic}}},
                              255, {{"glPopMatrix", {}}}));
    at = ExpectCalls(at, {{"Sleep", {15}}, {"ShowFrameOnView", {}}, {"SwapBuffers", {}}});
    // Nothing may follow the swap.
    EXPECT_EQ(at, gl.calls.size());
  }
}

// The water as the viewer sees it, read from calls[from...]: one surface of
// unit quads, each its own begin/end pair with corners (x, y), (x+1, y),
// (x+1, y+1), (x, y+1) given as texture coordinate then vertex; together they
// cover x and y from -5 to 15 once each, in rows along y (x outside); every
// corner lies on the waves at time t; the texture is stretched once over the
// whole square. Returns the index after the surface.
size_t ExpectWaterSurface(size_t from, float t) {
  const int kCorner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::set<std::pair<int, int>> cells;
  std::pair<int, int> previous(-1000, -1000);
  // The search walks back from `from` to the nearest earlier texture bind, which must be the
  // water's. If there is none, `bind` stops at 0 and the check fails.
  size_t bind = from;
  while (bind > 0 && gl.calls[bind - 1].name != "glBindTexture") --bind;
  const GlCall waterBinding{"glBindTexture", {GL_TEXTURE_2D, double(kWater)}};
  EXPECT_TRUE(bind > 0 && gl.calls[bind - 1].Text() == waterBinding.Text())
      << "the water is drawn with the water texture";
  const GlCall begin{"glBegin", {GL_QUADS}};
  size_t at = from;
  // The loop ends at the first call that is not glBegin, which is normally the crate's push. It
  // also ends once any failure exists, so one bad quad does not bring 400 more failures.
  while (at < gl.calls.size() && gl.calls[at].name == "glBegin" && !testing::Test::HasFailure()) {
    SCOPED_TRACE("water quad " + std::to_string(cells.size()) + " at call " + std::to_string(at));
    // Each quad takes ten calls: begin, then four texture-coordinate and vertex pairs, then end.
    if (at + 10 > gl.calls.size()) {
      ADD_FAILURE() << "stream ends inside the quad";
      return gl.calls.size();
    }
    EXPECT_EQ(gl.calls[at].Text(), begin.Text());
    EXPECT_EQ(gl.calls[at + 9].name, "glEnd");
    const GlCall& first = gl.calls[at + 2];
    // The cell is the rounded x and y of the first vertex, which is corner (0, 0). Missing
    // arguments read as 0, so a malformed call fails the checks below instead of indexing out of
    // range.
    const std::pair<int, int> cell(int(std::lround(first.args.empty() ? 0 : first.args[0])),
                                   int(std::lround(first.args.size() < 2 ? 0 : first.args[1])));
    EXPECT_TRUE(cell.first >= -5 && cell.first < 15 && cell.second >= -5 && cell.second < 15)
        << "cell (" << cell.first << ", " << cell.second << ") outside the water";
    EXPECT_TRUE(cells.insert(cell).second) << "cell drawn twice";
    // Pairs compare x first, so cells must arrive with x in the outer order and y in the inner
    // one.
    EXPECT_LT(previous, cell) << "out of order";
    previous = cell;
    for (int k = 0; k < 4; ++k) {
      const double x = cell.first + kCorner[k][0], y = cell.second + kCorner[k][1];
      const GlCall& texture = gl.calls[at + 1 + 2 * k];
      const GlCall& vertex = gl.calls[at + 2 + 2 * k];
      // The texture coordinate maps -5 to 15 onto 0 to 1. For example, x = -5 gives 0, x = 5 gives
      // 0.5 and x = 15 gives 1.
      EXPECT_TRUE(Matches(texture, {"glTexCoord2f", {(x + 5) / 20, (y + 5) / 20}}))
          << "corner " << k << " has " << texture.Text();
      EXPECT_TRUE(Matches(vertex, {"glVertex3f", {x, y, WaterHeight(t, x, y)}}))
          << "corner " << k << " is " << vertex.Text();
    }
    at += 10;
  }
  // The water is 20 by 20 unit cells, which makes 400 quads.
  EXPECT_EQ(cells.size(), 400u);
  return at;
}

TEST_F(Frame, ThreeDSceneStream) {
  const float t = 0.0f;
  state.lastTick = 1000;
  Run(false, {1005, 1021});

  // The aspect 4/3 comes from the 400 by 300 view set in SetUp.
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

  at = ExpectWaterSurface(at, t);

  // The crate sits at x 6 and y 3, but its height comes from the waves at x 6.5 and y 3. The face
  // at z = 0.5 is drawn alone with the face texture. Four more faces, at x = 0.5, x = -0.5, y =
  // 0.5 and y = -0.5, follow in one quad batch with the crate texture, which makes 20 vertices in
  // all.
  at = ExpectCalls(at, {{"glPushMatrix", {}},
                        {"glTranslatef", {6, 3, WaterHeight(t, 6.5, 3)}},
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
  // Depth testing and fog go off, blending comes on, and both matrices are reset to a plain -1 to
  // 1 view before any 2D drawing.
  std::vector<Expect> overlay = {{"glDisable", {GL_DEPTH_TEST}}, {"glDisable", {GL_FOG}}};
  overlay.insert(overlay.end(), overlayOn.begin(), overlayOn.end());
  overlay.insert(overlay.end(), {{"glBindTexture", {GL_TEXTURE_2D, kChip}},
                                 {"glMatrixMode", {GL_PROJECTION}},
                                 {"glLoadIdentity", {}},
                                 {"gluOrtho2D", {-1, 1, -1, 1}},
                                 {"glMatrixMode", {GL_MODELVIEW}},
                                 {"glLoadIdentity", {}}});
  at = ExpectCalls(at, overlay);
  // The scale is 0.32 across and 128 over the 300-pixel view height up and down. It is shared by
  // all three chip quads.
  const Expect scale = {"glScalef", {0.32, 128.0 / 300.0, 1}};
  // The two translucent chip copies sit at offsets 0.024 and -0.074 with alphas 130 and 110. The
  // opaque sprite follows at 0.15.
  at = ExpectCalls(at, Quad({{"glPushMatrix", {}}, {"glTranslatef", {0, 0.024, 0}}, scale}, 130,
                            {{"glPopMatrix", {}}}));
  at = ExpectCalls(at, Quad({{"glPushMatrix", {}}, {"glTranslatef", {0, -0.074, 0}}, scale}, 110,
                            {{"glPopMatrix", {}}}));
  // The sprite repeats the texture, blend and bind calls, even though the chip is already bound.
  std::vector<Expect> sprite = overlayOn;
  sprite.insert(sprite.end(), {{"glPushMatrix", {}},
                               {"glBindTexture", {GL_TEXTURE_2D, kChip}},
                               {"glTranslatef", {0, 0.15, 0}},
                               scale});
  at = ExpectCalls(at, Quad(sprite, 255, {{"glPopMatrix", {}}}));
  at = ExpectCalls(at, {{"Sleep", {15}}, {"ShowFrameOnView", {}}, {"SwapBuffers", {}}});
  EXPECT_EQ(at, gl.calls.size());
}

// Later times move every corner; the surface keeps its shape and texture.
TEST_F(Frame, WaterFollowsTheWavesAtAnyTime) {
  // SetUp is called by hand for each time, since the fixture runs it only once per test.
  for (float t : {1.3f, 250.75f}) {
    SCOPED_TRACE(t);
    SetUp();
    state.sceneTime = t;
    Run(false);
    size_t at = 0;
    const GlCall fogOn{"glEnable", {GL_FOG}};
    while (at < gl.calls.size() && gl.calls[at].Text() != fogOn.Text()) ++at;
    ASSERT_LT(at, gl.calls.size()) << "no fog before the water";
    at = ExpectWaterSurface(at + 1, t);
    // The next call after the surface is the crate's matrix push.
    EXPECT_EQ(gl.calls[at].name, "glPushMatrix") << "the crate follows the water";
  }
}

TEST_F(Frame, ImmediateModeBudget) {
  Run(false);
  int pairs = 0, vertices3 = 0, vertices2 = 0;
  for (const GlCall& call : gl.calls) {
    pairs += call.name == "glBegin";
    vertices3 += call.name == "glVertex3f";
    vertices2 += call.name == "glVertex2f";
  }
  // The counts are 400 water quads, 2 crate batches and 3 overlay quads. That gives 1600 water and
  // 20 crate vertices in 3D, and 4 corners for each of the 3 overlay quads in 2D.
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
      // The flag stays true once a 3D frame has run, because the projection that frame leaves
      // lasts through any later schematic frames.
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
          // A schematic frame must never clear the depth buffer.
          EXPECT_FALSE(call.name == "glClear" && call.args[0] == GL_DEPTH_BUFFER_BIT);
        }
      }
    }
  }
}

// `lastTick` is the previous frame's tick. `beforePause` and `afterSwap` are the two clock
// readings the frame takes. `pause` is the expected Sleep, and `frameDelta` is in seconds.
struct PacingCase {
  int32_t lastTick;
  int32_t beforePause, afterSwap;
  int pause;
  float frameDelta;
};

TEST_F(Frame, PacesPresentsAndAdvancesTheClocks) {
  // In every row, frameDelta is (afterSwap - lastTick) / 1000. For example, (1045 - 1000) / 1000 =
  // 0.045, and a 10 s stall gives 10.015.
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
      // The comparisons are exact float equalities, so the frame must derive each value with the
      // same float arithmetic.
      EXPECT_EQ(state.frameDelta, c.frameDelta);
      EXPECT_EQ(state.sceneTime, 7.5f + c.frameDelta);
      // The bounce phase advances by the same delta as the scene time in both kinds of frame.
      EXPECT_EQ(LoadBouncePhase(&state.bouncePhase), 0.25f + c.frameDelta);
      EXPECT_EQ(state.lastTick, c.afterSwap);
    }
  }
}

TEST_F(Frame, SpriteRestsAfterAStall) {
  state.lastTick = 100;
  // The first run gives a frame delta of (10116 - 100) / 1000 = 10.016 s. The second run does not
  // clear the stream, so both frames' calls are read together.
  Run(false, {10100, 10116});  // the stalled frame still draws at the old phase
  Run(false, {10120, 10136});
  std::vector<double> offsets;
  for (const GlCall& call : gl.calls) {
    // Only translations with x = 0 are collected, which leaves out the crate's translate at x 6.
    // That gives three per frame: two chip copies and the sprite.
    if (call.name == "glTranslatef" && call.args[0] == 0) offsets.push_back(call.args[1]);
  }
  ASSERT_EQ(offsets.size(), 6u);
  EXPECT_NEAR(offsets[2], 0.15, 1e-6);
  // In the frame after the stall, all three chip quads sit at -0.2.
  for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(offsets[i], -0.2, 1e-6);
}

}  // namespace
