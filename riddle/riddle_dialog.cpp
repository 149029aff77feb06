#include "riddle/riddle_dialog.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <dlgs.h>

#include "resources/resource.h"
#include "riddle/award.h"
#include "win/late_library.h"
#include "win/main_dialog_handle.h"
#include "win/window_icon.h"

namespace {

HINSTANCE riddleModule;

const ButtonIcon kButtonIcons[] = {
    {IDC_LOL, IDI_SMILE, 15, 15},
    {IDC_ANSWER_KNOWN, IDI_COOL, 15, 15},
};
const DialogLook kLook = {"Enigme ={)", IDI_QUESTION_BOX, kButtonIcons, std::size(kButtonIcons)};

const int kPathSize = kSavePathSize;
// The Windows 95/NT 4 layout of OPENFILENAMEA, up to lpTemplateName.
const DWORD kSaveRequestSize = 76;
static_assert(offsetof(OPENFILENAMEA, lpTemplateName) + sizeof(LPCSTR) == kSaveRequestSize,
              "OPENFILENAMEA layout");

const UINT kBoxFlags = MB_OK | MB_SETFOREGROUND;

void SetStatus(HWND mainDialog, const char* text) {
  SetDlgItemTextA(mainDialog, IDC_STATUS, text);
}

// The answer field's text as typed, in a heap buffer.
char* ReadAnswer(HWND dialog) {
  HWND field = GetDlgItem(dialog, IDC_ANSWER);
  const int length = GetWindowTextLengthA(field);
  char* text = static_cast<char*>(calloc(static_cast<size_t>(length) + 1, 1));
  if (text) GetWindowTextA(field, text, length + 1);
  return text;
}

// Properties of the save dialog: the dialog's own procedure, and the flag
// (a bool of AwardFromSaveDialog's) set when the dialog was ended because its
// name did not fit: the answer is then a failure, not a cancel.
const char kSaveProcedure[] = "VoltamireSaveProcedure";
const char kSaveRefused[] = "VoltamireSaveRefused";

// The save dialog's file name field (a combo box on Explorer-style dialogs).
HWND FileNameField(HWND saveDialog, bool* combo) {
  HWND field = GetDlgItem(saveDialog, cmb13);
  *combo = field != nullptr;
  return field ? field : GetDlgItem(saveDialog, edt1);
}

// Whether the name in the field can be taken as written (SaveNameFits).
bool TypedNameFits(HWND saveDialog) {
  bool combo = false;
  HWND field = FileNameField(saveDialog, &combo);
  if (!field) return true;
  const int length = GetWindowTextLengthA(field);
  char* typed = static_cast<char*>(calloc(static_cast<size_t>(length) + 1, 1));
  if (!typed) return false;
  GetWindowTextA(field, typed, length + 1);
  char folder[1024] = "";
  // The folder's size with its zero; 0 or less when no folder of the disk is shown.
  const LRESULT size =
      SendMessageA(saveDialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  const bool fits = size <= static_cast<LRESULT>(sizeof folder) &&
                    SaveNameFits(size > 0 ? folder : "", typed);
  free(typed);
  return fits;
}

// The save dialog's own procedure, in front of the dialog's: a name that
// does not fit is never handed to the dialog's code, which cannot take it
// (under Wine it overflows its buffers); the dialog ends and the failure is told.
LRESULT CALLBACK SaveDialogProcedure(HWND saveDialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto dialogs = reinterpret_cast<WNDPROC>(GetPropA(saveDialog, kSaveProcedure));
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED &&
      !TypedNameFits(saveDialog)) {
    if (auto* refused = static_cast<bool*>(GetPropA(saveDialog, kSaveRefused))) *refused = true;
    PostMessageA(saveDialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(saveDialog, IDCANCEL)));
    return 0;
  }
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(saveDialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogs));
    RemovePropA(saveDialog, kSaveProcedure);
    RemovePropA(saveDialog, kSaveRefused);
  }
  return CallWindowProcA(dialogs, saveDialog, message, wParam, lParam);
}

// The name field takes one character more than the longest path, so that a
// longer text typed or pasted stays too long rather than cut into a path that
// fits; SaveDialogProcedure judges the name when it is chosen.
void GuardFileName(HWND saveDialog, bool* refused) {
  SetPropA(saveDialog, kSaveRefused, refused);
  bool combo = false;
  if (HWND field = FileNameField(saveDialog, &combo)) {
    SendMessageA(field, combo ? CB_LIMITTEXT : EM_LIMITTEXT, static_cast<WPARAM>(kSavePathSize), 0);
  }
  const LONG_PTR dialogs = GetWindowLongPtrA(saveDialog, GWLP_WNDPROC);
  if (dialogs && SetPropA(saveDialog, kSaveProcedure, reinterpret_cast<HANDLE>(dialogs))) {
    SetWindowLongPtrA(saveDialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SaveDialogProcedure));
  }
}

// Explorer-style hook of the save dialog (its own empty child dialog, so the
// dialog keeps its look): guards the name field once the dialog is set up.
// The request's lCustData is the refusal flag.
UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetPropA(hook, kSaveRefused,
             reinterpret_cast<HANDLE>(reinterpret_cast<const OPENFILENAMEA*>(lParam)->lCustData));
  } else if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
    GuardFileName(GetParent(hook), static_cast<bool*>(RemovePropA(hook, kSaveRefused)));
  }
  return 0;
}

