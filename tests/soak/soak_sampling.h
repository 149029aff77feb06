#pragma once
// The soak run's sampling: the Linux side of the program under Wine (memory,
// threads, open files, processor time), its Windows handles, and the main
// dialog's answer to a sent message, taken now or every few seconds from a
// thread of its own.
#include <windows.h>

#include <string>
#include <vector>

#include "harness/driver.h"
#include "tests/soak/soak_figures.h"

// Seconds since the first call.
double Seconds();
std::string Environment(const char* name, const std::string& otherwise);

// The Linux side of the program under Wine: its process found in /proc
// (through Wine's Z: drive) by name and by this session's Wine prefix.
class UnixProcess {
 public:
  bool Find(int timeoutMs);
  const std::string& Pid() const { return pid_; }
  // Resident memory, threads, processor time and open files into `sample`.
  void Sample(SoakSample* sample) const;

 private:
  std::string pid_;
};

// The program's heaps counted from inside: heap_census.dll (next to this
// program) hooked into the main dialog's thread. Safe from any thread.
class HeapCensus {
 public:
  HeapCensus();
  ~HeapCensus();
  HeapCensus(const HeapCensus&) = delete;
  HeapCensus& operator=(const HeapCensus&) = delete;
  bool Start(const e2e::App& app);
  // The heap figures into `sample`; left unread when the program does not
  // take the request within a few seconds.
  void Take(const e2e::App& app, SoakSample* sample);

 private:
  HANDLE mapping_ = nullptr;
  HHOOK hook_ = nullptr;
  LONG serial_ = 0;
  CRITICAL_SECTION lock_;
};

// Figures of the program now; the main dialog's answer to a sent message.
// `actions`: how many actions the run has done so far.
SoakSample TakeSample(const e2e::App& app, const UnixProcess& unix, HeapCensus& census,
                      double startSeconds, bool idle, int actions);

// Timed samples from a thread of their own, so that a hang shows even while
// an action waits. Each carries the action count last told by SetActions.
class Sampler {
 public:
  Sampler(const e2e::App& app, const UnixProcess& unix, HeapCensus& census, double startSeconds,
          double everySeconds);
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;
  void Stop();
  void SetActions(int actions) { InterlockedExchange(&actions_, actions); }
  void Add(const SoakSample& sample);
  std::vector<SoakSample> Samples();

 private:
  static DWORD WINAPI Run(void* self);
  const e2e::App& app_;
  const UnixProcess& unix_;
  HeapCensus& census_;
  double start_;
  double every_;
  HANDLE stop_;
  HANDLE thread_ = nullptr;
  volatile LONG actions_ = 0;
  CRITICAL_SECTION lock_;
  std::vector<SoakSample> samples_;
};
