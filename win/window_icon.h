#pragma once
#include <windows.h>

// Shows icon resource `icon` of `module` in `window`'s title bar and in the
// task switcher (the small and the big icon alike).
void SetWindowIcon(HWND window, HINSTANCE module, int icon);

// Shows icon resource `icon` of `module`, at `width` x `height` pixels, on the
// push button `button` (BS_ICON) of `dialog`. Each picture is loaded once per
// process and kept: a dialog opened again gets the same image.
void SetButtonIcon(HWND dialog, int button, HINSTANCE module, int icon, int width, int height);
