// The soak run's verdict: what counts as growth, a hang, or a bâton count.
#include "tests/soak/soak_figures.h"

#include <gtest/gtest.h>

namespace {

// An idle sample every 10 s and every 10 actions with these memory and thread figures.
std::vector<SoakSample> Series(const std::vector<long>& rssKb, const std::vector<int>& threads) {
  // Sample i is taken at 10·i seconds and 10·i actions, idle, with a 5 ms answer; every other
  // figure stays unread.
  std::vector<SoakSample> samples;
  for (size_t i = 0; i < rssKb.size(); ++i) {
    SoakSample sample;
    sample.seconds = 10.0 * i;
    sample.actions = 10 * static_cast<int>(i);
    sample.idle = true;
    sample.rssKb = rssKb[i];
    sample.threads = threads[i];
    sample.answerMs = 5;
    samples.push_back(sample);
  }
  return samples;
}

struct GrowthCase {
  const char* what;
  std::vector<long> rssKb;
  std::vector<int> threads;
  long rssGrowthKb;
  int threadGrowth;
  bool passed;
};

TEST(SoakVerdict, JudgesGrowthAfterWarmUpByTheMediansAtBothEnds) {
  // The first two samples are not judged; the program is taken as settled
  // from the third on, whatever follows.
  const GrowthCase cases[] = {
      {"steady", {50000, 90000, 100000, 100100, 99900, 100000, 100050, 100000}, {9, 12, 14, 14, 14, 14, 14, 14}, 0, 0, true},
      {"growth just under 1 MB", {0, 0, 100000, 100000, 100000, 101000, 101023, 101023}, {9, 9, 9, 9, 9, 9, 9, 9}, 1023, 0, true},
      {"growth of 1 MB", {0, 0, 100000, 100000, 100000, 101024, 101024, 101024}, {9, 9, 9, 9, 9, 9, 9, 9}, 1024, 0, false},
      {"one high sample at the end is not a trend", {0, 0, 100000, 100000, 100000, 100000, 100000, 130000}, {9, 9, 9, 9, 9, 9, 9, 20}, 0, 0, true},
      {"nor is it with only two samples at each end", {0, 0, 100000, 100000, 100000, 130000}, {9, 9, 9, 9, 9, 20}, 0, 0, true},
      {"one more thread for good", {0, 0, 100000, 100000, 100000, 100000, 100000, 100000}, {9, 9, 14, 14, 14, 15, 15, 15}, 0, 1, false},
      {"fewer threads", {0, 0, 100000, 100000, 100000, 100000, 100000, 100000}, {9, 9, 14, 14, 14, 13, 13, 13}, 0, -1, true},
  };
  SoakRules rules;
  rules.firstAction = 20;
  // With settleActions 0 the first window, at action 20, settles at once, so each end is the
  // median of three from action 20 on: in "growth just under 1 MB" the ends are 100000 and the
  // median of 101000, 101023, 101023, a growth of 1023 KB.
  rules.settleActions = 0;
  for (const GrowthCase& c : cases) {
    // In "nor is it with only two samples at each end", four samples remain, so each end has two
    // values and the lower of 100000 and 130000 is taken.
    const SoakVerdict verdict = JudgeSamples(Series(c.rssKb, c.threads), rules);
    EXPECT_EQ(verdict.rssGrowthKb, c.rssGrowthKb) << c.what;
    EXPECT_EQ(verdict.threadGrowth, c.threadGrowth) << c.what;
    EXPECT_EQ(verdict.Passed(), c.passed) << c.what;
  }
}

TEST(SoakVerdict, SharedMemoryIsJudgedOnItsOwnWithTheSameLimit) {
  // The X server's images of the windows come and go with the windows shown.
  const struct {
    const char* what;
    std::vector<long> shmemKb;
    long shmemGrowthKb;
    bool passed;
  } cases[] = {
      {"windows shown and gone", {1212, 1860, 1212, 1552, 1860, 1212, 1212, 1860}, -340, true},
      {"grows by 1 MB", {1212, 1212, 1212, 1212, 1800, 2236, 2236, 2236}, 1024, false},
  };
  SoakRules rules;
  rules.firstAction = 20;
  rules.settleActions = 0;
  for (const auto& c : cases) {
    std::vector<SoakSample> samples = Series(std::vector<long>(8, 100000), std::vector<int>(8, 9));
    // Resident memory stays flat, so any fault comes from shared memory. In "windows shown and
    // gone" the ends are the medians of 1212, 1552, 1860 and of 1212, 1212, 1860, which goes from
    // 1552 to 1212, or -340 KB.
    for (size_t i = 0; i < samples.size(); ++i) samples[i].rssShmemKb = c.shmemKb[i];
    const SoakVerdict verdict = JudgeSamples(samples, rules);
    EXPECT_EQ(verdict.shmemGrowthKb, c.shmemGrowthKb) << c.what;
    EXPECT_EQ(verdict.rssGrowthKb, 0) << c.what;
    EXPECT_EQ(verdict.Passed(), c.passed) << c.what;
  }
}

TEST(SoakVerdict, TooFewIdleSamplesAfterWarmUpIsAFault) {
  SoakRules rules;
  rules.firstAction = 65;  // leaves one of the eight
  rules.settleActions = 0;
  // A single idle sample from action 65 on forms no window of three, so the run never settles and
  // the too-few fault is raised.
  const SoakVerdict verdict = JudgeSamples(Series({1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}), rules);
  EXPECT_FALSE(verdict.Passed());
  // Timed samples (not idle) never stand in for idle ones.
  std::vector<SoakSample> timed = Series({1, 1, 1, 1}, {1, 1, 1, 1});
  for (SoakSample& sample : timed) sample.idle = false;
  // Without idle samples no memory is read at all, so the verdict fails here too.
  EXPECT_FALSE(JudgeSamples(timed, rules).Passed());
}

TEST(SoakVerdict, WarmUpEndsWhereMemoryStopsRisingOverTheActionsWhateverTheRunsLength) {
  // Medians of three samples in a row may not rise by 256 KB within 30 actions.
  SoakRules rules;
  rules.settleActions = 30;
  // The window medians of the rising series go 100400, 100800, 101200, 101300 and stay there. Only
  // from the third window, at action 20, does every later median within 30 actions stay under a
  // 256 KB rise.
  rules.settleKb = 256;
  const std::vector<long> risingThenFlat = {100000, 100400, 100800, 101200, 101300, 101300,
                                            101300, 101300, 101300, 101300};
  const struct {
    const char* what;
    std::vector<long> rssKb;
    int settledAt;
    bool passed;
  } cases[] = {
      {"rising, then flat", risingThenFlat, 20, true},
      {"the same program in a shorter run",
       std::vector<long>(risingThenFlat.begin(), risingThenFlat.begin() + 8), 20, true},
      {"flat, then a rise beyond 1 MB", {100000, 100000, 100000, 100000, 100100, 101200, 101300, 101400}, 0, false},
      {"a steady leak never settles", {100000, 100100, 100200, 100300, 100400, 100500, 100600, 100700}, -1, false},
      {"too short to tell", {100000, 100000, 100000}, -1, false},
  };
  for (const auto& c : cases) {
    // In the steady leak each window median is 100 KB above the one before, so three windows on
    // the rise is 300 KB. In the flat case the run settles at 0, but its ends of 100000 and 101300
    // fail the growth limit.
    const std::vector<SoakSample> samples = Series(c.rssKb, std::vector<int>(c.rssKb.size(), 9));
    EXPECT_EQ(SettledAtAction(samples, rules), c.settledAt) << c.what;
    EXPECT_EQ(JudgeSamples(samples, rules).Passed(), c.passed) << c.what;
  }
}

TEST(SoakVerdict, TwoUnansweredSamplesInARowAreAHangOneIsNot) {
  struct Case {
    std::vector<double> answersMs;
    bool passed;
  } cases[] = {
      {{5, 5, 5, 5, 5, 5}, true},
      {{5, -1, 5, -1, 5, 5}, true},
      {{5, 5, -1, -1, 5, 5}, false},
      {{-1, -1, 5, 5, 5, 5}, false},  // during warm-up too
      {{5, 5, 5, 5, -1, -1}, false},
  };
  SoakRules rules;
  // With settleActions 10 the flat series settles at action 0 and the threads never change, so
  // only the answers decide the verdict.
  rules.settleActions = 10;
  for (const Case& c : cases) {
    std::vector<SoakSample> samples = Series({1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1});
    for (size_t i = 0; i < samples.size(); ++i) samples[i].answerMs = c.answersMs[i];
    const SoakVerdict verdict = JudgeSamples(samples, rules);
    EXPECT_EQ(verdict.Passed(), c.passed) << testing::PrintToString(c.answersMs);
  }
}

TEST(SoakVerdict, SummaryShowsEveryFigureAndTheProcessorShare) {
  std::vector<SoakSample> samples = Series({100, 100, 200, 300}, {4, 4, 5, 5});
  SoakSample busy;  // timed samples: 3 s of processor time in 10 s
  busy.seconds = 10;
  busy.cpuSeconds = 1;
  busy.answerMs = 40;
  samples.push_back(busy);
  busy.seconds = 20;
  busy.cpuSeconds = 4;
  samples.push_back(busy);
  SoakRules rules;
  // The four series samples settle at action 0, and the resident-memory ends are medians of two
  // each, 100 and 200, giving +100. The busy samples are not idle, so only the answer rows and the
  // processor row see them, and open files stay unread.
  rules.settleActions = 0;
  const std::string table = SummaryTable(samples, rules);
  for (const char* expected : {"resident memory (KB)", "+100", "threads", "open files", "unread",
                               "worst 40.0 ms", "mean 30 %"}) {
    EXPECT_NE(table.find(expected), std::string::npos) << expected << " in\n" << table;
  }
}

TEST(BatonReport, CountIsReadFromTheShowReportAndAnErrorGivesNone) {
  const struct {
    const char* report;
    int count;
  } cases[] = {
      {"file: C:\\a\\b.bat\r\nowner: b.bat\r\nbatons: 3\r\nbaton 1:\r\n  riddle: X\r\n", 3},
      {"file: b\nowner: batons: 7\nbatons: 0\n", 0},
      {"file: b\nerror: altered file (or scrambled with another key)\n", -1},
      {"file: b\nbatons: 2x\n", -1},
      {"", -1},
  };
  // The second case shows that only a line beginning with "batons: " counts, and the fourth that
  // trailing text voids the count.
  for (const auto& c : cases) EXPECT_EQ(BatonCountFromReport(c.report), c.count) << c.report;
}

}  // namespace
