/*
 * Drives a separate program process through Win32: polling waits, reading a window's text and
 * class, listing a process's top-level windows filtered by class and caption, and the App object
 * for one run. App::Start creates the process and keeps the first "#32770" window captioned
 * "Voltamire" as the main dialog; Control, Text, Status and default clicks all go through that
 * handle, so Start must have found it first. Clicks and box answers are posted rather than sent,
 * so their effects are observed through the waiting helpers.
 */
#include "tests/e2e/driver.h"

#include <cstdlib>

#include "resources/resource.h"

namespace e2e {

// The condition is tested once more after the deadline, so a state reached during the last sleep
// still counts.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    // Unsigned DWORD subtraction keeps the elapsed time right across GetTickCount's wrap-around.
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return condition();
    Sleep(20);
  }
}

std::string WindowText(HWND window) {
  // Starts empty so a timed-out or failed send yields ""; longer texts are cut to 4095 characters.
  char buffer[4096] = "";
  // WM_GETTEXT is marshalled across processes; GetWindowText is not for controls.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  return buffer;
}

std::string ClassName(HWND window) {
  char buffer[256] = "";
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

namespace {

// Passed to the callback through EnumWindows' LPARAM; a null className or caption turns that
// filter off.
struct EnumFilter {
  DWORD processId;
  const char* className;
  const char* caption;
  std::vector<HWND>* out;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  auto* filter = reinterpret_cast<EnumFilter*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Returning TRUE on a mismatch keeps the enumeration going so every match is collected.
  if (owner != filter->processId) return TRUE;
  if (filter->className && ClassName(window) != filter->className) return TRUE;
  if (filter->caption) {
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof caption);
    // The caption must match exactly, whole.
    if (std::string(caption) != filter->caption) return TRUE;
  }
  filter->out->push_back(window);
  return TRUE;
}

std::string DirectoryOf(const std::string& path) {
  // Either separator counts: "C:\a\b.exe" gives "C:\a"; a bare name gives ".".
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId, const char* className, const char* caption) {
  std::vector<HWND> windows;
  EnumFilter filter{processId, className, caption, &windows};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&filter));
  return windows;
}

std::string ProgramPath() {
  if (const char* fromEnvironment = getenv("VOLTAMIRE_EXE")) return fromEnvironment;
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  // Two folders up from this executable: "C:\b\tests\e2e\t.exe" gives
  // "C:\b\tests\e2e\..\..\voltamire.exe".
  return DirectoryOf(self) + "\\..\\..\\voltamire.exe";
}

App::~App() {
  // Only WaitExit clears running_, so a process never waited on is terminated here, with up to 5 s
  // for it to end.
  if (running_) {
    TerminateProcess(processInfo_.hProcess, 1);
    WaitForSingleObject(processInfo_.hProcess, 5000);
  }
  if (processInfo_.hProcess) CloseHandle(processInfo_.hProcess);
  if (processInfo_.hThread) CloseHandle(processInfo_.hThread);
}

bool App::Start(const std::string& readyText, int timeoutMs) {
  std::string path = ProgramPath();
  // Quoted so a path with blanks stays one argument.
  std::string commandLine = "\"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      DirectoryOf(path).c_str(), &startup, &processInfo_)) {
    return false;
  }
  running_ = true;
  // The result is ignored; the window search below polls anyway.
  WaitForInputIdle(processInfo_.hProcess, 5000);
  const bool found = WaitUntil(
      [&] {
        auto windows = TopLevelWindows(ProcessId(), "#32770", "Voltamire");
        if (windows.empty()) return false;
        // With several matching windows, enumeration order decides which becomes the main dialog.
        mainDialog_ = windows.front();
        return true;
      },
      timeoutMs);
  if (!found) return false;
  if (readyText.empty()) return true;
  return WaitStatus(readyText, timeoutMs);
}

std::string App::Status() const { return Text(IDC_STATUS); }

void App::SetText(int id, const std::string& text) const {
  SendMessageTimeoutA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
}

void App::Click(int id, HWND dialog, WORD notification) const {
  if (!dialog) dialog = mainDialog_;
  // The control's handle goes in lParam as a real button notification carries it; posting returns
  // before the program reacts.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, notification),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

HWND App::WaitForDialog(const char* caption, int timeoutMs) const {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        auto windows = TopLevelWindows(ProcessId(), "#32770", caption);
        if (windows.empty()) return false;
        found = windows.front();
        return true;
      },
      timeoutMs);
  return found;
}

bool App::AnswerBox(const char* caption, std::string* text, int timeoutMs) const {
  HWND box = WaitForDialog(caption, timeoutMs);
  if (!box) return false;
  if (text) *text = WindowText(GetDlgItem(box, 0xFFFF));  // the message box's text
  // Posted with no control handle.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // True only once the box is destroyed, not merely answered.
  return WaitUntil([&] { return !IsWindow(box); }, timeoutMs);
}

bool App::HasWindow(const char* caption) const {
  return !TopLevelWindows(ProcessId(), nullptr, caption).empty();
}

void App::DismissStrayWindows() const {
  // Only dialog-class windows; a window that ignores IDOK stays open.
  for (HWND window : TopLevelWindows(ProcessId(), "#32770")) {
    if (window == mainDialog_) continue;
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

bool App::WaitStatus(const std::string& text, int timeoutMs) const {
  return WaitUntil([&] { return Status() == text; }, timeoutMs);
}

long App::WaitExit(int timeoutMs) {
  // On time-out running_ stays true, so the destructor still terminates the process; timeoutMs 0
  // just checks once.
  if (WaitForSingleObject(processInfo_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
  running_ = false;
  DWORD code = 0;
  GetExitCodeProcess(processInfo_.hProcess, &code);
  return static_cast<long>(code);
}

HWND App::Focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(ThreadId(), &info)) return nullptr;
  return info.hwndFocus;
}

// Presses in order, then releases in reverse: {VK_CONTROL, 'V'} gives Ctrl down, V down, V up,
// Ctrl up, all in one SendInput call.
void App::PressKeys(std::initializer_list<WORD> keys) const {
  std::vector<INPUT> inputs;
  for (WORD key : keys) {
    INPUT down = {};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    inputs.push_back(down);
  }
  for (auto it = keys.end(); it != keys.begin();) {
    --it;
    INPUT up = {};
    up.type = INPUT_KEYBOARD;
    up.ki.wVk = *it;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    inputs.push_back(up);
  }
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

}  // namespace e2e
