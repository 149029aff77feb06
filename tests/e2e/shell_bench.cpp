// Start-up time of voltamire.exe under Wine, from process creation to the
// ready status line.
// Prints figures; never fails on speed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "resources/resource.h"
#include "tests/e2e/driver.h"

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 5;

  std::vector<double> startups;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    e2e::App app;
    if (!app.Start()) {
      printf("start-up run %d: program did not become ready\n", i + 1);
      return 1;
    }
    QueryPerformanceCounter(&after);
    startups.push_back(double(after.QuadPart - before.QuadPart) / frequency.QuadPart);

    app.Click(IDC_QUIT);
    app.WaitExit();
  }
  std::sort(startups.begin(), startups.end());
  printf("start-up to ready status: median %.2f s, min %.2f s, max %.2f s over %d runs\n",
         startups[startups.size() / 2], startups.front(), startups.back(), runs);
  return 0;
}
