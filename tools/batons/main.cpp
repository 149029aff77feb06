// batons: shows bâton files and ranks their owners (see README).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/batons/report.h"

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  ReportOptions options{};
#ifdef _WIN32
  // Texts are printed as stored, in Windows-1252; make a console show them so.
  SetConsoleOutputCP(1252);
  options.utf8 = false;
#else
  options.utf8 = true;
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunBatons(args, stdout, stderr, options);
}