// comdlg32, loaded the first time the save dialog is needed rather than with
// the program: under Wine, comdlg32 and the shell libraries it brings in cost
// about 0.2 s of start-up. Both null if it cannot be loaded.
struct CommonDialogs {
  BOOL(WINAPI* getSaveFileName)(OPENFILENAMEA*) = nullptr;
  DWORD(WINAPI* extendedError)() = nullptr;
};

const CommonDialogs& LoadCommonDialogs() {
  static const CommonDialogs dialogs = {
      LateFunction<decltype(CommonDialogs::getSaveFileName)>("comdlg32.dll", "GetSaveFileNameA"),
      LateFunction<decltype(CommonDialogs::extendedError)>("comdlg32.dll", "CommDlgExtendedError")};
  return dialogs;
}

// A right answer: announce it, ask for the file, record the bâton there.
int AwardFromSaveDialog(HWND dialog, HWND mainDialog) {
  MessageBoxA(dialog, riddletext::kWon, riddletext::kWonCaption, kBoxFlags | MB_ICONINFORMATION);
  SetStatus(mainDialog, riddletext::kWonStatus);

  char path[kPathSize] = {};
  OPENFILENAMEA request = RiddleSaveRequest(dialog, path);
  const CommonDialogs& dialogs = LoadCommonDialogs();
  bool refused = false;
  request.lCustData = reinterpret_cast<LPARAM>(&refused);
  const bool chosen = dialogs.getSaveFileName && dialogs.getSaveFileName(&request);
  // A name that fills the buffer without its zero is no name: never read past it.
  const bool terminated = memchr(path, '\0', sizeof path) != nullptr;
  if (!chosen || !terminated) {
    // A cancel says nothing; a failure must not leave the win on the status line.
    if (refused || !terminated || !dialogs.extendedError || dialogs.extendedError() != 0) {
      MessageBoxA(dialog, riddletext::kSaveDialogFailed, riddletext::kSaveDialogFailedCaption,
                  kBoxFlags | MB_ICONERROR);
      SetStatus(mainDialog, riddletext::kNotSaved);
    }
    return 1;
  }

  char* answer = ReadAnswer(dialog);
  SYSTEMTIME now;
  GetLocalTime(&now);
  Award award = AwardBaton(path, answer ? answer : "", now);
  free(answer);

  if (const char* status = AwardStatusText(award.result)) SetStatus(mainDialog, status);
  if (char* message = AwardMessage(award)) {
    MessageBoxA(dialog, message, riddletext::kWonCaption, kBoxFlags | MB_ICONINFORMATION);
    free(message);
  }
  FreeAward(&award);
  return 1;
}

}  // namespace

OPENFILENAMEA RiddleSaveRequest(HWND owner, char* path) {
  OPENFILENAMEA request = {};
  request.lStructSize = kSaveRequestSize;
  request.hwndOwner = owner;
  request.lpstrFilter = riddletext::kSaveFilter;
  request.lpstrFile = path;
  request.nMaxFile = kPathSize;
  request.lpstrTitle = riddletext::kSaveTitle;
  request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  request.lpfnHook = SaveDialogHook;
  return request;
}

int CheckRiddleAnswer(HWND dialog, HWND mainDialog) {
  char* typed = ReadAnswer(dialog);
  const AnswerVerdict verdict = typed ? JudgeAnswer(typed) : AnswerVerdict::kTooShort;
  free(typed);

  switch (verdict) {
    case AnswerVerdict::kTooShort:
      MessageBoxA(dialog, riddletext::kTooShort, riddletext::kTooShortCaption,
                  kBoxFlags | MB_ICONEXCLAMATION);
      SetStatus(mainDialog, riddletext::kTooShort);
      return 0;
    case AnswerVerdict::kNotVortigo:
      SetStatus(mainDialog, riddletext::kNotVortigo);
      return 0;
    case AnswerVerdict::kHap:
      SetStatus(mainDialog, riddletext::kHap);
      return 0;
    case AnswerVerdict::kWrong:
      MessageBoxA(dialog, riddletext::kWrong, riddletext::kWrongCaption, kBoxFlags | MB_ICONERROR);
      SetStatus(mainDialog, riddletext::kWrongStatus);
      return 0;
    case AnswerVerdict::kRight:
      break;
  }
  return AwardFromSaveDialog(dialog, mainDialog);
}

INT_PTR CALLBACK RiddleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      riddleModule = GetModuleHandleA(nullptr);
      DecorateDialog(dialog, riddleModule, kLook);
      return TRUE;  // the focus goes to the answer field, the first tab stop
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != 0) return TRUE;
      if (LOWORD(wParam) == IDC_ANSWER_KNOWN) {
        if (CheckRiddleAnswer(dialog, mainDialogHandle)) SendMessageA(dialog, WM_CLOSE, 0, 0);
      } else if (LOWORD(wParam) == IDC_LOL) {
        SetStatus(mainDialogHandle, riddletext::kLol);
        SendMessageA(dialog, WM_CLOSE, 0, 0);
      }
      return TRUE;  // IDCANCEL from Escape included: nothing
    case WM_CLOSE:
      EndDialog(dialog, 1);
      return TRUE;
    default:
      return FALSE;
  }
}
