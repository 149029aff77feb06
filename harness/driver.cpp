/*
 * Drives the program under test from a separate test process: starts and ends it, finds its
 * top-level dialogs, posts clicks, sends keys and mouse input, and answers message boxes, reading
 * their icon through the hook DLL described in box_probe.h. Results show up in another process,
 * and the Unix tools run under Wine give back handles that cannot be waited on, so nearly every
 * wait is a WaitUntil poll. Those tools (ImageMagick, parec, sox) write under a temporary name and
 * rename the file into place when done. CaptureScreen and RecordSound read that file and keep a
 * PNG or WAV in the artefacts folder. TempFolder gives each test its own folder; folders the
 * program still holds are queued and removed again by App's destructor and at exit.
 */
#include "harness/driver.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "harness/box_probe.h"
#include "base/file_bytes.h"

namespace e2e {

// Polls every 20 ms. Once the timeout has passed, the condition is checked one last time, so a
// change made during the final sleep still counts. The tick difference is taken unsigned before
// the cast, so a GetTickCount wrap-around still yields the true elapsed time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (static_cast<int>(GetTickCount() - start) > timeoutMs) return condition();
    Sleep(20);
  }
}

std::string WindowText(HWND window) {
  char buffer[4096] = "";
  // WM_GETTEXT is marshalled across processes; GetWindowText is not for controls.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  // Stays empty when the window is hung or gone and the five-second send times out. Longer texts
  // are cut to fit the 4096-byte buffer.
  return buffer;
}

std::string ClassName(HWND window) {
  char buffer[256] = "";
  GetClassNameA(window, buffer, sizeof buffer);
  return buffer;
}

namespace {

// Criteria for CollectWindow. A null className or caption matches any window; a caption given must
// match exactly.
struct EnumFilter {
  DWORD processId;
  const char* className;
  const char* caption;
  std::vector<HWND>* out;
};

// Always returns TRUE so that EnumWindows visits every top-level window; windows that fail the
// filter are just skipped.
BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
  auto* filter = reinterpret_cast<EnumFilter*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != filter->processId) return TRUE;
  if (filter->className && ClassName(window) != filter->className) return TRUE;
  if (filter->caption) {
    char caption[512] = "";
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string(caption) != filter->caption) return TRUE;
  }
  filter->out->push_back(window);
  return TRUE;
}

// Splits at the last slash of either kind, so "C:\\tests\\run.exe" gives "C:\\tests". A bare file
// name gives ".".
std::string DirectoryOf(const std::string& path) {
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

// Loads the DLL from the test program's own folder and installs its exported procedure as a
// WH_GETMESSAGE hook on one thread, which may belong to another process. Returns null if the DLL,
// the export or the hook cannot be had.
HHOOK HookFromBeside(const char* dll, const char* procedure, DWORD thread) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  const HMODULE module = LoadLibraryA((DirectoryOf(self) + "\\" + dll).c_str());
  const FARPROC found = module ? GetProcAddress(module, procedure) : nullptr;
  if (!found) return nullptr;
  return SetWindowsHookExA(WH_GETMESSAGE, reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(found)),
                           module, thread);
}

// An environment variable can name the program; otherwise it is looked for two folders above the
// test executable.
std::string ProgramPath() {
  if (const char* fromEnvironment = getenv("VOLTAMIRE_EXE")) return fromEnvironment;
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  return DirectoryOf(self) + "\\..\\..\\voltamire.exe";
}

// A program still running is terminated first; only after that are its held folders removed, since
// it may have kept them open.
App::~App() {
  if (running_) {
    TerminateProcess(processInfo_.hProcess, 1);
    WaitForSingleObject(processInfo_.hProcess, 5000);
  }
  if (processInfo_.hProcess) CloseHandle(processInfo_.hProcess);
  if (processInfo_.hThread) CloseHandle(processInfo_.hThread);
  RemoveHeldFolders();
}

