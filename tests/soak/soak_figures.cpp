/*
 * Turns the samples of a soak run into a verdict and a summary table. SettledAtAction finds where
 * warm-up ends from windows of three idle resident-memory samples. JudgeSamples and SummaryTable
 * both call it, keep only the idle samples from that action count on (Judged), and compare the
 * medians of the first and the last up to three known values of each figure (StartAndEnd). The
 * hang check and the answer times look at every sample, warm-up included. BatonCountFromReport
 * reads a bâton count from a text report and shares nothing with the rest.
 */
#include "tests/soak/soak_figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The lower middle value of an even count: a single high sample at either
// end is not taken for growth.
template <typename T>
T Median(std::vector<T> values) {
  // Sorting the by-value copy leaves the caller's order alone; callers pass at least one value,
  // since the index is computed from size() - 1.
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

template <typename T>
bool Known(T value) {
  // Every figure in SoakSample starts at -1 for unread, so any negative value counts as missing.
  return value >= 0;
}

// Median of `field` over the first and over the last up to three samples
// that know it; false when fewer than two samples know it.
template <typename T>
bool StartAndEnd(const std::vector<SoakSample>& samples, T SoakSample::*field, T* start, T* end) {
  std::vector<T> known;
  for (const SoakSample& sample : samples) {
    if (Known(sample.*field)) known.push_back(sample.*field);
  }
  if (known.size() < 2) return false;
  // Each end takes at most half of the known values, so the two ends never overlap: 2 known values
  // give 1 each (first against last), 5 give 2, and 8 or more give 3. With two at an end, Median
  // takes the lower one, so a single high last value does not raise the end.
  const size_t take = std::min<size_t>(3, known.size() / 2);
  *start = Median(std::vector<T>(known.begin(), known.begin() + take));
  *end = Median(std::vector<T>(known.end() - take, known.end()));
  return true;
}

// The samples from the settled one on (none when the program never settled).
std::vector<SoakSample> Judged(const std::vector<SoakSample>& samples, int settledAt, bool idleOnly) {
  std::vector<SoakSample> judged;
  // With no settled point nothing is judged; callers then find the empty result and either report
  // their own fault or skip the figure.
  if (settledAt < 0) return judged;
  for (const SoakSample& sample : samples) {
    // With idleOnly false the timed samples stay in, which the processor share needs. firstAction
    // is not checked here because settledAt already comes from a sample at or after it.
    if (sample.actions >= settledAt && (!idleOnly || sample.idle)) judged.push_back(sample);
  }
  return judged;
}

// Idle samples that know the resident memory, from rules.firstAction on.
std::vector<SoakSample> IdleMemory(const std::vector<SoakSample>& samples, const SoakRules& rules) {
  std::vector<SoakSample> idle;
  for (const SoakSample& sample : samples) {
    // Samples whose rssKb is unread are dropped here, so every window of three in SettledAtAction
    // holds three read values.
    if (sample.idle && Known(sample.rssKb) && sample.actions >= rules.firstAction) idle.push_back(sample);
  }
  return idle;
}

// Median resident memory of the idle samples i, i + 1 and i + 2.
long MemoryAround(const std::vector<SoakSample>& idle, size_t i) {
  // The caller keeps i + 2 inside the vector; the median of three ignores one outlier in the
  // window.
  return Median(std::vector<long>{idle[i].rssKb, idle[i + 1].rssKb, idle[i + 2].rssKb});
}

}  // namespace

int SettledAtAction(const std::vector<SoakSample>& samples, const SoakRules& rules) {
  const std::vector<SoakSample> idle = IdleMemory(samples, rules);
  // Only where three samples in a row exist: a median of fewer hides a rise.
  const size_t medians = idle.size() >= 3 ? idle.size() - 2 : 0;
  for (size_t i = 0; i < medians; ++i) {
    // Window i is a settled start if no later window, whose first sample lies within settleActions
    // of it, has a median settleKb or more above its own. With settleActions 30 and settleKb 256
    // on 100000, 100400, 100800, 101200, 101300 and then flat: windows 0 and 1 each see a 400 KB
    // rise. Window 2, with median 101200 at 20 actions, sees only 100 KB, so 20 is returned.
    const int until = idle[i].actions + rules.settleActions;
    // Once the last window starts before until, no window can cover the whole span, and since i
    // only moves later, no later i can either, so the search ends with -1.
    if (idle[medians - 1].actions < until) break;  // too near the end to tell
    const long level = MemoryAround(idle, i);
    bool rose = false;
    // j stops at the first rise, at the last window, or once past until. With settleActions 0,
    // only windows at the same action count are compared, so the first window usually settles at
    // once.
    for (size_t j = i + 1; j < medians && idle[j].actions <= until && !rose; ++j) {
      rose = MemoryAround(idle, j) - level >= rules.settleKb;
    }
    if (!rose) return idle[i].actions;
  }
  return -1;
}

