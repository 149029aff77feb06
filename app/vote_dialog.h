#pragma once
#include <windows.h>

// Dialog procedure of the vote (credits) dialog, resource 101.
INT_PTR CALLBACK VoteDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