// Returns false at once if a program is already running; handles from an earlier run are closed
// before processInfo_ is reused.
bool App::Start(const std::string& readyText, int timeoutMs) {
  if (running_) return false;
  if (processInfo_.hProcess) CloseHandle(processInfo_.hProcess);
  if (processInfo_.hThread) CloseHandle(processInfo_.hThread);
  processInfo_ = {};
  std::string path = program_.empty() ? ProgramPath() : program_;
  // The path is quoted so that spaces in it are not taken as argument breaks. The command line is
  // passed as a writable buffer because the API takes a non-const string.
  std::string commandLine = "\"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      DirectoryOf(path).c_str(), &startup, &processInfo_)) {
    return false;
  }
  // From here on the destructor terminates the process, even if the main dialog never appears.
  running_ = true;
  WaitForInputIdle(processInfo_.hProcess, 5000);
  const bool found = WaitUntil(
      [&] {
        // The main window is a dialog-class ("#32770") window with the program's caption; the
        // first one found becomes mainDialog_.
        auto windows = TopLevelWindows(ProcessId(), "#32770", "Voltamire");
        if (windows.empty()) return false;
        mainDialog_ = windows.front();
        return true;
      },
      timeoutMs);
  if (!found) return false;
  if (readyText.empty()) return true;
  return WaitStatus(readyText, timeoutMs);
}

HWND App::View() const {
  // The intro view is the child of the view frame with this exact class and title; returns null
  // while the view is not shown.
  return FindWindowExA(Control(IDC_VIEW_FRAME), nullptr, "Cracktro", "KZWave");
}

std::string App::Status() const { return Text(IDC_STATUS); }

// Uses a timeout with abort-if-hung, so a hung program cannot block the test.
void App::SetText(int id, const std::string& text) const {
  SendMessageTimeoutA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
}

// Posted rather than sent, so the call returns at once even when the command opens a modal box.
// The control's handle goes in lParam, as for a real click.
void App::Click(int id, HWND dialog, WORD notification) const {
  if (!dialog) dialog = mainDialog_;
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

// Waits for the box, optionally copies its text, then closes it with IDOK. Returns true only once
// the box window is gone.
bool App::AnswerBox(const char* caption, std::string* text, int timeoutMs) const {
  HWND box = WaitForDialog(caption, timeoutMs);
  if (!box) return false;
  if (text) *text = WindowText(GetDlgItem(box, 0xFFFF));  // the message box's text
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitUntil([&] { return !IsWindow(box); }, timeoutMs);
}

namespace {

// The MB_ICON* flag of the icon a message box shows, asked of box_probe.dll
// (next to this test program) hooked into the box's thread for the question.
UINT ReadBoxIcon(HWND box, int timeoutMs) {
  // The hook is installed on the thread that owns the box, since only that thread's queue receives
  // the request.
  HHOOK hook = HookFromBeside(boxprobe::kFileName, boxprobe::kHookProcedure,
                              GetWindowThreadProcessId(box, nullptr));
  if (!hook) return BoxSeen::kIconUnread;
  PostMessageA(box, RegisterWindowMessageA(boxprobe::kRequestMessage), 0, 0);
  UINT_PTR answer = 0;
  WaitUntil(
      [&] {
        // The probe always sets kAnswered in the property, so even "no icon" (flag 0) reads as
        // 0x10000, which is nonzero and ends the wait.
        answer = reinterpret_cast<UINT_PTR>(GetPropA(box, boxprobe::kAnswerProperty));
        return answer != 0;
      },
      timeoutMs);
  // The hook is removed whether or not an answer came. On timeout the result is kIconUnread.
  UnhookWindowsHookEx(hook);
  return answer ? static_cast<UINT>(answer & ~boxprobe::kAnswered) : BoxSeen::kIconUnread;
}

// Control IDs of the visible Button children, in window order.
std::vector<int> VisibleButtons(HWND window) {
  std::vector<int> ids;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassName(child) == "Button" && IsWindowVisible(child)) ids.push_back(GetDlgCtrlID(child));
  }
  return ids;
}

}  // namespace

// Turns a flag from ReadBoxIcon into words for test messages. MB_ICONMASK is the probe's answer
// for an icon that matches none of the system icons.
std::string IconKind(UINT iconFlag) {
  switch (iconFlag) {
    case 0:
      return "no icon";
    case MB_ICONHAND:
      return "error (hand)";
    case MB_ICONQUESTION:
      return "question";
    case MB_ICONEXCLAMATION:
      return "warning (exclamation)";
    case MB_ICONASTERISK:
      return "information (asterisk)";
    case MB_ICONMASK:
      return "an icon of no known kind";
    case BoxSeen::kIconUnread:
      return "unread";
    default:
      return "flag " + std::to_string(iconFlag);
  }
}

