#include "calculator/charger_tips.h"

#include <commctrl.h>

#include <string>

#include "calculator/charger_parts.h"
#include "resources/resource.h"
#include "win/late_library.h"

namespace {

HWND tipsDialog;  // the dialog whose fields have the help
HWND fieldTips;   // tooltips of the R2 and Rsc fields, created with the first results
HWND rscBalloon;  // tracking balloon pointing at the Rsc field
HHOOK inputHook;  // watches the thread's input while the balloon shows

const int kTipWidth = 320;          // pixels; lines break at "\r\n" within it
const int kFieldTipShowMs = 15000;  // three lines take a while to read

HWND CreateTips(HWND dialog, DWORD style) {
  HWND tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                              WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
  return tips;
}

TOOLINFOA FieldTool(HWND dialog, int field, UINT flags, const char* text) {
  TOOLINFOA tool = {};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | flags;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, field));
  tool.lpszText = const_cast<char*>(text);  // the control keeps its own copy
  return tool;
}

// The tooltip class, registered the first time the tips are needed, with
// comctl32 loaded then rather than imported.
void RegisterTipClass() {
  using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto initControls = LateFunction<InitControls>("comctl32.dll", "InitCommonControlsEx");
  const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
  if (initControls) initControls(&classes);
}

void CreateTipWindows(HWND dialog) {
  RegisterTipClass();
  tipsDialog = dialog;

  fieldTips = CreateTips(dialog, 0);
  SendMessageA(fieldTips, TTM_SETDELAYTIME, TTDT_AUTOPOP, kFieldTipShowMs);
  for (int field : {IDC_R2, IDC_RSC}) {
    TOOLINFOA tool = FieldTool(dialog, field, TTF_SUBCLASS, "");
    SendMessageA(fieldTips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }

  rscBalloon = CreateTips(dialog, TTS_BALLOON);
  TOOLINFOA tool = FieldTool(dialog, IDC_RSC, TTF_TRACK, "");
  SendMessageA(rscBalloon, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetTipText(HWND tips, HWND dialog, int field, const std::string& text) {
  TOOLINFOA tool = FieldTool(dialog, field, 0, text.c_str());
  SendMessageA(tips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

// The next click or key press anywhere in the thread's windows ends the balloon.
LRESULT CALLBACK WatchInput(int code, WPARAM removed, LPARAM lParam) {
  const LRESULT next = CallNextHookEx(inputHook, code, removed, lParam);
  if (code == HC_ACTION && removed == PM_REMOVE) {
    switch (reinterpret_cast<const MSG*>(lParam)->message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_XBUTTONDOWN:
      case WM_NCLBUTTONDOWN:
      case WM_NCRBUTTONDOWN:
      case WM_NCMBUTTONDOWN:
      case WM_NCXBUTTONDOWN:
        HideRscWarning();
        break;
      default:
        break;
    }
  }
  return next;
}

void ShowRscWarning(HWND dialog, const std::string& text) {
  SendMessageA(rscBalloon, TTM_SETTITLEA, TTI_WARNING,
               reinterpret_cast<LPARAM>(RscWarningTitle().c_str()));
  SetTipText(rscBalloon, dialog, IDC_RSC, text);
  // The stem points at the middle of the field's lower edge.
  RECT field;
  GetWindowRect(GetDlgItem(dialog, IDC_RSC), &field);
  SendMessageA(rscBalloon, TTM_TRACKPOSITION, 0,
               MAKELPARAM((field.left + field.right) / 2, field.bottom));
  TOOLINFOA tool = FieldTool(dialog, IDC_RSC, 0, "");
  SendMessageA(rscBalloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  if (!inputHook) {
    inputHook = SetWindowsHookExA(WH_GETMESSAGE, WatchInput, nullptr, GetCurrentThreadId());
  }
}

}  // namespace

void ShowChargerTips(HWND dialog, const L200Outcome& outcome) {
  const ChargerParts parts = ChooseChargerParts(outcome);
  if (!parts.available) return;
  if (!fieldTips) CreateTipWindows(dialog);
  SetTipText(fieldTips, dialog, IDC_R2, R2HelpText(parts));
  SetTipText(fieldTips, dialog, IDC_RSC, RscHelpText(parts));
  if (RscFieldMisleads(parts, outcome.rsc)) ShowRscWarning(dialog, RscWarningText(parts, outcome.rsc));
}

void HideRscWarning() {
  if (inputHook) {
    UnhookWindowsHookEx(inputHook);
    inputHook = nullptr;
  }
  if (!rscBalloon) return;
  TOOLINFOA tool = FieldTool(tipsDialog, IDC_RSC, 0, "");
  SendMessageA(rscBalloon, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}
