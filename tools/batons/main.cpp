// batons: shows bâton files and ranks their owners (see README).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/batons/report.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef _WIN32
  // Texts are printed as stored, in Windows-1252; a console shows them so
  // while the tool runs, and gets its own code page back afterwards.
  const UINT consolePage = GetConsoleOutputCP();
  if (consolePage) SetConsoleOutputCP(1252);
  const int status = RunBatons(args, stdout, stderr, ReportOptions{false});
  fflush(stdout);
  if (consolePage) SetConsoleOutputCP(consolePage);
  return status;
#else
  return RunBatons(args, stdout, stderr, ReportOptions{true});
#endif
}
