/*
 * Runs the vote dialog, which closes only through the OK button. The other button and the close
 * box each answer with a message box, and the IDCANCEL that Escape sends falls through to nothing.
 */
#include "app/vote_dialog.h"

#include <iterator>

#include "win/window_icon.h"
#include "resources/resource.h"

namespace {

HINSTANCE voteModule;

const ButtonIcon kButtonIcons[] = {
    {IDC_VOTE_NEVER, IDI_SMILE, 15, 15},
    {IDC_VOTE_OK, IDI_COOL, 15, 15},
};
const DialogLook kLook = {"Votez BDE KZ313 !!!", IDI_CHIP8, kButtonIcons, std::size(kButtonIcons)};

const char* const kOutOfOrder =
    " Désolé mais ce bouton est en panne veuillez utiliser l'autre bouton ;o)";
const char* const kNoEscape =
    " Tu croyais pouvoir quitter cette fenêtre sans VOTAI ? et bien désolé mais c'est raté...";

}  // namespace

INT_PTR CALLBACK VoteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      voteModule = GetModuleHandleA(nullptr);
      DecorateDialog(dialog, voteModule, kLook);
      return TRUE;
    }
    case WM_COMMAND:
      // Only clicks (notification 0) act; every other notification is swallowed.
      if (HIWORD(wParam) != 0) return TRUE;
      if (LOWORD(wParam) == IDC_VOTE_OK) {
        // Ends the modal loop, so the caller's DialogBoxParamA returns 1.
        EndDialog(dialog, 1);
      } else if (LOWORD(wParam) == IDC_VOTE_NEVER) {
        MessageBoxA(dialog, kOutOfOrder, "Non Merci !", MB_OK | MB_ICONERROR);
      }
      return TRUE;  // IDCANCEL from Escape included: nothing
    case WM_CLOSE:
      MessageBoxA(dialog, kNoEscape, "Petit malin...", MB_OK | MB_ICONWARNING);
      return TRUE;
    default:
      return FALSE;
  }
}
