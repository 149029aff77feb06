/*
 * Samples the program under test during a soak run. The Linux process behind it is found through
 * /proc on Wine's Z: drive and gives resident memory, threads, processor time and open files. The
 * Windows side gives the handle count and how long the main dialog takes to answer WM_NULL. A hook
 * in the dialog's thread reports heap figures through a named shared mapping. UnixProcess::Find
 * must succeed before Sample fills anything, and HeapCensus::Start must succeed before Take does.
 * TakeSample gathers all of these into one SoakSample, and Sampler repeats that on its own thread
 * until Stop.
 */
#include "tests/soak/soak_sampling.h"

#include <cstdlib>
#include <cstring>

#include "harness/heap_census.h"

// The first call stores the counter frequency and a start count in statics and returns about 0;
// the nonzero frequency marks them as set, and later calls return seconds since that start.
double Seconds() {
  static LARGE_INTEGER frequency, start;
  if (!frequency.QuadPart) {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
  }
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

std::string Environment(const char* name, const std::string& otherwise) {
  const char* value = getenv(name);
  // An unset variable and one set to the empty string both give `otherwise`.
  return value && *value ? value : otherwise;
}

namespace {

// The host's /proc is reached through Wine's Z: drive; `relative` uses backslashes, e.g.
// "1234\\status".
std::string ReadProc(const std::string& relative) {
  return e2e::ReadFileBytes("Z:\\proc\\" + relative);
}
// Parses the decimal number after the first occurrence of `name`; strtol skips the blanks after
// the colon, so "VmRSS:\t  5120 kB" gives 5120. A missing name gives -1, so callers can tell
// missing from zero.
long Field(const std::string& status, const char* name) {
  const size_t at = status.find(name);
  return at == std::string::npos ? -1 : strtol(status.c_str() + at + strlen(name), nullptr, 10);
}

}  // namespace

// Polls through e2e::WaitUntil for up to timeoutMs, looking for a numeric /proc entry whose comm
// names the program and whose environment holds this session's WINEPREFIX. Without WINEPREFIX in
// this process's own environment, it fails at once.
bool UnixProcess::Find(int timeoutMs) {
  const std::string prefix = Environment("WINEPREFIX", "");
  if (prefix.empty()) return false;
  // Matching the whole variable keeps copies of the program in other Wine prefixes from being
  // taken.
  const std::string wanted = "WINEPREFIX=" + prefix;
  return e2e::WaitUntil(
      [&] {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
        if (search == INVALID_HANDLE_VALUE) return false;
        do {
          const std::string name = found.cFileName;
          // Only all-digit names are process ids; entries such as "self" are skipped.
          if (name.find_first_not_of("0123456789") != std::string::npos) continue;
          if (ReadProc(name + "\\comm") != "voltamire.exe\n") continue;
          const std::string environment = std::string(1, '\0') + ReadProc(name + "\\environ");
          // environ holds NUL-separated entries. The NUL after `wanted` makes the match end at an
          // entry boundary, so a longer prefix path that begins with this one is not taken.
          if (environment.find(wanted + '\0') == std::string::npos) continue;
          pid_ = name;
        } while (pid_.empty() && FindNextFileA(search, &found));
        FindClose(search);
        return !pid_.empty();
      },
      timeoutMs);
}

// Does nothing until Find has set pid_. Any status field that is missing comes out as -1.
void UnixProcess::Sample(SoakSample* sample) const {
  if (pid_.empty()) return;
  const std::string status = ReadProc(pid_ + "\\status");
  sample->rssAnonKb = Field(status, "RssAnon:");
  sample->rssFileKb = Field(status, "RssFile:");
  sample->rssShmemKb = Field(status, "RssShmem:");
  const long resident = Field(status, "VmRSS:");
  // rssKb leaves out shared memory: VmRSS 50000 with RssShmem 8000 gives 42000. If either value is
  // -1, VmRSS is stored as it is.
  sample->rssKb = resident >= 0 && sample->rssShmemKb >= 0 ? resident - sample->rssShmemKb : resident;
  sample->threads = static_cast<int>(Field(status, "Threads:"));
  // utime and stime are the 12th and 13th fields after the command's ')'.
  const std::string stat = ReadProc(pid_ + "\\stat");
  // The last ')' is used because the command name inside the parentheses may itself hold spaces or
  // parentheses.
  const size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::vector<double> fields;
    const char* at = stat.c_str() + close + 1;
    char* end = nullptr;
    // Field 0 is the one-letter state, which strtod cannot read, so it is stepped over and a
    // placeholder 0 is pushed. Fields 11 and 12 are utime and stime in clock ticks.
    for (int i = 0; i < 13 && *at; ++i) {
      while (*at == ' ') ++at;
      if (i == 0) {  // the state letter
        ++at;
        fields.push_back(0);
        continue;
      }
      fields.push_back(strtod(at, &end));
      at = end;
    }
    // With 100 ticks a second, utime 250 and stime 50 give 3.0 s. A short stat line yields fewer
    // than 13 fields and leaves cpuSeconds as it was.
    if (fields.size() == 13) sample->cpuSeconds = (fields[11] + fields[12]) / 100.0;  // USER_HZ
  }
  int files = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(("Z:\\proc\\" + pid_ + "\\fd\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // "." and ".." are skipped, and each other fd entry counts as one open descriptor. openFiles
      // is set only when the folder can be listed.
      if (found.cFileName[0] != '.') ++files;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    sample->openFiles = files;
  }
}

// lock_ makes Take calls from different threads run one at a time, so each call waits for its own
// serial in the single mapping.
HeapCensus::HeapCensus() { InitializeCriticalSection(&lock_); }

HeapCensus::~HeapCensus() {
  if (hook_) UnhookWindowsHookEx(hook_);
  if (mapping_) CloseHandle(mapping_);
  DeleteCriticalSection(&lock_);
}

// The named mapping, sized for one Figures, is created before the hook so the hook's DLL can open
// it by name. The hook goes on the thread that owns the main dialog. On failure, mapping_ may stay
// set and is closed by the destructor.
bool HeapCensus::Start(const e2e::App& app) {
  mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                sizeof(heapcensus::Figures), heapcensus::kMappingName);
  if (!mapping_) return false;
  hook_ = e2e::HookFromBeside(heapcensus::kFileName, heapcensus::kHookProcedure,
                              GetWindowThreadProcessId(app.MainDialog(), nullptr));
  return hook_ != nullptr;
}

