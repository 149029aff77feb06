/*
 * Runs the main dialog. On WM_INITDIALOG it records the module, decorates the dialog, makes the
 * dark brush for its edit fields and creates the view window inside the frame control. Clicks go
 * through OnCommand to the calculator, the schematic toggle, the modal vote and riddle dialogs, or
 * Quit. The title-bar cross only shows a refusal, so Quit is the way out: it deletes the brush and
 * posts WM_QUIT, which ends the program's message-and-frame loop.
 */
#include "app/main_dialog.h"

#include <cstdlib>
#include <iterator>

#include "app/vote_dialog.h"
#include "calculator/charger_tips.h"
#include "calculator/solve_l200.h"
#include "intro/intro.h"
#include "resources/resource.h"
#include "riddle/riddle_dialog.h"
#include "win/window_icon.h"

namespace {

HINSTANCE mainModule;
// Created once at init and handed to every edit field in WM_CTLCOLOREDIT, so it must live until
// Quit deletes it.
HBRUSH darkBrush;

const COLORREF kFieldBackground = RGB(42, 42, 42);
const COLORREF kFieldText = RGB(242, 242, 242);

const char* const kCloseRefusal =
    " Après plusieurs tentatives il apparait que cliquer sur cette croix se révèle inefficace "
    "pour fermer le programme... Mieux vaut utiliser le bouton 'Quitter' non ?";

// Icons beside the button captions, in the order they are installed.
const ButtonIcon kButtonIcons[] = {
    {IDC_GENERATE, IDI_REGULATOR, 32, 32},
    {IDC_RIDDLE, IDI_QUESTION_BOX, 15, 15},
    {IDC_HEROES, IDI_HERO, 16, 29},
    {IDC_QUIT, IDI_NO_ENTRY, 18, 18},  // the 15 x 15 sign, scaled
    {IDC_SCHEMATIC, IDI_MAP, 32, 32},
};
const DialogLook kLook = {"Voltamire", IDI_REGULATOR, kButtonIcons, std::size(kButtonIcons)};

void SetStatus(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_STATUS, text); }

void InitMainDialog(HWND dialog) {
  mainModule = GetModuleHandleA(nullptr);
  DecorateDialog(dialog, mainModule, kLook);

  darkBrush = CreateSolidBrush(kFieldBackground);
  SetStatus(dialog, "Chargement cracktro...");
  CreateViewWindow(mainModule, GetDlgItem(dialog, IDC_VIEW_FRAME));
}

void Calculate(HWND dialog) {
  char r1[100];
  char vout[100];
  char iout[100];
  // Each read is capped at 99 characters plus the terminator, and longer entries are cut.
  GetDlgItemTextA(dialog, IDC_R1, r1, sizeof r1);
  GetDlgItemTextA(dialog, IDC_VOUT, vout, sizeof vout);
  GetDlgItemTextA(dialog, IDC_IOUT, iout, sizeof iout);

  HideRscWarning();
  const L200Outcome outcome = SolveL200(r1, vout, iout);
  // On failure only the status changes, and R2 and RSC keep whatever they showed before.
  if (!outcome.solved) {
    SetStatus(dialog, outcome.message);
    return;
  }
  if (outcome.lowCurrentWarning) {
    MessageBoxA(dialog, l200text::kLowCurrentWarning, l200text::kLowCurrentCaption,
                MB_OK | MB_ICONWARNING);
  }
  SetStatus(dialog, l200text::kSolving);
  SetStatus(dialog, l200text::kSolved);

  char number[16];
  // 16 bytes hold any int in base 10 (at most 11 characters and a null). The buffer can be reused
  // because SetDlgItemTextA has already taken the text before the next _itoa.
  SetDlgItemTextA(dialog, IDC_R2, _itoa(outcome.r2, number, 10));
  SetDlgItemTextA(dialog, IDC_RSC, _itoa(outcome.rsc, number, 10));
  SetStatus(dialog, outcome.message);
  ShowChargerTips(dialog, outcome);
}

void Quit(HWND dialog) {
  DeleteObject(darkBrush);
  EndDialog(dialog, 1);
  PostQuitMessage(0);
}

void OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_GENERATE:
      Calculate(dialog);
      break;
    case IDC_SCHEMATIC:
      ToggleSchematic();
      break;
    case IDC_HEROES:
    case IDC_VIEW_FRAME:
      // DialogBoxParamA runs its own message loop and returns only when the vote dialog ends, so
      // no frame is rendered until then.
      DialogBoxParamA(mainModule, MAKEINTRESOURCEA(IDD_VOTE), nullptr, VoteDlgProc, 0);
      break;
    case IDC_RIDDLE:
      DialogBoxParamA(mainModule, MAKEINTRESOURCEA(IDD_RIDDLE), nullptr, RiddleDlgProc, 0);
      break;
    case IDC_QUIT:
      Quit(dialog);
      break;
    default:
      break;
  }
}

}  // namespace

INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitMainDialog(dialog);
      return TRUE;
    case WM_CLOSE:
      MessageBoxA(dialog, kCloseRefusal, "Echec !", MB_OK | MB_ICONWARNING);
      return TRUE;
    case WM_COMMAND:
      // Notification code 0 is a click or a menu pick. Accelerator and edit notifications carry
      // other codes and are ignored.
      if (HIWORD(wParam) == 0) OnCommand(dialog, LOWORD(wParam));
      return TRUE;
    case WM_ACTIVATE:
      // A balloon pointing into a window that left the front would float alone.
      if (LOWORD(wParam) == WA_INACTIVE) HideRscWarning();
      return FALSE;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkColor(dc, kFieldBackground);
      SetTextColor(dc, kFieldText);
      return reinterpret_cast<INT_PTR>(darkBrush);
    }
    default:
      (void)lParam;
      return FALSE;
  }
}
