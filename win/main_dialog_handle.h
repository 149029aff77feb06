#pragma once
#include <windows.h>

// The main dialog, set once by the shell at start-up; the riddle dialog
// writes the status line through it. Defined here, below every user, so the
// program, the tests and the tools all link the one definition.
extern HWND mainDialogHandle;
