#pragma once
// Drives the real voltamire.exe from another Windows process: starts it,
// finds its windows, types into fields, clicks by control id, reads texts,
// answers message boxes and reads the exit code. Every wait has a time limit.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// Polls `condition` every 20 ms until it holds or `timeoutMs` passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

std::string WindowText(HWND window);
std::string ClassName(HWND window);

// Top-level windows of a process, optionally filtered by class and caption.
std::vector<HWND> TopLevelWindows(DWORD processId, const char* className = nullptr,
                                  const char* caption = nullptr);

// One run of the program under test. The destructor ends it if still running.
class App {
 public:
  App() = default;
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Starts the program and waits for the status line to read `readyText`
  // (empty: only for the main dialog). False if it did not get there.
  bool Start(const std::string& readyText = "BDE KZ313 Op\xE9rationnel !", int timeoutMs = 30000);

  HWND MainDialog() const { return mainDialog_; }
  DWORD ProcessId() const { return processInfo_.dwProcessId; }
  DWORD ThreadId() const { return processInfo_.dwThreadId; }
  HANDLE Process() const { return processInfo_.hProcess; }

  HWND Control(int id) const { return GetDlgItem(mainDialog_, id); }
  std::string Text(int id) const { return WindowText(Control(id)); }
  std::string Status() const;
  void SetText(int id, const std::string& text) const;

  // Posts a click (WM_COMMAND, BN_CLICKED) as the button itself would.
  void Click(int id, HWND dialog = nullptr, WORD notification = BN_CLICKED) const;

  // Waits for a top-level dialog of the process with this caption.
  HWND WaitForDialog(const char* caption, int timeoutMs = 10000) const;
  // Waits for a message box by caption, returns its text in `text`, presses OK.
  bool AnswerBox(const char* caption, std::string* text = nullptr, int timeoutMs = 10000) const;
  // True while a window with this caption exists in the process.
  bool HasWindow(const char* caption) const;
  // Closes every message box or dialog of the process other than the main one.
  void DismissStrayWindows() const;

  bool WaitStatus(const std::string& text, int timeoutMs = 10000) const;
  // Waits for the process to end; returns its exit code, or -1 on time-out.
  long WaitExit(int timeoutMs = 15000);

  // The window that has the keyboard focus in the program's GUI thread.
  HWND Focus() const;
  // Real keyboard input through the input queue (the program must be in front).
  void PressKeys(std::initializer_list<WORD> keys) const;

 private:
  PROCESS_INFORMATION processInfo_ = {};
  HWND mainDialog_ = nullptr;
  bool running_ = false;
};

// Full path of the program under test (next to this test program by default,
// or VOLTAMIRE_EXE).
std::string ProgramPath();

}  // namespace e2e