bool App::AnswerBox(const char* caption, BoxSeen* seen, int timeoutMs) const {
  HWND box = WaitForDialog(caption, timeoutMs);
  if (!box) return false;
  // The probe's answer comes once the box has been set up: read the rest after it.
  seen->icon = ReadBoxIcon(box, timeoutMs);
  seen->text = WindowText(GetDlgItem(box, 0xFFFF));
  seen->owner = GetWindow(box, GW_OWNER);
  seen->buttons = VisibleButtons(box);
  // Closes the box with IDOK, as the other AnswerBox does, and waits until the box window is
  // destroyed.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitUntil([&] { return !IsWindow(box); }, timeoutMs);
}

bool App::HasWindow(const char* caption) const {
  // Matches windows of any class by their exact caption.
  return !TopLevelWindows(ProcessId(), nullptr, caption).empty();
}

void App::DismissStrayWindows() const {
  // Every dialog-class window except the main dialog is sent IDOK. Nothing waits for them to
  // close.
  for (HWND window : TopLevelWindows(ProcessId(), "#32770")) {
    if (window == mainDialog_) continue;
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

bool App::WaitStatus(const std::string& text, int timeoutMs) const {
  return WaitUntil([&] { return Status() == text; }, timeoutMs);
}

long App::WaitExit(int timeoutMs) {
  // Returns -1 on timeout and leaves running_ set, so the destructor still terminates the program.
  if (WaitForSingleObject(processInfo_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
  running_ = false;
  DWORD code = 0;
  GetExitCodeProcess(processInfo_.hProcess, &code);
  return static_cast<long>(code);
}

HWND App::Focus() const {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  // GetGUIThreadInfo works across processes, so this reads the focus inside the program's GUI
  // thread.
  if (!GetGUIThreadInfo(ThreadId(), &info)) return nullptr;
  return info.hwndFocus;
}

// All keys go down in the order given and come up in reverse. {VK_CONTROL, 'S'} gives Ctrl down, S
// down, S up, Ctrl up. They go in one SendInput call, so other input cannot slip in between.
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

// Each character is sent as a Unicode key-down and key-up pair, so no keyboard layout is involved.
void App::Type(const std::string& text) const {
  for (char c : text) {
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
      key.type = INPUT_KEYBOARD;
      // Going through unsigned char maps bytes 0x80 to 0xFF to U+0080 to U+00FF instead of
      // negative values.
      key.ki.wScan = static_cast<unsigned char>(c);  // Latin-1, as the tests' texts
      key.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
  }
}

// running_ is cleared even if the process has not ended within the five-second wait.
void App::Kill() {
  if (!running_) return;
  TerminateProcess(processInfo_.hProcess, 1);
  WaitForSingleObject(processInfo_.hProcess, 5000);
  running_ = false;
}

RECT ScreenClientRect(HWND window) {
  RECT rect = {};
  GetClientRect(window, &rect);
  // Treats the RECT as two POINTs, so both corners are converted to screen coordinates in one
  // call.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The button events carry no coordinates, so they act at the position just set with SetCursorPos.
void ClickAt(int x, int y) {
  SetCursorPos(x, y);
  INPUT clicks[2] = {};
  clicks[0].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  clicks[1].type = INPUT_MOUSE;
  clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, clicks, sizeof(INPUT));
}

// The relative move of dx = 1 brings the cursor from x - 1 to x.
void MoveMouseTo(int x, int y) {
  // Arrive from one pixel away so that the last step is a real motion.
  SetCursorPos(x - 1, y);
  INPUT step = {};
  step.type = INPUT_MOUSE;
  step.mi.dx = 1;
  step.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &step, sizeof step);
}

// The rectangle is clipped to the image. For a 100-pixel-wide image, x = -10 with width 30 gives
// columns 0 to 19, and x = 90 with width 30 gives columns 90 to 99. A rectangle wholly outside
// gives an empty image.
Image Crop(const Image& image, int x, int y, int width, int height) {
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  Image part;
  part.width = std::max(0, std::min(x + width, image.width) - left);
  part.height = std::max(0, std::min(y + height, image.height) - top);
  for (int row = top; row < top + part.height; ++row) {
    const auto start = image.rgb.begin() + (static_cast<size_t>(row) * image.width + left) * 3;
    part.rgb.insert(part.rgb.end(), start, start + static_cast<size_t>(part.width) * 3);
  }
  return part;
}

// The fraction of pixels that pass the test, from 0 to 1; an empty image gives 0.
double ShareOf(const Image& image, const std::function<bool(Rgb)>& test) {
  if (image.Empty()) return 0;
  size_t hits = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) hits += test(image.At(x, y)) ? 1 : 0;
  }
  return double(hits) / (double(image.width) * image.height);
}

// Images of different sizes count as entirely changed (1). A pixel counts as changed when any
// channel differs by more than the tolerance: with tolerance 2, (10,10,10) against (13,10,10) is
// changed, but against (12,10,10) it is not.
double ShareChanged(const Image& a, const Image& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return 1;
  if (a.Empty()) return 0;
  size_t changed = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    for (size_t c = 0; c < 3; ++c) {
      if (abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > tolerance) {
        ++changed;
        break;
      }
    }
  }
  return double(changed) / (double(a.width) * a.height);
}

