// soak: drives the real voltamire.exe under Wine with random user actions for
// SOAK_MINUTES (1.5 by default) and samples the process every few seconds.
// The actions follow from a printed start value; SOAK_START=N replays them.
// Exit status 0 when the run passed, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "riddle/award.h"
#include "harness/driver.h"
#include "tests/soak/soak_figures.h"
#include "tests/unit/riddle/baton_bytes.h"

namespace {

using e2e::App;

const char kMainCaption[] = "Voltamire";
const char kVoteCaption[] = "Votez BDE KZ313 !!!";
const char kRiddleCaption[] = "Enigme ={)";
const long kExitCode = 57005;

// Captions of the boxes the program is known to show; any other box is
// answered too, and its caption and text are logged.
const char* const kKnownBoxes[] = {
    "Echec !", "Attention !", "Non Merci !", "Petit malin...", riddletext::kTooShortCaption,
    riddletext::kWrongCaption, riddletext::kWonCaption,
};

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
  return value && *value ? value : otherwise;
}

// One line per action in <artifacts>\soak-actions.log; the last ones are
// printed when the run fails.
class ActionLog {
 public:
  ActionLog() : file_(fopen((e2e::ArtifactsDirectory() + "\\soak-actions.log").c_str(), "w")) {}
  ~ActionLog() {
    if (file_) fclose(file_);
  }
  void Add(const std::string& line) {
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%8.1f ", Seconds());
    if (file_) {
      fprintf(file_, "%s%s\n", stamp, line.c_str());
      fflush(file_);
    }
    recent_.push_back(stamp + line);
    if (recent_.size() > 25) recent_.pop_front();
  }
  void PrintRecent() const {
    printf("soak: the last actions:\n");
    for (const std::string& line : recent_) printf("  %s\n", line.c_str());
  }

 private:
  FILE* file_;
  std::deque<std::string> recent_;
};

// A text for the log: control bytes escaped, a long text shown by its two
// ends and its length.
std::string Shown(const std::string& text) {
  auto escaped = [](const std::string& part) {
    std::string shown;
    for (unsigned char c : part) {
      char code[8];
      snprintf(code, sizeof code, "\\x%02X", c);
      shown += c < 32 || c == 127 ? std::string(code) : std::string(1, char(c));
    }
    return shown;
  };
  if (text.size() <= 60) return "\"" + escaped(text) + "\"";
  return "\"" + escaped(text.substr(0, 30)) + "..." + escaped(text.substr(text.size() - 24)) +
         "\" (" + std::to_string(text.size()) + " characters)";
}

// The Linux side of the program under Wine: its process found in /proc
// (through Wine's Z: drive) by name and by this session's Wine prefix.
class UnixProcess {
 public:
  bool Find(int timeoutMs) {
    const std::string prefix = Environment("WINEPREFIX", "");
    if (prefix.empty()) return false;
    const std::string wanted = "WINEPREFIX=" + prefix;
    return e2e::WaitUntil(
        [&] {
          WIN32_FIND_DATAA found;
          HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
          if (search == INVALID_HANDLE_VALUE) return false;
          do {
            const std::string name = found.cFileName;
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            if (Read(name + "\\comm") != "voltamire.exe\n") continue;
            const std::string environment = "\0" + Read(name + "\\environ");
            if (environment.find(wanted + '\0') == std::string::npos) continue;
            pid_ = name;
          } while (pid_.empty() && FindNextFileA(search, &found));
          FindClose(search);
          return !pid_.empty();
        },
        timeoutMs);
  }
  const std::string& Pid() const { return pid_; }

  void Sample(SoakSample* sample) const {
    if (pid_.empty()) return;
    const std::string status = Read(pid_ + "\\status");
    sample->rssKb = Field(status, "VmRSS:");
    sample->threads = static_cast<int>(Field(status, "Threads:"));
    // utime and stime are the 12th and 13th fields after the command's ')'.
    const std::string stat = Read(pid_ + "\\stat");
    const size_t close = stat.rfind(')');
    if (close != std::string::npos) {
      std::vector<double> fields;
      const char* at = stat.c_str() + close + 1;
      char* end = nullptr;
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
      if (fields.size() == 13) sample->cpuSeconds = (fields[11] + fields[12]) / 100.0;  // USER_HZ
    }
    int files = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(("Z:\\proc\\" + pid_ + "\\fd\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if (found.cFileName[0] != '.') ++files;
      } while (FindNextFileA(search, &found));
      FindClose(search);
      sample->openFiles = files;
    }
  }

