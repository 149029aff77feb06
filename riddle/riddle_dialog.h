#pragma once
#include <windows.h>

INT_PTR CALLBACK RiddleDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
