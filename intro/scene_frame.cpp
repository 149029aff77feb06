/*
 * Draws one frame of the intro with OpenGL 1.1 immediate mode, then paces and presents it through
 * FramePlatform. DrawFrame clears to grey and takes one of two branches chosen by showSchematic:
 * the schematic backdrop, or the fogged 3D water and crate followed by the sprite's two fading
 * echoes. Each branch ends with one modelview matrix pushed and a texture bound, and ClosingQuad
 * then draws the white square with that texture and pops the matrix, so the push and its pop sit
 * in different functions. PaceAndPresent then advances sceneTime and the bounce phase by the
 * measured frame time, which the next DrawFrame reads.
 */
#include "intro/scene_frame.h"

#include "intro/bounce_phase.h"
#include "intro/gl_api.h"
#include "intro/scene_math.h"

namespace {

const GLfloat kFogColour[4] = {0.2f, 0.3f, 0.6f, 1.0f};
const GLfloat kClearGrey = 42.0f / 255.0f;
// The grid has 20 cells of one unit on each axis; with corners at i - 5 they cover -5..15 on x and
// y.
constexpr int kGridSide = 20;
// PlaceSprite divides this by the view size, and the square spans 2 overlay units. For a
// 640-pixel-wide view the scale is 0.2, the square is 0.4 units wide, and 0.4 of the 320 pixels
// per unit gives 128 pixels.
constexpr float kSpriteSide = 128.0f;  // pixels

struct EchoCopy {
  int copy;
  GLubyte alpha;
};
// The echoes are drawn before the main sprite, so the sprite covers them where they overlap. Copy
// 1 is the more opaque one (alpha 130, against 110 for copy 2).
const EchoCopy kEchoes[] = {{1, 130}, {2, 110}};

void Vertex(double x, double y, double z) {
  glVertex3f(static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
}

// The four corners of the -1..1 square, top edge at texture row 1.
void SquareVertices() {
  glTexCoord2i(0, 1);
  glVertex2f(-1.0f, 1.0f);
  glTexCoord2i(1, 1);
  glVertex2f(1.0f, 1.0f);
  glTexCoord2i(1, 0);
  glVertex2f(1.0f, -1.0f);
  glTexCoord2i(0, 0);
  glVertex2f(-1.0f, -1.0f);
}

// Ends both branches: the square in opaque white, then the pop that matches
// the push made before it.
void ClosingQuad() {
  glBegin(GL_QUADS);
  glColor4ub(255, 255, 255, 255);
  SquareVertices();
  glEnd();
  // Pops the matrix pushed at the end of DrawSchematic or DrawSpriteOverlay, so this must run only
  // after one of them.
  glPopMatrix();
}

// Texturing is off for the backdrop, so the vertex colours alone make the gradient: white except
// the moving red at top-left and green at bottom-right. The push and bind at the end make
// ClosingQuad lay the schematic texture over it.
void DrawSchematic(const SceneState& state) {
  const BackdropColours backdrop = BackdropAt(state.sceneTime);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor4ub(static_cast<GLubyte>(backdrop.topLeftRed), 255, 255, 255);
  glTexCoord2i(0, 1);
  glVertex2f(-1.0f, 1.0f);
  glColor4ub(255, 255, 255, 255);
  glTexCoord2i(1, 1);
  glVertex2f(1.0f, 1.0f);
  glColor4ub(255, static_cast<GLubyte>(backdrop.bottomRightGreen), 255, 255);
  glTexCoord2i(1, 0);
  glVertex2f(1.0f, -1.0f);
  glColor4ub(255, 255, 255, 255);
  glTexCoord2i(0, 0);
  glVertex2f(-1.0f, -1.0f);
  glEnd();
  glEnable(GL_TEXTURE_2D);
  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, state.schematicTexture);
}

void DrawWater(float t) {
  const double step = 0.05;  // one grid unit of the texture stretched over 20
  for (int i = 0; i < kGridSide; ++i) {
    for (int j = 0; j < kGridSide; ++j) {
      // Texture coordinates step by 0.05 per cell, so the texture spans 0..1 across the grid. At i
      // = 19, s is 0.95 and s + step is 1.0.
      const double s = i / 20.0, u = j / 20.0;
      const double x = i - 5, y = j - 5;
      glBegin(GL_QUADS);
      glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(u));
      // Each corner recomputes its height from the same formula, so corners shared by neighbouring
      // cells meet exactly.
      Vertex(x, y, WaterHeight(t, x, y));
      glTexCoord2f(static_cast<GLfloat>(s + step), static_cast<GLfloat>(u));
      Vertex(x + 1, y, WaterHeight(t, x + 1, y));
      glTexCoord2f(static_cast<GLfloat>(s + step), static_cast<GLfloat>(u + step));
      Vertex(x + 1, y + 1, WaterHeight(t, x + 1, y + 1));
      glTexCoord2f(static_cast<GLfloat>(s), static_cast<GLfloat>(u + step));
      Vertex(x, y + 1, WaterHeight(t, x, y + 1));
      glEnd();
    }
  }
}

// Texture coordinates s and t, then a corner of the unit cube centred on the origin.
struct CrateVertex {
  GLfloat s, t, x, y, z;
};

// Top face (the chip picture), then the four sides; the bottom is never seen.
const CrateVertex kCrateTop[4] = {
    {1, 0, 0.5f, -0.5f, 0.5f}, {1, 1, 0.5f, 0.5f, 0.5f},
    {0, 1, -0.5f, 0.5f, 0.5f}, {0, 0, -0.5f, -0.5f, 0.5f}};
