// The real program on a machine that lacks something: no OpenGL at all (an X
// server without GLX) and no sound server. It must start, say what happened
// where it says anything, and quit as usual. Under Wine a program's X server
// and sound server follow the Linux environment it inherits, which a Windows
// parent cannot change, so ctest runs these suites on their own with DISPLAY
// or PULSE_SERVER set (tests/e2e/CMakeLists.txt); the main run leaves them out.
#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "intro/texture_data.h"
#include "resources/resource.h"
#include "harness/driver.h"

namespace {

using e2e::App;

const char kReady[] = "BDE KZ313 Op\xE9rationnel !";
const char kLoading[] = "Chargement cracktro...";

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Run with DISPLAY set to the session's X server without GLX.
TEST(NoGlx, BothCrateBoxesSayThereIsNoGlContextThenTheProgramRuns) {
  ASSERT_FALSE(Environment("VOLTAMIRE_NO_GLX_DISPLAY").empty()) << "run through scripts/session/session.sh";
  ASSERT_EQ(Environment("DISPLAY"), Environment("VOLTAMIRE_NO_GLX_DISPLAY"))
      << "not on the X server without GLX";
  App app;
  ASSERT_TRUE(app.Start("")) << "no main dialog";
  // The boxes come in loading order, each before the next texture loads.
  for (const char* caption : {"Debug Caisse", "Debug"}) {
    SCOPED_TRACE(caption);
    ASSERT_NE(app.WaitForDialog(caption, 20000), nullptr) << "status: " << app.Status();
    EXPECT_EQ(app.Status(), kLoading);
    std::string text;
    ASSERT_TRUE(app.AnswerBox(caption, &text));
    EXPECT_EQ(text, kNoGlContextReason);
  }
  EXPECT_TRUE(app.WaitStatus(kReady)) << "status: " << app.Status();
  Sleep(1000);  // frames go on without GL
  EXPECT_EQ(app.WaitExit(0), -1) << "the program ended";
  EXPECT_FALSE(app.HasWindow("Debug Caisse"));
  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);
}

// Run with PULSE_SERVER naming no server: Wine then has no output device.
TEST(NoSoundServer, TheProgramStartsAnimatesAndQuits) {
  ASSERT_EQ(waveOutGetNumDevs(), 0u) << "a sound device is there (PULSE_SERVER "
                                     << Environment("PULSE_SERVER") << ")";
  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  HWND view = app.View();
  ASSERT_NE(view, nullptr);
  Sleep(1000);  // the software renderer's first frames
  std::string error;
  const e2e::Image first = e2e::CaptureScreen(e2e::ScreenClientRect(view), "no-sound-1", &error);
  ASSERT_FALSE(first.Empty()) << error;
  Sleep(400);
  const e2e::Image later = e2e::CaptureScreen(e2e::ScreenClientRect(view), "no-sound-2", &error);
  ASSERT_FALSE(later.Empty()) << error;
  EXPECT_GT(e2e::ShareChanged(first, later, 8), 0.05) << "the scene stands still";
  EXPECT_EQ(app.Status(), kReady);
  EXPECT_EQ(e2e::TopLevelWindows(app.ProcessId(), "#32770").size(), 1u) << "a box opened";
  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);
}

}  // namespace