 private:
  static std::string Read(const std::string& relative) {
    return e2e::ReadFileBytes("Z:\\proc\\" + relative);
  }
  static long Field(const std::string& status, const char* name) {
    const size_t at = status.find(name);
    return at == std::string::npos ? -1 : strtol(status.c_str() + at + strlen(name), nullptr, 10);
  }
  std::string pid_;
};

BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  if (e2e::ClassName(child) != "Edit") return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// Figures of the program now; the main dialog's answer to a sent message.
SoakSample TakeSample(const App& app, const UnixProcess& unix, double startSeconds, bool idle) {
  SoakSample sample;
  sample.seconds = Seconds() - startSeconds;
  sample.idle = idle;
  unix.Sample(&sample);
  DWORD handles = 0;
  // Wine answers 0 for another process: left unread then.
  if (GetProcessHandleCount(app.Process(), &handles) && handles) sample.handles = static_cast<int>(handles);
  const double before = Seconds();
  DWORD_PTR result = 0;
  if (SendMessageTimeoutA(app.MainDialog(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
    sample.answerMs = (Seconds() - before) * 1000;
  }
  return sample;
}

// Timed samples from a thread of their own, so that a hang shows even while
// an action waits.
class Sampler {
 public:
  Sampler(const App& app, const UnixProcess& unix, double startSeconds, double everySeconds)
      : app_(app), unix_(unix), start_(startSeconds), every_(everySeconds),
        stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    InitializeCriticalSection(&lock_);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~Sampler() {
    Stop();
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
  }
  void Stop() {
    if (!thread_) return;
    SetEvent(stop_);
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  void Add(const SoakSample& sample) {
    EnterCriticalSection(&lock_);
    samples_.push_back(sample);
    LeaveCriticalSection(&lock_);
  }
  std::vector<SoakSample> Samples() {
    EnterCriticalSection(&lock_);
    std::vector<SoakSample> copy = samples_;
    LeaveCriticalSection(&lock_);
    return copy;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* sampler = static_cast<Sampler*>(self);
    while (WaitForSingleObject(sampler->stop_, DWORD(sampler->every_ * 1000)) == WAIT_TIMEOUT) {
      sampler->Add(TakeSample(sampler->app_, sampler->unix_, sampler->start_, false));
    }
    return 0;
  }
  const App& app_;
  const UnixProcess& unix_;
  double start_;
  double every_;
  HANDLE stop_;
  HANDLE thread_ = nullptr;
  CRITICAL_SECTION lock_;
  std::vector<SoakSample> samples_;
};

// What a bâton file the run wrote or prepared must hold at the end.
struct Expected {
  std::string path;
  bool batonFile = true;   // readable bâton file: `count` bâtons, and the riddle's own?
  int count = 0;
  bool hasRiddle = false;
  std::string bytes;       // anything else: these bytes, unchanged
};

class Soak {
 public:
  Soak(App& app, uint32_t start, ActionLog& log) : app_(app), random_(start), log_(log) {}

  // Files of several kinds in a plain folder and in one with accents and blanks.
  void PrepareFolders() {
    subfolder_ = root_.Path("Dossier \xE9t\xE9 & co (2)");
    CreateDirectoryA(subfolder_.c_str(), nullptr);
    using batontest::Payload;
    const SYSTEMTIME noon = batontest::MakeTime(2012, 5, 14, 12, 0, 0);
    Prepare(root_.Path("ancien.bat"),
            batontest::Scrambled(Payload().U16(2012).Text("ancien").Record("Sphinx", "x", noon)
                                     .Record("Autre", "y", noon).U8(0)),
            true, 2);
    Prepare(subfolder_ + "\\vide.bat", batontest::Scrambled(Payload().U16(2012).Text("vide").U8(0)),
            true, 0);
    Prepare(root_.Path("notes.txt"), "quelques notes\r\n", false, 0);
    Prepare(root_.Path("autre cl\xE9.bat"),
            batontest::Scrambled(Payload().U16(2012).Text("x").U8(0), "Other!!"), false, 0);
    Prepare(subfolder_ + "\\2013.bat", batontest::Scrambled(Payload().U16(2013).Text("x").U8(0)),
            false, 0);
  }

  // Every kind of action once, in order: what the program sets up on first
  // use is then in place before the figures are judged.
  void Tour() {
    for (size_t kind = 0; kind < Actions().size(); ++kind) Act(kind);
  }
  void RandomAction() {
    std::vector<int> weights;
    for (const auto& action : Actions()) weights.push_back(action.weight);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    Act(pick(random_));
  }

  // Answers every box and closes every side dialog; false if windows stayed.
  bool Tidy(int timeoutMs = 20000) {
    const double until = Seconds() + timeoutMs / 1000.0;
    for (;;) {
      std::vector<HWND> boxes, saves, riddles, votes, others;
      for (HWND window : e2e::TopLevelWindows(app_.ProcessId())) {
        if (window == app_.MainDialog() || !IsWindowVisible(window)) continue;
        const std::string caption = e2e::WindowText(window);
        if (IsMessageBox(window)) boxes.push_back(window);
        else if (caption == riddletext::kSaveTitle) saves.push_back(window);
        else if (caption == kRiddleCaption) riddles.push_back(window);
        else if (caption == kVoteCaption) votes.push_back(window);
        else if (e2e::ClassName(window) == "#32770") others.push_back(window);
      }
      if (boxes.empty() && saves.empty() && riddles.empty() && votes.empty() && others.empty()) {
        return true;
      }
      if (Seconds() > until) {
        log_.Add("windows left open");
        return false;
      }
      if (!boxes.empty()) {
        for (HWND box : boxes) AnswerAnyBox(box);
      } else if (!saves.empty()) {
        for (HWND save : saves) PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      } else if (!riddles.empty()) {
        for (HWND riddle : riddles) PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (!votes.empty()) {
        for (HWND vote : votes) app_.Click(IDC_VOTE_OK, vote);
      } else {
        for (HWND other : others) {
          log_.Add("unknown window closed: " + Shown(e2e::WindowText(other)));
          unknownBoxes_["window " + e2e::WindowText(other)]++;
          PostMessageA(other, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
      }
      Sleep(150);
    }
  }

  // After the program ended: every file prepared or written holds what it must.
  std::vector<std::string> CheckFiles(int* batonFilesChecked) {
    std::vector<std::string> faults;
    for (const auto& entry : expected_) {
      const std::string& path = entry.first;
      const Expected& expected = entry.second;
      if (!expected.batonFile) {
        if (e2e::ReadFileBytes(path) != expected.bytes) faults.push_back(path + " was changed");
        continue;
      }
      std::string report;
      const int count = RunBatons(path, &report);
      ++*batonFilesChecked;
      if (count != expected.count) {
        faults.push_back("batons show " + path + ": " + std::to_string(count) + " batons, " +
                         std::to_string(expected.count) + " expected");
      }
    }
    // Nothing else in the folders: no temporary or half-written file left.
    for (const std::string& folder : {root_.Path(""), subfolder_ + "\\"}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        const std::string path = folder + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!expected_.count(Key(path))) faults.push_back("unexpected file left: " + path);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    return faults;
  }

  void RemoveFolders() {
    for (const std::string& folder : {subfolder_, root_.Path("")}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((folder + (folder.back() == '\\' ? "*" : "\\*")).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = folder + (folder.back() == '\\' ? "" : "\\") + found.cFileName;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(subfolder_.c_str());
  }

  const std::map<std::string, int>& Counts() const { return counts_; }
  const std::map<std::string, int>& UnknownBoxes() const { return unknownBoxes_; }
  int Actions_() const { return actions_; }
  int BatonsWon() const { return batonsWon_; }

 private:
  struct Action {
    const char* name;
    int weight;
    void (Soak::*run)();
  };
  static const std::vector<Action>& Actions() {
    static const std::vector<Action> actions = {
        {"calculator fields", 4, &Soak::CalculatorFields},
        {"calculation", 2, &Soak::Calculation},
        {"schematic", 1, &Soak::Schematic},
        {"vote", 2, &Soak::Vote},
        {"refused close", 1, &Soak::RefusedClose},
        {"keys", 1, &Soak::Keys},
        {"riddle, wrong answers", 2, &Soak::WrongAnswers},
        {"riddle, right answer", 3, &Soak::RightAnswer},
    };
    return actions;
  }
  void Act(size_t kind) {
    const Action& action = Actions()[kind];
    ++actions_;
    counts_[action.name]++;
    log_.Add(std::string("action ") + std::to_string(actions_) + ": " + action.name);
    (this->*action.run)();
    Tidy();
  }

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T, size_t N>
  const T& OneOf(const T (&items)[N]) {
    return items[Uniform(0, int(N) - 1)];
  }

  // A dialog that has ended stays hidden until its modal loop unwinds, which a
  // dialog opened on top of it delays: only a visible one is the new one.
  HWND WaitForVisibleDialog(const char* caption) {
    HWND found = nullptr;
    e2e::WaitUntil(
        [&] {
          for (HWND window : e2e::TopLevelWindows(app_.ProcessId(), "#32770", caption)) {
            if (IsWindowVisible(window)) found = window;
          }
          return found != nullptr;
        },
        10000);
    return found;
  }

  static bool IsMessageBox(HWND window) {
    HWND text = GetDlgItem(window, 0xFFFF);
    return text && e2e::ClassName(text) == "Static";
  }
  void AnswerAnyBox(HWND box) {
    const std::string caption = e2e::WindowText(box);
    bool known = false;
    for (const char* knownCaption : kKnownBoxes) known = known || caption == knownCaption;
    if (!known) {
      const std::string text = e2e::WindowText(GetDlgItem(box, 0xFFFF));
      log_.Add("box not known: " + Shown(caption) + " " + Shown(text));
      unknownBoxes_[caption + ": " + text.substr(0, 80)]++;
    }
    ++boxesAnswered_;
    // Its first button: OK for the program's boxes, whatever a box of Wine's offers.
    int button = IDOK;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (e2e::ClassName(child) == "Button" && IsWindowVisible(child)) {
        button = GetDlgCtrlID(child);
        break;
      }
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    e2e::WaitUntil([&] { return !IsWindow(box); }, 3000);
  }
  // Waits for a box with this caption and answers it; false if none came.
  bool Expect(const char* caption, int timeoutMs = 10000) {
    if (app_.AnswerBox(caption, static_cast<std::string*>(nullptr), timeoutMs)) {
      ++boxesAnswered_;
      return true;
    }
    log_.Add(std::string("no box ") + Shown(caption));
    return false;
  }

  // Texts no user should type, and some a user would.
  std::string Hostile() {
    static const char* const fixed[] = {
        "", " ", "0", "-0", "1e309", "-1e-400", "nan", "inf", "4294967296", "2147483647",
        "99999999999999999999999999999", "4k7", "2k2", "1,5", "12 V", "0.1", "0,0051", "..",
        "-", "k", "1M", "1m", "%s%s%s%n%n", "%x%x%x%x", "\xE9\xE0\xE7\x80", "\t\r\n",
        "\x01\x02\x7F", "0x75\xFF", "'; DROP TABLE batons; --", "\\\\?\\C:\\", "12\x00" "34",
    };
    switch (Uniform(0, 5)) {
      case 0:
      case 1:
        return OneOf(fixed);
      case 2:  // very long digits
        return std::string(LongLength(), char('0' + Uniform(0, 9)));
      case 3: {  // very long bytes of every value but zero
        std::string text(LongLength(), ' ');
        for (char& c : text) c = char(Uniform(1, 255));
        return text;
      }
      case 4: {  // a long number with a suffix and separators
        std::string text = std::to_string(Uniform(0, 999999));
        for (int i = Uniform(0, 30); i > 0; --i) text += OneOf({",", ".", "k", "M", " ", "-", "e"});
        return text;
      }
      default: {  // a short typed word of printable characters
        std::string text(Uniform(1, 30), ' ');
        for (char& c : text) c = char(Uniform(32, 126));
        return text;
      }
    }
  }

  // Mostly up to 16 K characters; now and then 64 K, which Wine's edit
  // control takes seconds to lay out.
  int LongLength() { return Chance(5) ? 65536 : Uniform(100, 16384); }

  // Typing: characters posted one by one to the field, as the keyboard would
  // deliver them; waits until the field has taken them or stopped growing.
  void Type(HWND field, const std::string& text) {
    for (unsigned char c : text) PostMessageA(field, WM_CHAR, c, 1);
    LRESULT last = -1;
    DWORD_PTR length = 0;
    e2e::WaitUntil(
        [&] {
          SendMessageTimeoutA(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &length);
          if (LRESULT(length) >= LRESULT(text.size())) return true;
          const bool settled = LRESULT(length) == last;
          last = LRESULT(length);
          Sleep(200);
          return settled;
        },
        10000);
  }
  void Fill(HWND field, const std::string& text) {
    if (text.size() <= 60 && Chance(50)) {
      e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), "");
      Type(field, text);
    } else {
      e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), text);
    }
  }

  void CalculatorFields() {
    for (int id : {IDC_VOUT, IDC_IOUT, IDC_R1}) {
      if (Chance(25)) continue;
      const std::string text = Hostile();
      log_.Add("  field " + std::to_string(id) + " " + Shown(text));
      Fill(app_.Control(id), text);
    }
    if (Chance(80)) app_.Click(IDC_GENERATE);
  }

  void Calculation() {
    static const char* const rows[][3] = {
        {"6", "0.5", "1k"}, {"6", "0.05", "1k"}, {"36", "2", "1"}, {"2.78", "1", "1k"},
        {"12", "0.0051", "2k2"}, {"6,9", "0,45", "820"}, {"5 V", "300m", "100"},
    };
    const auto& row = OneOf(rows);
    log_.Add(std::string("  Vout ") + row[0] + ", Iout " + row[1] + ", R1 " + row[2]);
    app_.SetText(IDC_VOUT, row[0]);
    app_.SetText(IDC_IOUT, row[1]);
    app_.SetText(IDC_R1, row[2]);
    app_.Click(IDC_GENERATE);
    if (strcmp(row[1], "0.05") == 0 || strcmp(row[1], "0.0051") == 0) Expect("Attention !");
  }

  void Schematic() {
    for (int i = Uniform(1, 3); i > 0; --i) {
      app_.Click(IDC_SCHEMATIC);
      Sleep(Uniform(0, 400));
    }
  }

  void Vote() {
    app_.Click(Chance(70) ? IDC_HEROES : IDC_VIEW_FRAME);
    HWND vote = WaitForVisibleDialog(kVoteCaption);
    if (!vote) {
      log_.Add("  no vote dialog");
      return;
    }
    for (int i = Uniform(1, 4); i > 0; --i) {
      switch (Uniform(0, 3)) {
        case 0:
          log_.Add("  Non jamais");
          app_.Click(IDC_VOTE_NEVER, vote);
          Expect("Non Merci !");
          break;
        case 1:
          log_.Add("  close the vote dialog");
          PostMessageA(vote, WM_CLOSE, 0, 0);
          Expect("Petit malin...");
          break;
        case 2:
          log_.Add("  Esc");
          app_.Click(IDCANCEL, vote);
          break;
        default:
          log_.Add("  a second vote dialog");
          app_.Click(IDC_HEROES);
          Sleep(300);
          break;
      }
    }
    log_.Add("  Ok je vote");
    for (HWND open : e2e::TopLevelWindows(app_.ProcessId(), "#32770", kVoteCaption)) {
      app_.Click(IDC_VOTE_OK, open);
    }
  }

  void RefusedClose() {
    PostMessageA(app_.MainDialog(), WM_CLOSE, 0, 0);
    Expect("Echec !");
  }

  // Keys the dialog manager handles, posted to one of the main dialog's
  // fields once it has the focus. No Tab: Tab and then Enter on " Quitter"
  // would end the run as a user would end the program.
  void Keys() {
    static const WORD keys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F4, VK_DELETE, VK_LEFT};
    HWND field = app_.Control(OneOf({IDC_VOUT, IDC_IOUT, IDC_R1, IDC_R2}));
    PostMessageA(app_.MainDialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    for (int i = Uniform(1, 4); i > 0; --i) {
      const WORD key = OneOf(keys);
      log_.Add("  key " + std::to_string(key));
      PostMessageA(field, WM_KEYDOWN, key, 1);
      PostMessageA(field, WM_KEYUP, key, 0xC0000001);
    }
    Sleep(300);
  }

  HWND OpenRiddle() {
    app_.Click(IDC_RIDDLE);
    HWND riddle = WaitForVisibleDialog(kRiddleCaption);
    if (!riddle) log_.Add("  no riddle dialog");
    return riddle;
  }
  // Returns the text the field took: typed control characters are keys, not text.
  std::string Answer(HWND riddle, const std::string& text) {
    Fill(GetDlgItem(riddle, IDC_ANSWER), text);
    const std::string taken = e2e::WindowText(GetDlgItem(riddle, IDC_ANSWER));
    app_.Click(IDC_ANSWER_KNOWN, riddle);
    return taken;
  }

  void WrongAnswers() {
    HWND riddle = OpenRiddle();
    if (!riddle) return;
    static const char* const nearMisses[] = {"", "7", "42", "HaP", " 117", "117 ", "0x76", "0x 75",
                                       "118", "O75", "\xB5"};
    for (int i = Uniform(1, 3); i > 0; --i) {
      const std::string text = Chance(50) ? std::string(OneOf(nearMisses)) : Hostile();
      if (JudgeAnswer(text.c_str()) == AnswerVerdict::kRight) continue;
      log_.Add("  answer " + Shown(text));
      switch (JudgeAnswer(Answer(riddle, text).c_str())) {
        case AnswerVerdict::kTooShort:
          Expect(riddletext::kTooShortCaption);
          break;
        case AnswerVerdict::kWrong:
          Expect(riddletext::kWrongCaption);
          break;
        default:
          Sleep(200);
          break;
      }
    }
    if (Chance(50)) {
      log_.Add("  lol");
      app_.Click(IDC_LOL, riddle);
    } else {
      log_.Add("  close box");
      PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000);
  }

  // A right answer, then the save dialog: cancelled, a new name, a file
  // already there, or a pattern the dialog keeps for itself.
  void RightAnswer() {
    HWND riddle = OpenRiddle();
    if (!riddle) return;
    static const char* const right[] = {"0x75", "0X75", "75", "117"};
    const int form = Uniform(0, 3);
    log_.Add("  right answer, form " + std::to_string(form));
    Answer(riddle, right[form]);
    if (!Expect(riddletext::kWonCaption)) return;
    HWND save = WaitForVisibleDialog(riddletext::kSaveTitle);
    HWND field = save ? e2e::FileNameField(save) : nullptr;
    // Under Wine the field is an edit inside a combo box inside a ComboBoxEx32.
    if (field && e2e::ClassName(field) != "Edit") {
      HWND edit = nullptr;
      EnumChildWindows(field, FindEdit, reinterpret_cast<LPARAM>(&edit));
      field = edit;
    }
    if (!field) {
      log_.Add(save ? "  no file name field in the save dialog" : "  no save dialog");
      return;
    }
    const int choice = Uniform(0, 9);
    if (choice < 2) {
      log_.Add("  save dialog cancelled");
      PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000);
      return;
    }
    std::string typed;
    bool pattern = false;
    if (choice < 5 && !expected_.empty()) {
      auto it = expected_.begin();
      std::advance(it, Uniform(0, int(expected_.size()) - 1));
      typed = it->second.path;
    } else if (choice == 9) {
      typed = root_.Path(OneOf({"*.bat", "b?tons", "*"}));
      pattern = true;
    } else {
      typed = NewName(field);
    }
    log_.Add("  typed into the save dialog " + Shown(typed));
    e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), "");
    Type(field, typed);
    std::string taken = e2e::WindowText(field);
    if (taken != typed) log_.Add("  the field took " + std::to_string(taken.size()) + " characters");
    PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!e2e::WaitUntil([&] { return !IsWindow(save); }, 5000)) {
      if (!pattern) log_.Add("  the save dialog stayed open");
      return;  // Tidy answers its boxes and cancels it
    }
    if (pattern) log_.Add("  the save dialog took a pattern as a name");
    // A name cut by the field's limit loses the blanks and dots it ends with.
    while (!taken.empty() && (taken.back() == ' ' || taken.back() == '.')) taken.pop_back();
    // The program now has the path: the model says what the file must hold.
    if (!pattern) Award(taken);
    e2e::WaitUntil(
        [&] {
          for (HWND box : e2e::TopLevelWindows(app_.ProcessId())) {
            if (box != app_.MainDialog() && IsMessageBox(box)) AnswerAnyBox(box);
          }
          return !IsWindow(riddle);
        },
        15000);
  }

  // A new file name in one of the folders, sometimes as long as still fits.
  std::string NewName(HWND field) {
    static const char* const pieces[] = {"pseudo", "b\xE2tons", "\xE9t\xE9", " ", "-", "_",
                                         "(1)", "'", "&", "%", "#", "!", "~", ".", "KZ", "\xE7" "a",
                                         "+", "=", "[x]", ";", ","};
    const std::string folder = Chance(50) ? root_.Path("") : subfolder_ + "\\";
    std::string name = "n" + std::to_string(++names_);
    const DWORD_PTR limit = SendMessageA(field, EM_GETLIMITTEXT, 0, 0);
    // Beyond 255 characters the name is only typed when the field limits its length.
    const size_t most = limit > 0 && limit <= MAX_PATH ? 330 : 255;
    const size_t length = Chance(25) ? Uniform(200, int(most)) : Uniform(12, 60);
    while (folder.size() + name.size() < length) name += OneOf(pieces);
    name = name.substr(0, length - folder.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (Chance(50)) name += ".bat";
    return folder + name;
  }

  std::string Key(const std::string& path) const {
    std::string key = path;
    CharLowerBuffA(&key[0], DWORD(key.size()));
    return key;
  }
  void Prepare(const std::string& path, const std::string& bytes, bool batonFile, int count) {
    e2e::WriteFileBytes(path, bytes);
    Expected expected;
    expected.path = path;
    expected.batonFile = batonFile;
    expected.count = count;
    expected.bytes = bytes;
    expected_[Key(path)] = expected;
  }
  // The right answer was saved into `path`.
  void Award(const std::string& path) {
    auto found = expected_.find(Key(path));
    if (found == expected_.end()) {
      Expected created;
      created.path = path;
      created.count = 1;
      created.hasRiddle = true;
      expected_[Key(path)] = created;
      ++batonsWon_;
      return;
    }
    Expected& expected = found->second;
    if (expected.batonFile && !expected.hasRiddle) {
      ++expected.count;
      expected.hasRiddle = true;
      ++batonsWon_;
    }
  }

  // `batons show PATH` run as a program; its count, or -1.
  int RunBatons(const std::string& path, std::string* report) {
    const std::string tool = Environment("VOLTAMIRE_BATONS", "");
    const std::string output = root_.Path("..\\soak-batons-" + std::to_string(GetCurrentProcessId()) + ".txt");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string commandLine = "\"" + tool + "\" show \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(out);
    if (!started) {
      *report = "cannot start " + tool;
      return -1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    *report = e2e::ReadFileBytes(output);
    DeleteFileA(output.c_str());
    return BatonCountFromReport(*report);
  }

  App& app_;
  std::mt19937 random_;
  ActionLog& log_;
  e2e::TempFolder root_;
  std::string subfolder_;
  std::map<std::string, Expected> expected_;  // by Key(path)
  std::map<std::string, int> counts_;
  std::map<std::string, int> unknownBoxes_;
  int actions_ = 0;
  int boxesAnswered_ = 0;
  int names_ = 0;
  int batonsWon_ = 0;
};

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const double minutes = atof(Environment("SOAK_MINUTES", "1.5").c_str());
  const double everySeconds = atof(Environment("SOAK_SAMPLE_SECONDS", "5").c_str());
  const uint32_t start = static_cast<uint32_t>(
      strtoul(Environment("SOAK_START", std::to_string(GetTickCount() ^ (GetCurrentProcessId() << 16))).c_str(),
              nullptr, 10));
  printf("soak: start value %u (SOAK_START=%u replays these actions), %.1f minutes, a sample every %.0f s\n",
         start, start, minutes, everySeconds);
  if (Environment("VOLTAMIRE_BATONS", "").empty()) {
    printf("soak: VOLTAMIRE_BATONS (the batons tool) is not set\n");
    return 1;
  }

  ActionLog log;
  std::vector<std::string> faults;
  App app;
  const double startSeconds = Seconds();
  if (!app.Start()) {
    printf("soak: FAILED: the program did not get ready (status \"%s\")\n", app.Status().c_str());
    return 1;
  }
  UnixProcess unix;
  if (unix.Find(10000)) {
    printf("soak: voltamire.exe is Linux process %s\n", unix.Pid().c_str());
  } else {
    faults.push_back("voltamire.exe not found in /proc: no memory or thread figures");
  }

  Sampler sampler(app, unix, startSeconds, everySeconds);
  const double deadline = startSeconds + minutes * 60;
  Soak soak(app, start, log);
  soak.PrepareFolders();
  auto ended = [&] { return WaitForSingleObject(app.Process(), 0) == WAIT_OBJECT_0; };

  soak.Tour();
  const double warmUp = std::max(Seconds() - startSeconds, minutes * 60 * 0.2);
  SoakRules rules;
  rules.warmUpSeconds = warmUp;
  double nextIdle = 0, nextReport = Seconds() + 60;
  while (Seconds() < deadline && !ended()) {
    soak.RandomAction();
    if (Seconds() >= nextIdle && soak.Tidy()) {
      sampler.Add(TakeSample(app, unix, startSeconds, true));
      nextIdle = Seconds() + everySeconds;
    }
    const std::vector<SoakSample> samples = sampler.Samples();
    const size_t count = samples.size();
    if (count >= 2 && samples[count - 1].answerMs < 0 && samples[count - 2].answerMs < 0) {
      faults.push_back("the program stopped answering");
      break;
    }
    if (Seconds() >= nextReport && !samples.empty()) {
      const SoakSample& last = samples.back();
      printf("soak: %5.1f min, %d actions, %ld KB resident, %d threads, %d handles, answer %.0f ms\n",
             (Seconds() - startSeconds) / 60, soak.Actions_(), last.rssKb, last.threads,
             last.handles, last.answerMs);
      nextReport += 60;
    }
  }

  long exitCode = -1;
  if (ended()) {
    exitCode = app.WaitExit(0);
    faults.push_back("the program ended by itself with code " + std::to_string(exitCode));
  } else if (faults.empty()) {
    if (!soak.Tidy()) faults.push_back("windows stayed open at the end");
    sampler.Add(TakeSample(app, unix, startSeconds, true));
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
  if (FILE* csv = fopen((e2e::ArtifactsDirectory() + "\\soak-samples.csv").c_str(), "w")) {
    fprintf(csv, "seconds,idle,rss_kb,threads,open_files,handles,cpu_seconds,answer_ms\n");
    for (const SoakSample& s : samples) {
      fprintf(csv, "%.1f,%d,%ld,%d,%d,%d,%.2f,%.1f\n", s.seconds, s.idle ? 1 : 0, s.rssKb, s.threads,
              s.openFiles, s.handles, s.cpuSeconds, s.answerMs);
    }
    fclose(csv);
  }
  int batonFiles = 0;
  if (exitCode == kExitCode) {
    const std::vector<std::string> fileFaults = soak.CheckFiles(&batonFiles);
    faults.insert(faults.end(), fileFaults.begin(), fileFaults.end());
  }

  printf("soak: %d actions in %.1f minutes (warm-up %.0f s), %zu samples\n", soak.Actions_(),
         (Seconds() - startSeconds) / 60, warmUp, samples.size());
  for (const auto& count : soak.Counts()) printf("  %-24s %d\n", count.first.c_str(), count.second);
  printf("%s", SummaryTable(samples, rules).c_str());
  printf("  batons won and saved     %d; baton files checked with the batons tool: %d\n",
         soak.BatonsWon(), batonFiles);
  printf("  exit code                %ld\n", exitCode);
  for (const auto& box : soak.UnknownBoxes()) {
    printf("  box not known (%d times): %s\n", box.second, box.first.c_str());
  }
  soak.RemoveFolders();
  if (!faults.empty()) {
    log.PrintRecent();
    for (const std::string& fault : faults) printf("soak: fault: %s\n", fault.c_str());
    printf("soak: FAILED (start value %u)\n", start);
    return 1;
  }
  printf("soak: passed\n");
  return 0;
}