namespace {

// Reads the next header number of a PPM, skipping blanks and # comments.
bool ReadPpmNumber(const std::string& bytes, size_t* at, int* value) {
  for (;;) {
    while (*at < bytes.size() && isspace(static_cast<unsigned char>(bytes[*at]))) ++*at;
    if (*at < bytes.size() && bytes[*at] == '#') {
      while (*at < bytes.size() && bytes[*at] != '\n') ++*at;
      continue;
    }
    break;
  }
  long number = 0;
  const size_t start = *at;
  // Digits are no longer read once the value passes 65535. "70000" stops at 70000 and is then
  // refused, which keeps the later width × height × 3 from overflowing.
  while (*at < bytes.size() && isdigit(static_cast<unsigned char>(bytes[*at])) && number <= 65535) {
    number = number * 10 + (bytes[*at] - '0');
    ++*at;
  }
  // Fails when no digit was found, for example at the end of the data or on a letter.
  if (*at == start || number > 65535) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

// wine_get_unix_file_name is looked up at run time. Outside Wine that export is missing and the
// result is empty, which callers take as not running under Wine.
std::string UnixPath(const std::string& windowsPath) {
  typedef char*(CDECL * ToUnixName)(const WCHAR*);
  FARPROC found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  if (!found) return "";
  auto toUnixName = reinterpret_cast<ToUnixName>(reinterpret_cast<void*>(found));
  WCHAR wide[MAX_PATH] = L"";
  if (!MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH)) return "";
  char* unixName = toUnixName(wide);
  if (!unixName) return "";
  std::string result = unixName;
  // The returned name is copied, then released with HeapFree on the process heap.
  HeapFree(GetProcessHeap(), 0, unixName);
  return result;
}

namespace {

// Collects every language under which the resource exists; returning TRUE continues the
// enumeration.
BOOL CALLBACK CollectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
  return TRUE;
}

// Starts a Linux shell command through Wine. Its handle cannot be waited on,
// so callers poll for the file the command renames into place when done.
bool StartUnixShell(const std::string& script) {
  // Z: is Wine's default drive for the Unix root, so this runs /bin/sh.
  std::string commandLine = "Z:\\bin\\sh -c \"" + script + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

}  // namespace

// The script runs with stdout and stderr captured, and its exit status is appended as the last
// line. Returns true only for status 0 and hands back the rest of the text as output.
bool RunUnixShell(const std::string& script, int timeoutMs, std::string* output) {
  static unsigned runs = 0;
  char base[MAX_PATH] = "";
  GetTempPathA(sizeof base, base);
  // The process ID and a call counter make each completion file name unique, both between test
  // processes and between calls in one process.
  const std::string done = std::string(base) + "voltamire-e2e-shell-" +
                           std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  const std::string unixDone = UnixPath(done);
  if (unixDone.empty()) return false;
  // As for screenshots: the output gets its final name once the script ended;
  // the status follows on the last line. The script is quoted for sh -c; it
  // goes through a Windows command line, so it holds no double quotes.
  std::string quoted;
  // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen), so echo 'a'
  // ends up inside sh -c 'echo '\''a'\'''.
  for (char c : script) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const std::string wrapper = "sh -c '" + quoted + "' > '" + unixDone + ".part' 2>&1; echo $? >> '" +
                              unixDone + ".part'; mv '" + unixDone + ".part' '" + unixDone + "'";
  if (!StartUnixShell(wrapper)) return false;
  if (!WaitUntil([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; },
                 timeoutMs)) {
    return false;
  }
  std::string text;
  files::ReadFileBytes(done, &text);
  DeleteFileA(done.c_str());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const size_t lastLine = text.find_last_of('\n');
  const std::string status = text.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
  // For "hello\n0\n" the trailing newline is stripped, the status is "0" and the output is
  // "hello\n". If the script printed nothing, the whole text is the status and the output is
  // empty.
  if (output) *output = lastLine == std::string::npos ? "" : text.substr(0, lastLine + 1);
  return status == "0";
}

bool ParsePpm(const std::string& bytes, Image* image, std::string* error) {
  // Header numbers start right after the two-byte "P6" magic.
  size_t at = 2;
  int width = 0, height = 0, maxValue = 0;
  if (bytes.compare(0, 2, "P6") != 0) {
    *error = "not a binary PPM";
    return false;
  }
  if (!ReadPpmNumber(bytes, &at, &width) || !ReadPpmNumber(bytes, &at, &height) ||
      !ReadPpmNumber(bytes, &at, &maxValue) || width <= 0 || height <= 0 || maxValue != 255 ||
      at >= bytes.size() || !isspace(static_cast<unsigned char>(bytes[at]))) {
    *error = "bad PPM header";
    return false;
  }
  // The header check above ensured that a blank follows maxValue, so exactly one byte is skipped.
  // The sample bytes may begin with a byte that looks blank.
  ++at;  // the one blank before the samples
  const size_t size = static_cast<size_t>(width) * height * 3;  // both at most 65535
  // This cannot underflow, because the header check ensured at < bytes.size(). Bytes after the
  // samples are ignored.
  if (bytes.size() - at < size) {
    *error = "PPM samples cut short";
    return false;
  }
  image->width = width;
  image->height = height;
  image->rgb.assign(bytes.begin() + at, bytes.begin() + at + size);
  return true;
}

std::string ArtifactsDirectory() {
  std::string directory;
  // An environment variable can name the folder; otherwise it is "artifacts" two folders above the
  // test executable.
  if (const char* fromEnvironment = getenv("VOLTAMIRE_ARTIFACTS")) {
    directory = fromEnvironment;
  } else {
    char self[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, self, sizeof self);
    directory = DirectoryOf(self) + "\\..\\..\\artifacts";
  }
  // The result is ignored, so an existing folder is fine.
  CreateDirectoryA(directory.c_str(), nullptr);
  return directory;
}

Image CaptureScreen(const RECT& rect, const std::string& name, std::string* error) {
  const std::string directory = ArtifactsDirectory();
  const std::string unixDirectory = UnixPath(directory);
  if (unixDirectory.empty()) {
    *error = "no Unix path for " + directory + " (not running under Wine?)";
    return {};
  }
  const std::string ppm = directory + "\\" + name + ".ppm";
  // Removes any earlier file, so a file left from a previous capture is not taken as the new one.
  DeleteFileA(ppm.c_str());

  // Wine starts Unix programs too, but its handle to them cannot be waited on:
  // the picture is written under another name and renamed once complete.
  char geometry[80];
  // ImageMagick geometry, width x height + left + top. For example, a 320 by 200 area at (10, 40)
  // gives "320x200+10+40".
  snprintf(geometry, sizeof geometry, "%ldx%ld+%ld+%ld", rect.right - rect.left,
           rect.bottom - rect.top, rect.left, rect.top);
  const std::string base = unixDirectory + "/" + name;
  // The steps are joined with &&, so the .ppm name appears only if both the capture and the PNG
  // conversion succeeded; otherwise the wait runs out.
  const std::string script = std::string("import -window root -crop ") + geometry +
                             " +repage -depth 8 'ppm:" + base + ".part' && convert 'ppm:" + base +
                             ".part' '" + base + ".png' && mv '" + base + ".part' '" + base +
                             ".ppm'";
  if (!StartUnixShell(script)) {
    *error = "could not start /bin/sh for ImageMagick's import";
    return {};
  }
  if (!WaitUntil([&] { return GetFileAttributesA(ppm.c_str()) != INVALID_FILE_ATTRIBUTES; },
                 20000)) {
    *error = "no screenshot after 20 s: " + script;
    return {};
  }
  std::string bytes;
  Image image;
  if (!files::ReadFileBytes(ppm, &bytes) || !ParsePpm(bytes, &image, error)) {
    // ParsePpm fills error when it fails. Only a failed read leaves it empty, and then this
    // generic message is used.
    if (error->empty()) *error = "cannot read " + ppm;
    return {};
  }
  DeleteFileA(ppm.c_str());  // the PNG is the artefact
  return image;
}

bool RecordSound(int milliseconds, const std::string& name, std::vector<int16_t>* samples,
                 std::string* error) {
  const std::string directory = ArtifactsDirectory();
  const std::string unixDirectory = UnixPath(directory);
  if (unixDirectory.empty()) {
    *error = "no Unix path for " + directory + " (not running under Wine?)";
    return false;
  }
  const std::string pcm = directory + "\\" + name + ".pcm";
  DeleteFileA(pcm.c_str());
  // As for screenshots: the raw recording gets its final name once complete.
  const std::string base = unixDirectory + "/" + name;
  char seconds[32];
  // parec is stopped with SIGINT after the recording time, for example "1.500" for 1500 ms.
  snprintf(seconds, sizeof seconds, "%.3f", milliseconds / 1000.0);
  // The steps are joined with ';' rather than &&, so the .pcm name appears once the whole sequence
  // has run, even if recording failed. The source device can be set through an environment
  // variable and defaults to the monitor of the default sink.
  const std::string script =
      std::string("timeout -s INT ") + seconds +
      " parec -d ${VOLTAMIRE_PULSE_MONITOR:-@DEFAULT_MONITOR@} --raw --format=s16le"
      " --rate=44100 --channels=2 > '" + base + ".part'; sox -q -t raw -r 44100 -e signed"
      " -b 16 -c 2 '" + base + ".part' '" + base + ".wav'; mv '" + base + ".part' '" + base +
      ".pcm'";
  if (!StartUnixShell(script)) {
    *error = "could not start /bin/sh for parec";
    return false;
  }
  // Allows the recording time plus 20 seconds for starting and converting.
  if (!WaitUntil([&] { return GetFileAttributesA(pcm.c_str()) != INVALID_FILE_ATTRIBUTES; },
                 milliseconds + 20000)) {
    *error = "no recording: " + script;
    return false;
  }
  std::string bytes;
  if (!files::ReadFileBytes(pcm, &bytes)) {
    *error = "cannot read " + pcm;
    return false;
  }
  DeleteFileA(pcm.c_str());  // the WAV is the artefact
  // Stereo 16-bit frames take 4 bytes each: 1000 bytes give 250 frames, which is 500 interleaved
  // samples. A trailing partial frame is dropped.
  samples->resize(bytes.size() / 4 * 2);
  memcpy(samples->data(), bytes.data(), samples->size() * 2);
  return true;
}

// Copies a module and replaces the data resource with the given ID, in every language it exists
// in, with the given bytes. The copy is refused if the source has no such resource.
bool CopyWithDataResource(const std::string& from, const std::string& to, int id,
                          const std::string& bytes, std::string* error) {
  std::vector<WORD> languages;
  // Loaded as a data file, so the module is only read and none of its code runs.
  HMODULE original = LoadLibraryExA(from.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!original) {
    *error = "cannot open " + from;
    return false;
  }
  EnumResourceLanguagesA(original, "RC_DATA", MAKEINTRESOURCEA(id), CollectLanguage,
                         reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(original);
  if (languages.empty()) {
    *error = "no RC_DATA " + std::to_string(id) + " in " + from;
    return false;
  }
  if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    *error = "cannot copy " + from + " to " + to;
    return false;
  }
  HANDLE update = BeginUpdateResourceA(to.c_str(), FALSE);
  bool replaced = update != nullptr;
  // Once one update fails, && skips the rest of the updates.
  for (WORD language : languages) {
    replaced = replaced && UpdateResourceA(update, "RC_DATA", MAKEINTRESOURCEA(id), language,
                                           const_cast<char*>(bytes.data()),
                                           static_cast<DWORD>(bytes.size()));
  }
  // If any update failed, the changes are discarded, which leaves the copy identical to the
  // source.
  if (update && !EndUpdateResourceA(update, !replaced)) replaced = false;
  if (!replaced) *error = "cannot replace RC_DATA " + std::to_string(id) + " in " + to;
  return replaced;
}

// Fills the file name field of the dialog with this title, confirms it with the dialog's OK
// button, and waits until the dialog closes.
bool App::SaveAs(const char* title, const std::string& path, int timeoutMs) const {
  HWND dialog = WaitForDialog(title, timeoutMs);
  HWND field = dialog ? FileNameField(dialog) : nullptr;
  if (!field) return false;
  SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()),
                      SMTO_ABORTIFHUNG, 5000, nullptr);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return WaitUntil([&] { return !IsWindow(dialog); }, timeoutMs);
}

