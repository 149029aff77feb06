// The intro view, driven through the real program and looked at on the X
// screen as a person would see it (the pictures are kept in the artefacts folder).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "intro/picture.h"
#include "resources/resource.h"
#include "harness/driver.h"

namespace {

using e2e::App;
using e2e::Image;
using e2e::Rgb;

const char kReady[] = "BDE KZ313 Op\xE9rationnel !";
const char kLoading[] = "Chargement cracktro...";

// What the view is made of. The water picture is dark blue and teal; far away
// it fades into the fog colour (0.2, 0.3, 0.6). The schematic's backdrop is
// near white; its drawing is dark lines. The chip sprite has a light grey tab
// and lettering, which neither the water nor the fog has.
bool IsWater(Rgb c) { return c.b >= c.r + 20 && c.g >= c.r + 10; }
bool IsFog(Rgb c) {
  const int r = c.r - 51, g = c.g - 77, b = c.b - 153;
  return r * r + g * g + b * b <= 45 * 45;
}
bool IsBackdropWhite(Rgb c) { return c.r >= 200 && c.g >= 180 && c.b >= 200; }
bool IsDark(Rgb c) { return c.r < 110 && c.g < 110 && c.b < 110; }
bool IsSpriteGrey(Rgb c) { return abs(c.r - c.g) < 10 && abs(c.g - c.b) < 10 && c.r >= 150; }

std::string Describe(const Image& shot) {
  char text[200];
  snprintf(text, sizeof text, "%dx%d: water %.3f, fog %.3f, backdrop white %.3f, dark %.3f",
           shot.width, shot.height, e2e::ShareOf(shot, IsWater), e2e::ShareOf(shot, IsFog),
           e2e::ShareOf(shot, IsBackdropWhite), e2e::ShareOf(shot, IsDark));
  return text;
}

// Share of the sprite-grey pixels that lie in the 128 pixel wide band in the
// horizontal middle of the view, where the sprite stands; -1 if there are few.
double SpriteGreyInMiddleBand(const Image& shot) {
  int inBand = 0, all = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!IsSpriteGrey(shot.At(x, y))) continue;
      ++all;
      if (x >= shot.width / 2 - 64 && x < shot.width / 2 + 64) ++inBand;
    }
  }
  return all < 500 ? -1 : double(inBand) / all;
}

void ExpectScene(const Image& shot) {
  SCOPED_TRACE(Describe(shot));
  EXPECT_GT(e2e::ShareOf(shot, IsWater), 0.20) << "no water";
  EXPECT_GT(e2e::ShareOf(shot, IsFog), 0.001) << "no fog";  // the far water can turn away from the camera
  EXPECT_LT(e2e::ShareOf(shot, IsBackdropWhite), 0.10) << "looks like the schematic";
  EXPECT_GT(SpriteGreyInMiddleBand(shot), 0.65) << "no sprite in the horizontal middle";
}

class IntroView : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.Start()) << "status: " << app_.Status();
    view_ = app_.View();
    ASSERT_NE(view_, nullptr);
    Sleep(1000);  // the software renderer compiles its shaders on the first frames
  }
  void TearDown() override {
    if (app_.MainDialog()) {
      app_.Click(IDC_QUIT);
      app_.WaitExit();
    }
  }
  Image Shoot(const std::string& name) {
    std::string error;
    Image shot = e2e::CaptureScreen(e2e::ScreenClientRect(view_), name, &error);
    EXPECT_FALSE(shot.Empty()) << error;
    return shot;
  }

  App app_;
  HWND view_ = nullptr;
};

TEST_F(IntroView, ExactlyCoversTheFrameClientArea) {
  HWND frame = app_.Control(IDC_VIEW_FRAME);
  RECT outer, view;
  GetWindowRect(frame, &outer);
  GetWindowRect(view_, &view);
  const RECT inner = e2e::ScreenClientRect(frame);
  EXPECT_EQ(view.left, inner.left);
  EXPECT_EQ(view.top, inner.top);
  EXPECT_EQ(view.right, inner.right);
  EXPECT_EQ(view.bottom, inner.bottom);
  EXPECT_EQ(view.right - view.left, outer.right - outer.left - 2);
  EXPECT_EQ(view.bottom - view.top, outer.bottom - outer.top - 2);
  EXPECT_EQ(GetParent(view_), frame);
}

