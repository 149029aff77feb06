#pragma once
// The stopwatch that startup_timed.exe and startup_floor.exe share: each
// stage's end stamped with QueryPerformanceCounter, then written as one
// "stage<TAB>milliseconds" line each, the first line being the time from the
// process's creation to WinMain.

// Starts the stopwatch at WinMain's entry; every MarkStartup stamps a stage.
void StartStamping();
// Stamps the end of `stage` (also the listener MarkStartup calls).
void Stamp(const char* stage);
// Stops listening and writes the stages to `path`; false if it cannot.
bool WriteStamps(const char* path);
