// soak: drives the real voltamire.exe under Wine with random user actions for
// SOAK_MINUTES (1.5 by default) and samples the process every few seconds.
// The actions follow from a printed start value; SOAK_START=N replays them.
// Exit status 0 when the run passed, 1 otherwise. The actions are in
// soak_actions.*, the sampling in soak_sampling.*, the verdict in soak_figures.*.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "harness/driver.h"
#include "tests/soak/soak_actions.h"
#include "tests/soak/soak_figures.h"
#include "tests/soak/soak_sampling.h"

namespace {

// The exit code expected after Quitter. Any other code after Quitter is a fault, and the files are
// checked only when this exact code comes back.
const long kExitCode = 57005;

}  // namespace

int main() {
  // Line-buffers stdout so each progress line appears as soon as it is printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // Parsed with atof, so text that is not a number gives 0. Zero minutes means the random loop
  // never runs after the tour.
  const double minutes = atof(Environment("SOAK_MINUTES", "1.5").c_str());
  const double everySeconds = atof(Environment("SOAK_SAMPLE_SECONDS", "5").c_str());
  // The default mixes the tick count with the process id shifted 16 bits, so each run differs. The
  // value is printed so SOAK_START can replay it. Text strtoul cannot read gives 0.
  const uint32_t start = static_cast<uint32_t>(
      strtoul(Environment("SOAK_START", std::to_string(GetTickCount() ^ (GetCurrentProcessId() << 16))).c_str(),
              nullptr, 10));
  printf("soak: start value %u (SOAK_START=%u replays these actions), %.1f minutes, a sample every %.0f s\n",
         start, start, minutes, everySeconds);
  if (!Environment("SOAK_ACTIONS", "").empty()) {
    printf("soak: only these actions: %s\n", Environment("SOAK_ACTIONS", "").c_str());
  }
  // The batons tool is needed for the final file check, so the run stops before starting the
  // program if it is not set.
  if (Environment("VOLTAMIRE_BATONS", "").empty()) {
    printf("soak: VOLTAMIRE_BATONS (the batons tool) is not set\n");
    return 1;
  }

  ActionLog log;
  std::vector<std::string> faults;
  e2e::App app;
  // Taken before Start, so sample times and the elapsed minutes include the time the program took
  // to get ready.
  const double startSeconds = Seconds();
  if (!app.Start()) {
    printf("soak: FAILED: the program did not get ready (status \"%s\")\n", app.Status().c_str());
    return 1;
  }
  UnixProcess unix;
  if (unix.Find(10000)) {
    printf("soak: voltamire.exe is Linux process %s\n", unix.Pid().c_str());
  } else {
    // Recorded as a fault, so the run will fail, but the actions still go ahead.
    faults.push_back("voltamire.exe not found in /proc: no memory or thread figures");
  }

  HeapCensus census;
  // A missing heap hook is only printed and does not add a fault.
  if (!census.Start(app)) printf("soak: heap_census.dll not hooked in: no heap figures\n");
  Sampler sampler(app, unix, census, startSeconds, everySeconds);
  const double deadline = startSeconds + minutes * 60;
  SoakActions soak(app, start, log);
  soak.PrepareFolders();
  auto ended = [&] { return WaitForSingleObject(app.Process(), 0) == WAIT_OBJECT_0; };

  soak.Tour();
  // rules.firstAction records how many actions the tour took before the random actions begin.
  sampler.SetActions(soak.Done());
  SoakRules rules;
  rules.firstAction = soak.Done();
  double nextIdle = 0, nextReport = Seconds() + 60;
  while (Seconds() < deadline && !ended()) {
    soak.RandomAction();
    sampler.SetActions(soak.Done());
    // An idle sample is taken only when one is due and Tidy has closed every window. If Tidy
    // fails, the sample waits for a later pass through the loop.
    if (Seconds() >= nextIdle && soak.Tidy()) {
      sampler.Add(TakeSample(app, unix, census, startSeconds, true, soak.Done()));
      nextIdle = Seconds() + everySeconds;
    }
    const std::vector<SoakSample> samples = sampler.Samples();
    const size_t count = samples.size();
    // Two negative answer times in a row among the latest samples end the loop as a hang. A single
    // one is tolerated.
    if (count >= 2 && samples[count - 1].answerMs < 0 && samples[count - 2].answerMs < 0) {
      faults.push_back("the program stopped answering");
      break;
    }
    if (Seconds() >= nextReport && !samples.empty()) {
      const SoakSample& last = samples.back();
      printf("soak: %5.1f min, %d actions, %ld KB resident, %d threads, %d handles, answer %.0f ms\n",
             (Seconds() - startSeconds) / 60, soak.Done(), last.rssKb, last.threads,
             last.handles, last.answerMs);
      // Advances from the previous report time rather than from now, so reports stay about a
      // minute apart.
      nextReport += 60;
    }
  }

  long exitCode = -1;
  // A program that ended by itself is always a fault, whatever its code. WaitExit(0) only reads
  // that code.
  if (ended()) {
    exitCode = app.WaitExit(0);
    faults.push_back("the program ended by itself with code " + std::to_string(exitCode));
  } else if (faults.empty()) {
    if (!soak.Tidy()) faults.push_back("windows stayed open at the end");
    sampler.Add(TakeSample(app, unix, census, startSeconds, true, soak.Done()));
    log.Add("Quitter");
    app.Click(IDC_QUIT);
    exitCode = app.WaitExit(30000);
    if (exitCode != kExitCode) {
      faults.push_back("exit code " + std::to_string(exitCode) + " after Quitter, not 57005");
    }
  }
  sampler.Stop();

  const std::vector<SoakSample> samples = sampler.Samples();
  const SoakVerdict verdict = JudgeSamples(samples, rules);
  faults.insert(faults.end(), verdict.faults.begin(), verdict.faults.end());
  // If the CSV cannot be opened it is skipped and no fault is added.
  if (FILE* csv = fopen((e2e::ArtifactsDirectory() + "\\soak-samples.csv").c_str(), "w")) {
    fprintf(csv,
            "seconds,idle,actions,rss_kb,threads,open_files,handles,cpu_seconds,answer_ms,"
            "crt_heap_kb,other_heaps_kb,private_kb,rss_anon_kb,rss_file_kb,rss_shmem_kb\n");
    for (const SoakSample& s : samples) {
      fprintf(csv, "%.1f,%d,%d,%ld,%d,%d,%d,%.2f,%.1f,%ld,%ld,%ld,%ld,%ld,%ld\n", s.seconds,
              s.idle ? 1 : 0, s.actions, s.rssKb, s.threads, s.openFiles, s.handles, s.cpuSeconds,
              s.answerMs, s.crtHeapKb, s.otherHeapsKb, s.privateKb, s.rssAnonKb, s.rssFileKb,
              s.rssShmemKb);
    }
    fclose(csv);
  }
  int batonFiles = 0;
  // Files are checked only after the expected exit code. Otherwise batonFiles stays 0 in the
  // summary.
  if (exitCode == kExitCode) {
    const std::vector<std::string> fileFaults = soak.CheckFiles(&batonFiles);
    faults.insert(faults.end(), fileFaults.begin(), fileFaults.end());
  }

  printf("soak: %d actions in %.1f minutes (warm-up: %s), %zu samples\n", soak.Done(),
         (Seconds() - startSeconds) / 60, WarmUpText(samples, rules).c_str(), samples.size());
  for (const auto& count : soak.Counts()) printf("  %-24s %d\n", count.first.c_str(), count.second);
  printf("%s", SummaryTable(samples, rules).c_str());
  printf("  batons won and saved     %d; baton files checked with the batons tool: %d\n",
         soak.BatonsWon(), batonFiles);
  printf("  exit code                %ld\n", exitCode);
  // Where a slow answer came from: the action under way (soak-actions.log).
  for (const SoakSample& sample : samples) {
    if (sample.answerMs >= 1000) {
      printf("  answer of %.0f ms at %.1f s, during or after action %d\n", sample.answerMs,
             sample.seconds, sample.actions);
    }
  }
  for (const auto& box : soak.UnknownBoxes()) {
    printf("  box not known (%d times): %s\n", box.second, box.first.c_str());
  }
  // The folders are removed before the verdict, whether the run passed or failed.
  soak.RemoveFolders();
  if (!faults.empty()) {
    // On failure, the recent log lines come first, then each fault, and last the start value that
    // replays the run.
    log.PrintRecent();
    for (const std::string& fault : faults) printf("soak: fault: %s\n", fault.c_str());
    printf("soak: FAILED (start value %u)\n", start);
    return 1;
  }
  printf("soak: passed\n");
  return 0;
}
