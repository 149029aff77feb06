#include "riddle/riddle_dialog.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <dlgs.h>

#include "resources/resource.h"
#include "riddle/award.h"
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

// Limits the save dialog's file name field to what fits the path buffer with
// the folder it shows: longer names never reach the dialog's own code, which
// cannot take them (under Wine it overflows its buffers).
void LimitFileName(HWND saveDialog) {
  char folder[1024] = "";
  // The folder's size with its zero; 0 or less when no folder of the disk is shown.
  const LRESULT size =
      SendMessageA(saveDialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  const int room = size <= 0                              ? SaveNameRoom("")
                   : size > static_cast<LRESULT>(sizeof folder) ? 1
                                                          : SaveNameRoom(folder);
  HWND field = GetDlgItem(saveDialog, cmb13);
  const bool combo = field != nullptr;
  if (!combo) field = GetDlgItem(saveDialog, edt1);
  if (!field) return;
  SendMessageA(field, combo ? CB_LIMITTEXT : EM_LIMITTEXT, static_cast<WPARAM>(room), 0);
  // A name typed before going to a deeper folder may no longer fit.
  if (GetWindowTextLengthA(field) > room) {
    char* text = static_cast<char*>(calloc(static_cast<size_t>(room) + 1, 1));
    if (text) {
      GetWindowTextA(field, text, room + 1);
      SetWindowTextA(field, text);
      free(text);
    }
  }
}

// Explorer-style hook of the save dialog (its own empty child dialog, so the
// dialog keeps its look): keeps the name field's limit up to date.
UINT_PTR CALLBACK SaveDialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == CDN_INITDONE || code == CDN_FOLDERCHANGE) LimitFileName(GetParent(hook));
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
  static const CommonDialogs dialogs = [] {
    CommonDialogs loaded;
    if (const HMODULE library = LoadLibraryA("comdlg32.dll")) {
      loaded.getSaveFileName = reinterpret_cast<decltype(loaded.getSaveFileName)>(
          reinterpret_cast<void*>(GetProcAddress(library, "GetSaveFileNameA")));
      loaded.extendedError = reinterpret_cast<decltype(loaded.extendedError)>(
          reinterpret_cast<void*>(GetProcAddress(library, "CommDlgExtendedError")));
    }
    return loaded;
  }();
  return dialogs;
}

// A right answer: announce it, ask for the file, record the bâton there.
int AwardFromSaveDialog(HWND dialog, HWND mainDialog) {
  MessageBoxA(dialog, riddletext::kWon, riddletext::kWonCaption, kBoxFlags | MB_ICONINFORMATION);
  SetStatus(mainDialog, riddletext::kWonStatus);

  char path[kPathSize] = {};
  OPENFILENAMEA request = RiddleSaveRequest(dialog, path);
  const CommonDialogs& dialogs = LoadCommonDialogs();
  const bool chosen = dialogs.getSaveFileName && dialogs.getSaveFileName(&request);
  // A name that fills the buffer without its zero is no name: never read past it.
  const bool terminated = memchr(path, '\0', sizeof path) != nullptr;
  if (!chosen || !terminated) {
    // A cancel says nothing; a failure must not leave the win on the status line.
    if (!terminated || !dialogs.extendedError || dialogs.extendedError() != 0) {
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
