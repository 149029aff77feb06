#pragma once
#include <windows.h>

// Shows icon resource `icon` of `module` in `window`'s title bar and in the
// task switcher (the small and the big icon alike).
void SetWindowIcon(HWND window, HINSTANCE module, int icon);
