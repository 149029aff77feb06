// Placeholder vote dialog until the credits land.
#include "calculator/vote_dialog.h"

#include "resources/resource.h"

// Only a click notification, code 0, from IDC_VOTE_OK ends the dialog, with result 1; other
// messages return FALSE for default handling.
INT_PTR CALLBACK VoteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_VOTE_OK && HIWORD(wParam) == 0) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}
