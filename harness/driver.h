#pragma once
// Drives the real voltamire.exe from another Windows process: starts it,
// finds its windows, types into fields, clicks by control id, reads texts,
// answers message boxes and reads the exit code. Every wait has a time limit.

#include <windows.h>

#include <cstdint>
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

// What a message box showed, read before it was answered.
struct BoxSeen {
  // The icon's MB_ICON* flag: 0 for none, MB_ICONMASK for an icon of no known
  // kind, kIconUnread if the probe in the program did not answer.
  static constexpr UINT kIconUnread = ~0u;
  UINT icon = kIconUnread;
  std::string text;
  HWND owner = nullptr;
  std::vector<int> buttons;  // ids of the visible buttons
};
// A readable name for a BoxSeen::icon value ("warning (exclamation)"...).
std::string IconKind(UINT iconFlag);

// One run of the program under test. The destructor ends it if still running.
class App {
 public:
  App() = default;
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs this executable instead of ProgramPath() (call before Start).
  void SetProgram(const std::string& path) { program_ = path; }
  // Starts the program and waits for the status line to read `readyText`
  // (empty: only for the main dialog). False if it did not get there.
  bool Start(const std::string& readyText = "BDE KZ313 Op\xE9rationnel !", int timeoutMs = 30000);

  HWND MainDialog() const { return mainDialog_; }
  DWORD ProcessId() const { return processInfo_.dwProcessId; }
  DWORD ThreadId() const { return processInfo_.dwThreadId; }
  HANDLE Process() const { return processInfo_.hProcess; }

  HWND Control(int id) const { return GetDlgItem(mainDialog_, id); }
  // The intro view: the "Cracktro" child titled "KZWave" inside control 200.
  HWND View() const;
  std::string Text(int id) const { return WindowText(Control(id)); }
  std::string Status() const;
  void SetText(int id, const std::string& text) const;

  // Posts a click (WM_COMMAND, BN_CLICKED) as the button itself would.
  void Click(int id, HWND dialog = nullptr, WORD notification = BN_CLICKED) const;

  // Waits for a top-level dialog of the process with this caption.
  HWND WaitForDialog(const char* caption, int timeoutMs = 10000) const;
  // Waits for a message box by caption, returns its text in `text`, presses OK.
  bool AnswerBox(const char* caption, std::string* text = nullptr, int timeoutMs = 10000) const;
  // The same, reading its icon too (through box_probe.dll, loaded into the
  // program by a message hook), its owner and its buttons.
  bool AnswerBox(const char* caption, BoxSeen* seen, int timeoutMs = 10000) const;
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
  // Types `text` character by character through the input queue, as a
  // keyboard would (a key press and release per character).
  void Type(const std::string& text) const;
  // Ends the program at once, as a kill would, and waits until it is gone.
  void Kill();

  // Puts `path` in the file name field of the save dialog titled `title` and
  // presses its Save button; false if the dialog or its field was not found.
  bool SaveAs(const char* title, const std::string& path, int timeoutMs = 10000) const;

 private:
  std::string program_;
  PROCESS_INFORMATION processInfo_ = {};
  HWND mainDialog_ = nullptr;
  bool running_ = false;
};

// The client area of a window, in screen coordinates.
RECT ScreenClientRect(HWND window);
// Moves the real mouse pointer to (x, y) on the screen and clicks the left button.
void ClickAt(int x, int y);
// Moves the real mouse pointer to (x, y) with a motion the windows there see.
void MoveMouseTo(int x, int y);

// An 8-bit RGB picture, rows top to bottom.
struct Rgb {
  uint8_t r, g, b;
};
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool Empty() const { return width <= 0 || height <= 0; }
  Rgb At(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};
// The part of `image` at (x, y), `width` x `height`, clipped to the image.
Image Crop(const Image& image, int x, int y, int width, int height);
// Share of the pixels (0 to 1) for which `test` holds; 0 for an empty image.
double ShareOf(const Image& image, const std::function<bool(Rgb)>& test);
// Share of the pixels that differ by more than `tolerance` in some channel
// between two pictures of the same size (1 if the sizes differ).
double ShareChanged(const Image& a, const Image& b, int tolerance);
// Parses a binary PPM (P6, maxval 255). False, with `error`, on anything else.
bool ParsePpm(const std::string& bytes, Image* image, std::string* error);

// Folder for the pictures the tests keep (VOLTAMIRE_ARTIFACTS, else next to the
// test program), created if missing.
std::string ArtifactsDirectory();
// Takes a screenshot of `rect` (screen coordinates) on the X side with
// ImageMagick's import, as a person would see it; keeps it as
// <artifacts>/<name>.png. Returns an empty image, with `error`, on failure.
Image CaptureScreen(const RECT& rect, const std::string& name, std::string* error);

// Records what the test session's sound server plays (the null sink's
// monitor) for `milliseconds`, on the host with parec; keeps it as
// <artifacts>/<name>.wav and returns its interleaved 16-bit stereo frames.
// Returns false, with `error`, when nothing could be recorded.
bool RecordSound(int milliseconds, const std::string& name, std::vector<int16_t>* samples,
                 std::string* error);

// Copies the executable `from` to `to` with data resource "RC_DATA" `id`
// replaced by `bytes` in every language it has. False, with `error`, on failure.
bool CopyWithDataResource(const std::string& from, const std::string& to, int id,
                          const std::string& bytes, std::string* error);

// Puts `text` on the clipboard (CF_TEXT), as the text a user copied.
bool SetClipboardText(const std::string& text);

// Sets the text of control `id` of any dialog of the program.
void SetControlText(HWND dialog, int id, const std::string& text);
// The file name field of a save or open dialog (combo box cmb13 or edit edt1).
HWND FileNameField(HWND fileDialog);

// Removes again the temporary folders a program under test still held when
// their TempFolder ended; App does it once its program has ended.
void RemoveHeldFolders();

// A fresh folder under Windows' temporary folder; removed with everything in
// it (or, if a program under test holds it, once that program has ended).
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Root() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "\\" + name; }
  // Creates the folder `relative` (several levels allowed) and returns its path.
  std::string MakeFolder(const std::string& relative) const;
  // Names of the files in the folder, sorted, separated by '|'.
  std::string Listing() const { return ListFolder(path_); }
  static std::string ListFolder(const std::string& folder);

 private:
  std::string path_;
};

// The Unix path Wine maps a Windows path to; empty when not under Wine.
std::string UnixPath(const std::string& windowsPath);
// Runs a Linux shell script through Wine and waits up to `timeoutMs` for it
// to end (no double quotes in it); its output goes to `output`. False if it could not be
// started, did not end in time or exited with a non-zero status.
bool RunUnixShell(const std::string& script, int timeoutMs, std::string* output = nullptr);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Hooks `procedure` (WH_GETMESSAGE) of the DLL named `dll`, next to this test
// program, into `thread` of the program under test; null if it could not.
HHOOK HookFromBeside(const char* dll, const char* procedure, DWORD thread);

// Full path of the program under test (next to this test program by default,
// or VOLTAMIRE_EXE).
std::string ProgramPath();

}  // namespace e2e
