#pragma once
#include <windows.h>

#include <commdlg.h>

// Dialog procedure of the riddle dialog, resource 102.
INT_PTR CALLBACK RiddleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Judges the answer field of `dialog` and, for a right answer, runs the award
// into a file chosen in a save dialog. Writes outcomes on the status line of
// `mainDialog`. Returns 1 when the riddle dialog is to close, 0 to keep it.
int CheckRiddleAnswer(HWND dialog, HWND mainDialog);

// The save dialog's request: `path` is the 260-byte buffer that receives the choice.
OPENFILENAMEA RiddleSaveRequest(HWND owner, char* path);