const CrateVertex kCrateSides[16] = {
    // x = 0.5
    {0, 0, 0.5f, -0.5f, -0.5f}, {1, 0, 0.5f, 0.5f, -0.5f},
    {1, 1, 0.5f, 0.5f, 0.5f}, {0, 1, 0.5f, -0.5f, 0.5f},
    // x = -0.5
    {0, 1, -0.5f, -0.5f, 0.5f}, {1, 1, -0.5f, 0.5f, 0.5f},
    {1, 0, -0.5f, 0.5f, -0.5f}, {0, 0, -0.5f, -0.5f, -0.5f},
    // y = 0.5
    {1, 1, 0.5f, 0.5f, 0.5f}, {1, 0, 0.5f, 0.5f, -0.5f},
    {0, 0, -0.5f, 0.5f, -0.5f}, {0, 1, -0.5f, 0.5f, 0.5f},
    // y = -0.5
    {1, 0, 0.5f, -0.5f, -0.5f}, {1, 1, 0.5f, -0.5f, 0.5f},
    {0, 1, -0.5f, -0.5f, 0.5f}, {0, 0, -0.5f, -0.5f, -0.5f}};

void CrateFaces(const CrateVertex* vertices, int count) {
  glBegin(GL_QUADS);
  for (int i = 0; i < count; ++i) {
    glTexCoord2f(vertices[i].s, vertices[i].t);
    glVertex3f(vertices[i].x, vertices[i].y, vertices[i].z);
  }
  glEnd();
}

// The matrix pushed here is not popped here; the first pop after DrawCrate in Draw3dScene closes
// it. Translating before rotating turns the crate about its own centre.
void DrawCrate(const SceneState& state) {
  const CratePose crate = CrateAt(state.sceneTime);
  glPushMatrix();
  glTranslatef(static_cast<GLfloat>(crate.position.x), static_cast<GLfloat>(crate.position.y),
               static_cast<GLfloat>(crate.position.z));
  glRotatef(static_cast<GLfloat>(crate.degrees), 0.0f, 0.0f, 1.0f);
  glBindTexture(GL_TEXTURE_2D, state.crateFrontTexture);
  CrateFaces(kCrateTop, 4);
  glBindTexture(GL_TEXTURE_2D, state.crateTexture);
  CrateFaces(kCrateSides, 16);
}

// Only the depth buffer is cleared here, because DrawFrame has already cleared colour. Fog and
// depth testing stay on until DrawSpriteOverlay turns them off.
void Draw3dScene(const SceneState& state) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glClear(GL_DEPTH_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60.0, static_cast<float>(state.viewWidth) / static_cast<float>(state.viewHeight),
                 0.1, 100.0);

  const CameraPose camera = CameraAt(state.sceneTime);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.centre.x, camera.centre.y,
            camera.centre.z, camera.up.x, camera.up.y, camera.up.z);

  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, state.waterTexture);
  glFogi(GL_FOG_MODE, GL_EXP2);
  glFogfv(GL_FOG_COLOR, kFogColour);
  glFogf(GL_FOG_DENSITY, 0.1f);
  glEnable(GL_FOG);

  DrawWater(state.sceneTime);
  DrawCrate(state);
  glPopMatrix();
  // Pops the push made at the start of this function, after the pop above closed DrawCrate's push.
  glPopMatrix();
}

void PlaceSprite(SceneState& state, int copy) {
  // Each copy reads the phase anew: a beat may land between them.
  const double offset = SpriteOffset(LoadBouncePhase(&state.bouncePhase), copy);
  // The translation comes before the scale, so the offset is in overlay units (-1..1) rather than
  // being shrunk to sprite size.
  glTranslatef(0.0f, static_cast<GLfloat>(offset), 0.0f);
  glScalef(kSpriteSide / static_cast<float>(state.viewWidth),
           kSpriteSide / static_cast<float>(state.viewHeight), 1.0f);
}

// The -1..1 orthographic projection makes the unit square fill the view before PlaceSprite scales
// it. Each echo gets its own push and pop; the push for the main sprite is left open for
// ClosingQuad.
void DrawSpriteOverlay(SceneState& state) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_FOG);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, state.chipTexture);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(-1.0, 1.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  for (const EchoCopy& echo : kEchoes) {
    glPushMatrix();
    PlaceSprite(state, echo.copy);
    glBegin(GL_QUADS);
    glColor4ub(255, 255, 255, echo.alpha);
    SquareVertices();
    glEnd();
    glPopMatrix();
  }

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPushMatrix();
  glBindTexture(GL_TEXTURE_2D, state.chipTexture);
  PlaceSprite(state, 0);
}

}  // namespace

void SetRestingGlState() {
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void DrawFrame(SceneState& state) {
  glClearColor(kClearGrey, kClearGrey, kClearGrey, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (state.showSchematic != 0) {
    DrawSchematic(state);
  } else {
    Draw3dScene(state);
    DrawSpriteOverlay(state);
  }
  ClosingQuad();
}

// The pause is based on the ticks up to now, before presenting. frameDelta is measured after the
// swap, so it covers drawing, the pause and the swap. Example: lastTick 1000 and now 1020 give
// 0.02 s.
void PaceAndPresent(SceneState& state, const FramePlatform& platform, void* dc) {
  // lastTick is a clock_t; narrowing it to 32 bits lets TicksBetween take the difference correctly
  // across a wrap of the counter.
  const int32_t lastTick = static_cast<int32_t>(state.lastTick);
  platform.sleep(PauseMilliseconds(TicksBetween(lastTick, platform.ticks())));
  platform.showOnView(dc);
  platform.swapBuffers(dc);
  const int32_t now = platform.ticks();
  state.frameDelta = FrameSeconds(TicksBetween(lastTick, now));
  AdvanceBouncePhase(&state.bouncePhase, state.frameDelta);
  state.sceneTime = state.sceneTime + state.frameDelta;
  state.lastTick = now;
}