std::string WarmUpText(const std::vector<SoakSample>& samples, const SoakRules& rules) {
  const int settledAt = SettledAtAction(samples, rules);
  if (settledAt < 0) return "never settled";
  // The time comes from the first idle sample in the list with the settled action count; without
  // one, the text carries no seconds.
  for (const SoakSample& sample : samples) {
    if (sample.idle && sample.actions == settledAt) {
      char text[80];
      snprintf(text, sizeof text, "settled after %d actions (%.0f s)", settledAt, sample.seconds);
      return text;
    }
  }
  return "settled after " + std::to_string(settledAt) + " actions";
}

SoakVerdict JudgeSamples(const std::vector<SoakSample>& samples, const SoakRules& rules) {
  SoakVerdict verdict;
  const int settledAt = SettledAtAction(samples, rules);
  const std::vector<SoakSample> idle = Judged(samples, settledAt, true);
  long rssStart = 0, rssEnd = 0;
  // A run that never settled gets one memory fault: too few read idle samples since firstAction,
  // or else the never-settled message, which shows the first and last of those values.
  if (settledAt < 0) {
    const std::vector<SoakSample> all = IdleMemory(samples, rules);
    verdict.faults.push_back(
        all.size() < 2 ? std::string("fewer than two idle samples of the memory")
                       : "resident memory never settled: it rose by " + std::to_string(rules.settleKb) +
                             " KB or more within every " + std::to_string(rules.settleActions) +
                             " actions (" + std::to_string(all.front().rssKb) + " -> " +
                             std::to_string(all.back().rssKb) + " KB)");
  } else if (!StartAndEnd(idle, &SoakSample::rssKb, &rssStart, &rssEnd)) {
    verdict.faults.push_back("fewer than two idle samples of the memory after warm-up");
  } else {
    verdict.rssGrowthKb = rssEnd - rssStart;
    // The limit is inclusive: with the default 1024, a growth of 1024 KB fails and 1023 KB passes.
    if (verdict.rssGrowthKb >= rules.rssGrowthLimitKb) {
      verdict.faults.push_back("resident memory grew by " + std::to_string(verdict.rssGrowthKb) +
                               " KB after warm-up (" + std::to_string(rssStart) + " -> " +
                               std::to_string(rssEnd) + " KB)");
    }
  }
  long shmemStart = 0, shmemEnd = 0;
  // Shared memory is judged only when read; unlike resident memory and threads, a missing figure
  // here adds no fault.
  if (settledAt >= 0 && StartAndEnd(idle, &SoakSample::rssShmemKb, &shmemStart, &shmemEnd)) {
    verdict.shmemGrowthKb = shmemEnd - shmemStart;
    if (verdict.shmemGrowthKb >= rules.rssGrowthLimitKb) {
      verdict.faults.push_back("shared memory grew by " + std::to_string(verdict.shmemGrowthKb) +
                               " KB after warm-up (" + std::to_string(shmemStart) + " -> " +
                               std::to_string(shmemEnd) + " KB)");
    }
  }
  int start = 0, end = 0;
  if (settledAt < 0) {
    // no settled part to judge the counts on
  } else if (!StartAndEnd(idle, &SoakSample::threads, &start, &end)) {
    verdict.faults.push_back("fewer than two idle samples of the thread count after warm-up");
  } else {
    // Any extra thread at the end fails; a drop, which gives negative growth, passes.
    verdict.threadGrowth = end - start;
    if (verdict.threadGrowth > 0) {
      verdict.faults.push_back("thread count grew from " + std::to_string(start) + " to " +
                               std::to_string(end) + " after warm-up");
    }
  }
  // Open files are skipped when unread, like shared memory; when settledAt is -1, idle is empty
  // and this is false as well.
  if (StartAndEnd(idle, &SoakSample::openFiles, &start, &end)) {
    verdict.openFileGrowth = end - start;
    if (verdict.openFileGrowth > 0) {
      verdict.faults.push_back("open files grew from " + std::to_string(start) + " to " +
                               std::to_string(end) + " after warm-up");
    }
  }
  // The handle growth is recorded for the report but never adds a fault.
  if (StartAndEnd(idle, &SoakSample::handles, &start, &end)) verdict.handleGrowth = end - start;

  // Every sample counts for a hang, warm-up included.
  int inARow = 0;
  double since = 0;
  for (const SoakSample& sample : samples) {
    if (sample.answerMs >= 0) {
      inARow = 0;
      continue;
    }
    // since keeps the time of the first unanswered sample of the streak, which the fault text
    // reports.
    if (inARow++ == 0) since = sample.seconds;
    // Comparing with == rather than >= adds one fault per streak however long it runs; a later
    // streak after an answer adds another.
    if (inARow == rules.unansweredInARow) {
      char text[120];
      snprintf(text, sizeof text, "the main dialog stopped answering at %.0f s", since);
      verdict.faults.push_back(text);
    }
  }
  return verdict;
}

