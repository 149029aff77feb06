// The program as a user drives it on a desktop with a window manager (the
// test session runs openbox): the window manager's close command and Alt+F4,
// the focus and the front window after every box and side dialog, and a
// picture of the framed main dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness/driver.h"
#include "resources/resource.h"

namespace {

using e2e::App;

const char kVoteTitle[] = "Votez BDE KZ313 !!!";
const char kRiddleTitle[] = "Enigme ={)";

// The X window Wine made for a top-level window; 0 when unknown.
unsigned long XWindowOf(HWND window) {
  return reinterpret_cast<unsigned long>(GetPropA(window, "__wine_x11_whole_window"));
}

// Runs xdotool (or another X client) on the session's display.
bool RunOnDisplay(const std::string& command, std::string* output = nullptr) {
  return e2e::RunUnixShell(command, 15000, output);
}

// The window manager's close command on `window`, as a user gives it on a
// desktop: the window activated through the window manager, then Alt+F4 on
// the X side, which openbox takes (it sends WM_DELETE_WINDOW).
bool CloseThroughWindowManager(HWND window) {
  const unsigned long xWindow = XWindowOf(window);
  if (!xWindow) return false;
  const std::string id = std::to_string(xWindow);
  return RunOnDisplay("xdotool windowactivate --sync " + id + " && sleep 0.3 && xdotool key alt+F4");
}

// Waits until the window manager, too, has `window` as its active window, as
// it has long before a person acts on a dialog that just opened.
bool ActiveForTheWindowManager(HWND window) {
  char id[32];
  snprintf(id, sizeof id, "0x%lx", XWindowOf(window));
  return e2e::WaitUntil(
      [&] {
        std::string active;
        return RunOnDisplay("xprop -root _NET_ACTIVE_WINDOW", &active) &&
               active.find(std::string("# ") + id + "\n") != std::string::npos;
      },
      5000);
}

// Alt+F4 through the program's own input queue, with `window` in front.
void AltF4ThroughTheInputQueue(const App& app, HWND window) {
  SetForegroundWindow(window);
  e2e::WaitUntil([&] { return GetForegroundWindow() == window; }, 2000);
  app.PressKeys({VK_MENU, VK_F4});
}

// Whether the front window is `window` and the program's focus is in it.
bool FrontAndFocusIn(const App& app, HWND window) {
  return e2e::WaitUntil(
      [&] {
        HWND focus = app.Focus();
        return GetForegroundWindow() == window && focus &&
               (focus == window || IsChild(window, focus));
      },
      5000);
}

std::string FrontAndFocus(const App& app) {
  return "front \"" + e2e::WindowText(GetForegroundWindow()) + "\" (" + e2e::ClassName(GetForegroundWindow()) +
         "), focus in \"" + e2e::WindowText(GetAncestor(app.Focus(), GA_ROOT)) + "\"";
}

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    std::string check;
    ASSERT_TRUE(RunOnDisplay("xprop -root _NET_SUPPORTING_WM_CHECK", &check) &&
                check.find("window id") != std::string::npos)
        << "no window manager on the display: run through scripts/session/session.sh";
    ASSERT_TRUE(app_.Start()) << "status: " << app_.Status();
  }
  void TearDown() override { app_.DismissStrayWindows(); }

  // Both ways a user closes `window`, the window manager's close command and
  // Alt+F4 in the input queue, bring the box `caption` it owns; the window
  // stays, in front with the focus once the box is answered.
  void BothClosesAreRefused(HWND window, const char* caption) {
    for (const bool windowManager : {true, false}) {
      const char* what = windowManager ? "window manager's close" : "Alt+F4 in the input queue";
      if (windowManager) {
        ASSERT_TRUE(CloseThroughWindowManager(window)) << what;
      } else {
        AltF4ThroughTheInputQueue(app_, window);
      }
      e2e::BoxSeen seen;
      ASSERT_TRUE(app_.AnswerBox(caption, &seen)) << what;
      EXPECT_EQ(seen.owner, window) << what;
      EXPECT_TRUE(IsWindowVisible(window)) << what;
      EXPECT_TRUE(FrontAndFocusIn(app_, window)) << what << ", after its box: " << FrontAndFocus(app_);
    }
  }

  // Opens the side dialog behind `button`, titled `title`; it comes in front
  // with the focus, for Wine and the window manager alike. nullptr if it
  // does not open.
  HWND OpenSideDialog(int button, const char* title) {
    app_.Click(button);
    HWND dialog = app_.WaitForDialog(title);
    if (dialog) {
      EXPECT_TRUE(FrontAndFocusIn(app_, dialog)) << title << " once open: " << FrontAndFocus(app_);
      EXPECT_TRUE(ActiveForTheWindowManager(dialog)) << title;
    }
    return dialog;
  }

  // " Quitter" still ends the program with its code.
  void QuitsWithItsCode() {
    app_.Click(IDC_QUIT);
    EXPECT_EQ(app_.WaitExit(), 57005);
  }

  App app_;
};

