// A message hook DLL the end-to-end driver loads into the program under test
// to tell which system icon one of its message boxes shows. An icon handle
// read from another process means nothing there under Wine, but the system's
// shared icons have a single handle within a process: the comparison with
// LoadIcon is right when made here, inside the program.
#include "harness/box_probe.h"

namespace {

struct IconKind {
  LPCSTR systemIcon;
  UINT flag;
};

// MB_ICONERROR == MB_ICONHAND, MB_ICONWARNING == MB_ICONEXCLAMATION and
// MB_ICONINFORMATION == MB_ICONASTERISK: four kinds in all.
const IconKind kKinds[] = {
    {IDI_HAND, MB_ICONHAND},
    {IDI_QUESTION, MB_ICONQUESTION},
    {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
    {IDI_ASTERISK, MB_ICONASTERISK},
};

// The icon a message box shows: that of its first visible icon static; null
// when it has no such static or the static holds no icon.
HICON ShownIcon(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) continue;
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) continue;
    if (!IsWindowVisible(child)) continue;
    return reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
  }
  return nullptr;
}

UINT IconFlag(HWND box) {
  const HICON shown = ShownIcon(box);
  if (!shown) return 0;
  for (const IconKind& kind : kKinds) {
    if (LoadIconA(nullptr, kind.systemIcon) == shown) return kind.flag;
  }
  return MB_ICONMASK;
}

}  // namespace

// WH_GETMESSAGE hook: answers the driver's request when the box's own thread
// takes it from its queue, that is once the box is fully set up.
extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeBoxIcon(int code, WPARAM removal,
                                                               LPARAM parameter) {
  MSG* message = reinterpret_cast<MSG*>(parameter);
  if (code == HC_ACTION && removal == PM_REMOVE &&
      message->message == RegisterWindowMessageA(boxprobe::kRequestMessage)) {
    SetPropA(message->hwnd, boxprobe::kAnswerProperty,
             reinterpret_cast<HANDLE>(boxprobe::kAnswered | IconFlag(message->hwnd)));
    message->message = WM_NULL;  // nothing for the box itself
  }
  return CallNextHookEx(nullptr, code, removal, parameter);
}
