#pragma once
#include <windows.h>

// Dialog procedure of the main dialog (resource 100).
INT_PTR CALLBACK MainDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
