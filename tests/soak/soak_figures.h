#pragma once
// The figures of a soak run: samples of the program under test, the verdict
// drawn from them, and the summary table. Plain values only, so that the
// rules are tested in both builds.
#include <string>
#include <vector>

struct SoakSample {
  double seconds = 0;       // since the program started
  int actions = 0;          // actions done when it was taken
  bool idle = false;        // taken with only the main dialog open, between actions
  // Resident memory of the process's own: anonymous and mapped-file pages;
  // -1 when unread. The shared memory that holds the X server's images of
  // its windows comes and goes with the windows shown (about 650 KB), so it
  // is a figure of its own, judged by the same rule.
  long rssKb = -1;
  long rssAnonKb = -1;      // of rssKb: anonymous (Wine's heaps and ours, the Linux libraries' malloc)
  long rssFileKb = -1;      // of rssKb: mapped files (code, fonts)
  long rssShmemKb = -1;     // shared memory, not in rssKb
  int threads = -1;         // threads of the process (Wine's own included)
  int openFiles = -1;       // open file descriptors
  int handles = -1;         // Windows handles
  double cpuSeconds = -1;   // processor time used so far (user + system)
  double answerMs = -1;     // the main dialog's answer to a sent message; < 0: none in time
  // Counted inside the program (harness/heap_census.h); -1 when unread.
  long crtHeapKb = -1;      // in use in the C runtime's heap: our own code's allocations
  long otherHeapsKb = -1;   // in use in every other heap: Wine's system libraries
  long privateKb = -1;      // committed private memory, as Windows counts it
};

// The warm-up ends when the program has settled: from an idle sample on,
// resident memory (medians of three idle samples in a row) rises less than
// settleKb over the next settleActions actions. Measured in actions, not in
// time, a short run and a long one judge the program the same way.
struct SoakRules {
  int firstAction = 0;           // no sample before this many actions starts the settled part
  int settleActions = 100;
  // Above the idle samples' own spread (texts left in the fields: up to about
  // 600 KB from one sample to the next, 400 KB between medians).
  long settleKb = 512;
  long rssGrowthLimitKb = 1024;  // growth from the settled level to the end must stay below,
                                 // for the own resident memory and the shared memory each
  int unansweredInARow = 2;      // this many unanswered samples in a row is a hang
};

// The action count of the idle sample from which the program has settled;
// -1 when it never did within the run.
int SettledAtAction(const std::vector<SoakSample>& samples, const SoakRules& rules);
// "after N actions (T s)" or "never settled".
std::string WarmUpText(const std::vector<SoakSample>& samples, const SoakRules& rules);

struct SoakVerdict {
  std::vector<std::string> faults;  // empty: passed
  long rssGrowthKb = 0;
  long shmemGrowthKb = 0;
  int threadGrowth = 0;
  int openFileGrowth = 0;
  int handleGrowth = 0;
  bool Passed() const { return faults.empty(); }
};

// Growth is measured between the idle samples from the settled one on and
// the last idle samples (medians of up to three each), so that one dialog left
// open or a transient thread does not count as a leak.
SoakVerdict JudgeSamples(const std::vector<SoakSample>& samples, const SoakRules& rules);

// A few lines: each figure after warm-up, at the end, its least and most;
// the answer times (median, worst) and the processor share (mean, peak).
std::string SummaryTable(const std::vector<SoakSample>& samples, const SoakRules& rules);

// The number after "batons: " in the `batons show` report of one file; -1
// when the report has an "error:" line or no count.
int BatonCountFromReport(const std::string& report);
