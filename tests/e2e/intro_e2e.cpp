// The intro view, driven through the real program and looked at on the X
// screen (the pictures are kept in the artefacts folder).
#include <gtest/gtest.h>

#include <cstdlib>

#include "resources/resource.h"
#include "tests/e2e/driver.h"

namespace {

using e2e::App;
using e2e::Image;
using e2e::Rgb;

const char kReady[] = "BDE KZ313 Op\xE9rationnel !";
const char kLoading[] = "Chargement cracktro...";

class IntroView : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.Start()) << "status: " << app_.Status();
    view_ = app_.View();
    ASSERT_NE(view_, nullptr);
    Sleep(1000);  // let frames flow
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

TEST_F(IntroView, ClickInTheViewDoesNothing) {
  const RECT view = e2e::ScreenClientRect(view_);
  e2e::ClickAt((view.left + view.right) / 2, (view.top + view.bottom) / 2);
  Sleep(700);
  EXPECT_EQ(app_.Status(), kReady);
  EXPECT_EQ(e2e::TopLevelWindows(app_.ProcessId(), "#32770").size(), 1u) << "a box or dialog opened";
  EXPECT_EQ(app_.WaitExit(0), -1) << "the program ended";
}

TEST(IntroViewClose, WmCloseOnTheViewQuitsWith0xDEAD) {
  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  HWND view = app.View();
  ASSERT_NE(view, nullptr);
  PostMessageA(view, WM_CLOSE, 0, 0);
  EXPECT_EQ(app.WaitExit(), 57005);
}

}  // namespace
