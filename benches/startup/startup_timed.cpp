// The program's own start-up with a stopwatch: the same steps WinMain runs,
// each stage's end stamped (benches/startup/stamps.h), then one loop pass
// (messages and the first frame), shutdown, and the stamps written to the
// file named on the command line.
#include <windows.h>

#include "app/startup.h"
#include "intro/intro.h"
#include "benches/startup/stamps.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  StartStamping();
  LoadGlDriverAhead();
  StartMusic();
  const ShellWindows windows = OpenMainDialog(instance);
  LoadSceneAndGetReady();
  MSG message;
  DrainMessages(&message);
  RenderFrame(windows.viewDc);
  Stamp("first loop pass (messages, first frame)");
  ShutDown(windows);
  return WriteStamps(commandLine) ? 0 : 1;
}
