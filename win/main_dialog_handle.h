#pragma once
#include <windows.h>

// The main dialog, set once at start-up; the riddle writes the status line through it.
extern HWND mainDialogHandle;