bool SetClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  bool set = false;
  // Includes the terminating NUL that CF_TEXT needs.
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    // On success the clipboard takes over the memory; only on failure is it freed here.
    set = SetClipboardData(CF_TEXT, memory) != nullptr;
    if (!set) GlobalFree(memory);
  }
  CloseClipboard();
  return set;
}

void SetControlText(HWND dialog, int id, const std::string& text) {
  SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

HWND FileNameField(HWND fileDialog) {
  const int kFileNameCombo = 0x47C;  // cmb13
  const int kFileNameEdit = 0x480;   // edt1
  // Uses the combo box when the dialog has one, otherwise the edit field.
  if (HWND combo = GetDlgItem(fileDialog, kFileNameCombo)) return combo;
  return GetDlgItem(fileDialog, kFileNameEdit);
}

TempFolder::TempFolder() {
  char base[MAX_PATH] = "";
  GetTempPathA(sizeof base, base);
  // Tries increasing numbers until a new folder can be created, so a folder left over from an
  // earlier process with the same ID is skipped rather than reused.
  for (unsigned n = 0;; ++n) {
    path_ = std::string(base) + "voltamire-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(n);
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

namespace {

// Removes the folder and everything in it, read-only files included.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // Clearing the attributes lets read-only files be deleted.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Fails quietly if anything inside is still open; callers check whether the folder still exists.
  RemoveDirectoryA(folder.c_str());
}

// Folders a program under test still held when they were removed (its
// current folder after a save, for one): removed again once it has ended.
// Never destroyed: the removal at exit still reads it.
std::vector<std::string>& HeldFolders() {
  static auto* folders = new std::vector<std::string>;
  return *folders;
}

}  // namespace

void RemoveHeldFolders() {
  std::vector<std::string>& folders = HeldFolders();
  for (auto it = folders.begin(); it != folders.end();) {
    RemoveTree(*it);
    // A folder is dropped from the list only once it has really gone; folders still held stay for
    // the next attempt.
    it = GetFileAttributesA(it->c_str()) == INVALID_FILE_ATTRIBUTES ? folders.erase(it) : it + 1;
  }
}

namespace {

// The last chance for the held folders: when the test program ends.
struct HeldFoldersAtExit {
  ~HeldFoldersAtExit() { RemoveHeldFolders(); }
} heldFoldersAtExit;

}  // namespace

TempFolder::~TempFolder() {
  RemoveTree(path_);
  // The folder is still there when the program holds it, and it is then queued for removal later.
  if (GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES) HeldFolders().push_back(path_);
}

// Creates every level of a backslash-separated path in turn: "a\\b\\c" creates the Path of "a",
// then "a\\b", then "a\\b\\c". It returns the last one and ignores levels that already exist.
std::string TempFolder::MakeFolder(const std::string& relative) const {
  std::string folder = path_;
  size_t start = 0;
  for (;;) {
    const size_t end = relative.find('\\', start);
    folder = Path(relative.substr(0, end));
    CreateDirectoryA(folder.c_str(), nullptr);
    if (end == std::string::npos) return folder;
    start = end + 1;
  }
}

// Names are joined with '|' in sorted order, for example "a.txt|sub", so the result does not
// depend on the order the search returns them. An empty or missing folder gives "".
std::string TempFolder::ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const std::string& name : names) listing += (listing.empty() ? "" : "|") + name;
  return listing;
}

// Returns empty bytes when the file cannot be read.
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  files::ReadFileBytes(path, &bytes);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  files::WriteFileBytes(path, bytes);
}

}  // namespace e2e