TEST_F(Desktop, TheWindowManagerFramesTheMainDialogAndItsPictureIsKept) {
  const unsigned long xWindow = XWindowOf(app_.MainDialog());
  ASSERT_NE(xWindow, 0u);
  std::string extents;
  ASSERT_TRUE(RunOnDisplay("xprop -id " + std::to_string(xWindow) + " _NET_FRAME_EXTENTS", &extents));
  EXPECT_NE(extents.find("_NET_FRAME_EXTENTS(CARDINAL) ="), std::string::npos)
      << "not managed by the window manager: " << extents;
  RECT shape;
  GetWindowRect(app_.MainDialog(), &shape);
  InflateRect(&shape, 12, 12);  // the window manager's border with it
  std::string error;
  EXPECT_FALSE(e2e::CaptureScreen(shape, "desktop-framed-main-dialog", &error).Empty()) << error;
}

// Both ways a user closes the main dialog bring the refusal box; the program
// lives, and the front window and the focus come back to the main dialog.
TEST_F(Desktop, CloseCommandAndAltF4OnTheMainDialogAreRefusedAndTheProgramLives) {
  HWND main = app_.MainDialog();
  BothClosesAreRefused(main, "Echec !");
  EXPECT_EQ(WaitForSingleObject(app_.Process(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
  QuitsWithItsCode();
}

// The vote dialog has no close box, yet both ways of closing it reach it and
// bring its own refusal box; only " Ok je vote !" ends it, and the main
// dialog is in front again with the focus.
TEST_F(Desktop, TheVoteDialogRefusesEveryCloseAndGivesTheFrontBackWhenItEnds) {
  HWND main = app_.MainDialog();
  HWND vote = OpenSideDialog(IDC_HEROES, kVoteTitle);
  ASSERT_TRUE(vote);
  BothClosesAreRefused(vote, "Petit malin...");
  app_.Click(IDC_VOTE_OK, vote);
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(vote); }, 5000));
  EXPECT_TRUE(FrontAndFocusIn(app_, main)) << "after the vote dialog: " << FrontAndFocus(app_);
  QuitsWithItsCode();
}

// The riddle dialog closes from the window manager like from its close box;
// its boxes and its end give the front back to the dialog under them.
TEST_F(Desktop, TheRiddleDialogClosesFromTheWindowManagerAndTheFrontComesBack) {
  HWND main = app_.MainDialog();
  HWND riddle = OpenSideDialog(IDC_RIDDLE, kRiddleTitle);
  ASSERT_TRUE(riddle);
  e2e::SetControlText(riddle, IDC_ANSWER, "x");
  app_.Click(IDC_ANSWER_KNOWN, riddle);
  ASSERT_TRUE(app_.AnswerBox("..."));
  EXPECT_TRUE(FrontAndFocusIn(app_, riddle)) << "after its box: " << FrontAndFocus(app_);
  ASSERT_TRUE(CloseThroughWindowManager(riddle));
  ASSERT_TRUE(e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000));
  EXPECT_TRUE(FrontAndFocusIn(app_, main)) << "after the riddle dialog: " << FrontAndFocus(app_);
  QuitsWithItsCode();
}

}  // namespace
