// Voltamire: start-up, the message-and-frame loop, shutdown.
#include <windows.h>

#include "app/startup.h"
#include "intro/intro.h"

namespace {
const int kExitCode = 57005;  // 0xDEAD, whatever the quit message carries
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  LoadGlDriverAhead();
  StartMusic();  // before any window exists
  const ShellWindows windows = OpenMainDialog(instance);
  LoadSceneAndGetReady();
  RunMessageAndFrameLoop(windows.viewDc);
  ShutDown(windows);
  return kExitCode;
}
