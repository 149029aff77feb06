// Placeholder riddle dialog until the award flow lands.
#include "riddle/riddle_dialog.h"

INT_PTR CALLBACK RiddleDlgProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_CLOSE) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}
