// The unpacked program of the package, started as a user would: it must reach
// the ready status and end with exit code 57005 after " Quitter".
// Usage: package_run PATH\TO\voltamire.exe
#include <windows.h>

#include <cstdio>

#include "resources/resource.h"
#include "harness/driver.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: package_run PROGRAM\n");
    return 2;
  }
  e2e::App app;
  app.SetProgram(argv[1]);
  if (!app.Start()) {
    std::printf("%s: no ready status (status line: \"%s\")\n", argv[1],
                app.MainDialog() ? app.Status().c_str() : "no main dialog");
    return 1;
  }
  app.Click(IDC_QUIT);
  const long exitCode = app.WaitExit();
  std::printf("%s: ready, exit code %ld after Quitter\n", argv[1], exitCode);
  return exitCode == 57005 ? 0 : 1;
}