// Posts the registered request message with a new serial to the main dialog. It then waits up to
// 5000 ms for the hook to write that serial into the mapping before copying the three figures.
// Without a hook it does nothing, and on timeout the heap fields stay unset.
void HeapCensus::Take(const e2e::App& app, SoakSample* sample) {
  if (!hook_) return;
  EnterCriticalSection(&lock_);
  auto* figures = static_cast<heapcensus::Figures*>(
      MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, sizeof(heapcensus::Figures)));
  // A new serial on each call keeps a late answer to an earlier, timed-out request from being
  // taken for this one.
  const LONG serial = ++serial_;
  if (figures && PostMessageA(app.MainDialog(), RegisterWindowMessageA(heapcensus::kRequestMessage),
                              serial, 0) &&
      e2e::WaitUntil([&] { return figures->serial == serial; }, 5000)) {
    sample->crtHeapKb = figures->counts.crtBusyKb;
    sample->otherHeapsKb = figures->counts.otherBusyKb;
    sample->privateKb = figures->counts.privateKb;
  }
  if (figures) UnmapViewOfFile(figures);
  LeaveCriticalSection(&lock_);
}

// Fills, in order, the time since startSeconds, the Linux figures, the handle count, the dialog's
// answer time and the heap figures. Any figure whose source fails is left as SoakSample constructs
// it.
SoakSample TakeSample(const e2e::App& app, const UnixProcess& unix, HeapCensus& census,
                      double startSeconds, bool idle, int actions) {
  SoakSample sample;
  sample.seconds = Seconds() - startSeconds;
  sample.idle = idle;
  sample.actions = actions;
  unix.Sample(&sample);
  DWORD handles = 0;
  // Wine answers 0 for another process: left unread then.
  if (GetProcessHandleCount(app.Process(), &handles) && handles) sample.handles = static_cast<int>(handles);
  const double before = Seconds();
  DWORD_PTR result = 0;
  // WM_NULL does no work but must pass through the dialog thread's message handling, so the round
  // trip shows how busy or hung that thread is. After 10000 ms the call fails and answerMs is not
  // set.
  if (SendMessageTimeoutA(app.MainDialog(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
    sample.answerMs = (Seconds() - before) * 1000;
  }
  // Heap figures are taken after answerMs is measured, so their wait of up to 5 s does not enter
  // it.
  census.Take(app, &sample);
  return sample;
}

// The stop event is manual-reset and starts unset, so once set it stays set. The thread is created
// last, after the lock it uses has been initialized.
Sampler::Sampler(const e2e::App& app, const UnixProcess& unix, HeapCensus& census,
                 double startSeconds, double everySeconds)
    : app_(app), unix_(unix), census_(census), start_(startSeconds), every_(everySeconds),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  InitializeCriticalSection(&lock_);
  thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
}

// Stop runs first because the thread waits on stop_ and takes lock_, which are only released after
// it.
Sampler::~Sampler() {
  Stop();
  CloseHandle(stop_);
  DeleteCriticalSection(&lock_);
}

// A second call finds thread_ null and returns. The wait of up to 30 s lets a sample already in
// progress finish.
void Sampler::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, 30000);
  CloseHandle(thread_);
  thread_ = nullptr;
}

void Sampler::Add(const SoakSample& sample) {
  EnterCriticalSection(&lock_);
  samples_.push_back(sample);
  LeaveCriticalSection(&lock_);
}

// The copy is made under the lock, so the caller can read it while the thread keeps adding
// samples.
std::vector<SoakSample> Sampler::Samples() {
  EnterCriticalSection(&lock_);
  std::vector<SoakSample> copy = samples_;
  LeaveCriticalSection(&lock_);
  return copy;
}

DWORD WINAPI Sampler::Run(void* self) {
  auto* sampler = static_cast<Sampler*>(self);
  // Each wait that times out after every_ seconds takes one sample; every 5.0 gives 5000 ms waits.
  // Setting stop_ ends the loop at once between samples. actions_ is read at each sample, so the
  // sample carries the latest SetActions value.
  while (WaitForSingleObject(sampler->stop_, DWORD(sampler->every_ * 1000)) == WAIT_TIMEOUT) {
    sampler->Add(TakeSample(sampler->app_, sampler->unix_, sampler->census_, sampler->start_, false,
                            sampler->actions_));
  }
  return 0;
}
