// The program's own start-up with a stopwatch: the same steps WinMain runs,
// each stage's end stamped with QueryPerformanceCounter, then one loop pass
// (messages and the first frame), shutdown, and the stamps written to the
// file named on the command line, one "stage<TAB>milliseconds" line each.
#include <windows.h>

#include <cstdio>

#include "app/startup.h"
#include "base/startup_marks.h"
#include "intro/intro.h"

namespace {

struct Stamp {
  const char* stage;
  LARGE_INTEGER at;
};
Stamp stamps[64];
int stampCount = 0;

void Stamped(const char* stage) {
  if (stampCount == 64) return;
  stamps[stampCount].stage = stage;
  QueryPerformanceCounter(&stamps[stampCount].at);
  ++stampCount;
}

// Milliseconds from the process's creation to now, on the system clock.
double SinceProcessCreation() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto value = [](const FILETIME& t) {
    return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return (value(now) - value(created)) / 1e4;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  const double toEntry = SinceProcessCreation();
  ListenToStartup(Stamped);
  Stamped("start");
  StartMusic();
  const ShellWindows windows = OpenMainDialog(instance);
  LoadSceneAndGetReady();
  MSG message;
  DrainMessages(&message);
  RenderFrame(windows.viewDc);
  Stamped("first loop pass (messages, first frame)");
  ListenToStartup(nullptr);
  ShutDown(windows);

  FILE* out = std::fopen(commandLine, "w");
  if (!out) return 1;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::fprintf(out, "process creation to WinMain\t%.3f\n", toEntry);
  for (int i = 1; i < stampCount; ++i) {
    std::fprintf(out, "%s\t%.3f\n", stamps[i].stage,
                 1000.0 * double(stamps[i].at.QuadPart - stamps[i - 1].at.QuadPart) /
                     double(frequency.QuadPart));
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