namespace {

template <typename T>
void FigureRow(std::ostringstream& out, const char* name, const std::vector<SoakSample>& idle,
               T SoakSample::*field) {
  std::vector<T> known;
  for (const SoakSample& sample : idle) {
    if (Known(sample.*field)) known.push_back(sample.*field);
  }
  char row[160];
  if (known.empty()) {
    snprintf(row, sizeof row, "  %-22s %12s\n", name, "unread");
  } else {
    // Start and end default to the only values at hand: with a single known value StartAndEnd
    // returns false, and both columns show that value with a change of 0.
    T start = known.front(), end = known.back();
    StartAndEnd(idle, field, &start, &end);
    snprintf(row, sizeof row, "  %-22s %12ld %12ld %+10ld %10ld %10ld\n", name, long(start),
             long(end), long(end) - long(start),
             long(*std::min_element(known.begin(), known.end())),
             long(*std::max_element(known.begin(), known.end())));
  }
  out << row;
}

}  // namespace

std::string SummaryTable(const std::vector<SoakSample>& samples, const SoakRules& rules) {
  const int settledAt = SettledAtAction(samples, rules);
  // The settled point and the idle set are the same as in JudgeSamples, so the change column
  // matches the verdict's growth figures.
  const std::vector<SoakSample> idle = Judged(samples, settledAt, true);
  std::ostringstream out;
  char line[200];
  snprintf(line, sizeof line, "  %-22s %12s %12s %10s %10s %10s\n", "figure (idle samples)",
           "after warm-up", "at the end", "change", "least", "most");
  out << line;
  FigureRow(out, "resident memory (KB)", idle, &SoakSample::rssKb);
  FigureRow(out, "  anonymous (KB)", idle, &SoakSample::rssAnonKb);
  FigureRow(out, "  mapped files (KB)", idle, &SoakSample::rssFileKb);
  FigureRow(out, "shared memory (KB)", idle, &SoakSample::rssShmemKb);
  FigureRow(out, "threads", idle, &SoakSample::threads);
  FigureRow(out, "open files", idle, &SoakSample::openFiles);
  FigureRow(out, "handles", idle, &SoakSample::handles);
  FigureRow(out, "  C runtime heap (KB)", idle, &SoakSample::crtHeapKb);
  FigureRow(out, "  other heaps (KB)", idle, &SoakSample::otherHeapsKb);
  FigureRow(out, "  private memory (KB)", idle, &SoakSample::privateKb);

  // The main dialog's answer over every sample, and over the idle ones alone.
  for (const bool idleOnly : {false, true}) {
    std::vector<double> answers;
    int unanswered = 0;
    for (const SoakSample& sample : samples) {
      if (idleOnly && !sample.idle) continue;
      // Answer times are not split at warm-up. In the idle-only pass the unanswered count covers
      // idle samples alone, and a pass with no answers prints no row.
      if (sample.answerMs >= 0) answers.push_back(sample.answerMs);
      else ++unanswered;
    }
    if (answers.empty()) continue;
    snprintf(line, sizeof line, "  %-22s median %.1f ms, worst %.1f ms over %zu samples, %d unanswered\n",
             idleOnly ? "  idle samples" : "main dialog answer", Median(answers),
             *std::max_element(answers.begin(), answers.end()), answers.size(), unanswered);
    out << line;
  }

  // Processor share between consecutive timed samples after warm-up.
  const std::vector<SoakSample> timed = Judged(samples, settledAt, false);
  double firstSeconds = -1, firstCpu = -1, lastSeconds = -1, lastCpu = -1, peak = 0;
  for (const SoakSample& sample : timed) {
    if (sample.idle || sample.cpuSeconds < 0) continue;
    // Samples with the same or an earlier timestamp are not used for the peak, which avoids a
    // division by zero.
    if (lastSeconds >= 0 && sample.seconds > lastSeconds) {
      peak = std::max(peak, (sample.cpuSeconds - lastCpu) / (sample.seconds - lastSeconds));
    }
    if (firstSeconds < 0) {
      firstSeconds = sample.seconds;
      firstCpu = sample.cpuSeconds;
    }
    lastSeconds = sample.seconds;
    lastCpu = sample.cpuSeconds;
  }
  // A row needs at least two timed samples taken at different times.
  if (lastSeconds > firstSeconds && firstSeconds >= 0) {
    snprintf(line, sizeof line, "  %-22s mean %.0f %%, peak %.0f %% of one core\n", "processor",
             100 * (lastCpu - firstCpu) / (lastSeconds - firstSeconds), 100 * peak);
    out << line;
  }
  return out.str();
}

int BatonCountFromReport(const std::string& report) {
  std::istringstream lines(report);
  std::string line;
  int count = -1;
  while (std::getline(lines, line)) {
    // Lines may end in CRLF; the CR is dropped so that the end-of-line check below can hold.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // An error line anywhere gives -1 at once, even after a count has been read.
    if (line.compare(0, 6, "error:") == 0) return -1;
    // Only a line that begins with the prefix counts, so "owner: batons: 7" is ignored; when
    // several lines match, the last valid one wins.
    if (line.compare(0, 8, "batons: ") == 0) {
      char* end = nullptr;
      const long value = strtol(line.c_str() + 8, &end, 10);
      // The number must run to the end of the line and must not be negative: "2x" leaves the count
      // at -1.
      if (end != line.c_str() + 8 && *end == '\0' && value >= 0) count = static_cast<int>(value);
    }
  }
  return count;
}
