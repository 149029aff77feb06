// The frame pacing takes clock() as milliseconds of real time since the
// process started, which is what the Windows run-time gives (elsewhere it
// counts processor time). Checked here on the platform the program runs on.
#include <windows.h>

#include <ctime>

#include <gtest/gtest.h>

namespace {

int64_t MillisecondsSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return (ticks(now) - ticks(created)) / 10000;
}

TEST(RunTimeClock, CountsRealMillisecondsFromProcessStart) {
  EXPECT_EQ(CLOCKS_PER_SEC, 1000);
  const clock_t before = clock();
  Sleep(300);  // no processor time spent
  const clock_t after = clock();
  EXPECT_GE(after - before, 280);
  EXPECT_LT(after - before, 5000);

  const int64_t sinceStart = MillisecondsSinceProcessStart();
  const clock_t now = clock();
  std::printf("clock() = %ld ms, process age = %lld ms\n", static_cast<long>(now),
              static_cast<long long>(sinceStart));
  EXPECT_LE(now, sinceStart + 50);
  EXPECT_GE(now, sinceStart - 2000);  // the run-time starts counting as it loads
}

}  // namespace
