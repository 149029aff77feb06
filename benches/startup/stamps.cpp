/*
 * Records up to 64 stage ends in a fixed array. StartStamping notes the time since process
 * creation, resets the count, installs Stamp as the start-up listener and stamps "start".
 * WriteStamps then detaches the listener and writes each stage as the time since the previous
 * stamp.
 */
#include "benches/startup/stamps.h"

#include <windows.h>

#include <cstdio>

#include "base/startup_marks.h"

namespace {

struct Stamped {
  const char* stage;
  LARGE_INTEGER at;
};
Stamped stamps[64];
int stampCount = 0;
double toEntry = 0;

// Milliseconds from the process's creation to now, on the system clock.
double SinceProcessCreation() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto value = [](const FILETIME& t) {
    return double((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  // FILETIME counts 100 ns units, so dividing by 1e4 gives milliseconds.
  return (value(now) - value(created)) / 1e4;
}

}  // namespace

void StartStamping() {
  toEntry = SinceProcessCreation();
  stampCount = 0;
  ListenToStartup(Stamp);
  Stamp("start");
}

void Stamp(const char* stage) {
  // Stamps past the 64th are dropped.
  if (stampCount == 64) return;
  stamps[stampCount].stage = stage;
  QueryPerformanceCounter(&stamps[stampCount].at);
  ++stampCount;
}

bool WriteStamps(const char* path) {
  ListenToStartup(nullptr);
  FILE* out = std::fopen(path, "w");
  if (!out) return false;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::fprintf(out, "process creation to WinMain\t%.3f\n", toEntry);
  // Starts at 1 because each line is a difference from the previous stamp, so the "start" stamp
  // has no line of its own.
  for (int i = 1; i < stampCount; ++i) {
    std::fprintf(out, "%s\t%.3f\n", stamps[i].stage,
                 1000.0 * double(stamps[i].at.QuadPart - stamps[i - 1].at.QuadPart) /
                     double(frequency.QuadPart));
  }
  return std::fclose(out) == 0;
}