TEST_F(IntroView, ShowsTheMovingSceneThenTheSchematicThenTheSceneAgain) {
  const Image scene = Shoot("intro-scene");
  Sleep(500);
  const Image later = Shoot("intro-scene-later");
  app_.Click(IDC_SCHEMATIC);
  Sleep(500);
  const Image schematic = Shoot("intro-schematic");
  app_.Click(IDC_SCHEMATIC);
  Sleep(500);
  const Image again = Shoot("intro-scene-again");
  ASSERT_FALSE(scene.Empty() || later.Empty() || schematic.Empty() || again.Empty());

  ExpectScene(scene);
  EXPECT_GT(e2e::ShareChanged(scene, later, 8), 0.05) << "the scene stands still";

  // The drawing over its backdrop, whose top-left corner pulses towards cyan
  // and bottom-right corner towards magenta; the other two stay white.
  {
    SCOPED_TRACE(Describe(schematic));
    EXPECT_GT(e2e::ShareOf(schematic, IsBackdropWhite), 0.50);
    EXPECT_GT(e2e::ShareOf(schematic, IsDark), 0.01) << "no drawing";
    EXPECT_LT(e2e::ShareOf(schematic, IsWater), 0.05) << "water shows through";
    const int right = schematic.width - 1, bottom = schematic.height - 1;
    const Rgb topLeft = schematic.At(0, 0), bottomRight = schematic.At(right, bottom);
    const Rgb topRight = schematic.At(right, 0), bottomLeft = schematic.At(0, bottom);
    EXPECT_TRUE(topLeft.r >= 205 && topLeft.g == 255 && topLeft.b == 255)
        << int(topLeft.r) << "," << int(topLeft.g) << "," << int(topLeft.b);
    EXPECT_TRUE(bottomRight.r == 255 && bottomRight.g >= 185 && bottomRight.b == 255)
        << int(bottomRight.r) << "," << int(bottomRight.g) << "," << int(bottomRight.b);
    EXPECT_TRUE(topRight.r == 255 && topRight.g == 255 && topRight.b == 255);
    EXPECT_TRUE(bottomLeft.r == 255 && bottomLeft.g == 255 && bottomLeft.b == 255);
  }

  ExpectScene(again);
}

TEST_F(IntroView, ClickInTheViewDoesNothing) {
  const RECT view = e2e::ScreenClientRect(view_);
  e2e::ClickAt((view.left + view.right) / 2, (view.top + view.bottom) / 2);
  Sleep(700);
  EXPECT_EQ(app_.Status(), kReady);
  EXPECT_EQ(e2e::TopLevelWindows(app_.ProcessId(), "#32770").size(), 1u) << "a box or dialog opened";
  EXPECT_EQ(app_.WaitExit(0), -1) << "the program ended";
  ExpectScene(Shoot("intro-after-click"));
}

TEST(IntroViewClose, WmCloseOnTheViewQuitsWith0xDEAD) {
  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  HWND view = app.View();
  ASSERT_NE(view, nullptr);
  PostMessageA(view, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitExit(), 57005);
}

TEST(IntroViewLoading, UndecodableCrateIsReportedBeforeTheReadyStatus) {
  const std::string junk = "this is not a picture";
  Picture unused;
  std::string expectedReason;
  ASSERT_FALSE(DecodePicture(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), &unused,
                             &expectedReason));

  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  const std::string copy = std::string(temp) + "voltamire-undecodable-crate.exe";
  std::string error;
  ASSERT_TRUE(e2e::CopyWithDataResource(e2e::ProgramPath(), copy, IDR_CRATE, junk, &error))
      << error;
  {
    App app;
    app.SetProgram(copy);
    ASSERT_TRUE(app.Start("")) << "no main dialog";
    ASSERT_NE(app.WaitForDialog("Debug Caisse", 20000), nullptr) << "status: " << app.Status();
    EXPECT_EQ(app.Status(), kLoading);
    e2e::BoxSeen box;
    ASSERT_TRUE(app.AnswerBox("Debug Caisse", &box));
    EXPECT_EQ(box.text, expectedReason);
    EXPECT_EQ(e2e::IconKind(box.icon), e2e::IconKind(0));
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(box.owner, nullptr) << "the box has no owner window";
    EXPECT_TRUE(app.WaitStatus(kReady)) << "status: " << app.Status();
    EXPECT_FALSE(app.HasWindow("Debug")) << "the crate face loaded: no second box";
    app.Click(IDC_QUIT);
    EXPECT_EQ(app.WaitExit(), 57005);
  }
  DeleteFileA(copy.c_str());
}

}  // namespace
