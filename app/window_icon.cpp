/*
 * Loads one icon resource and sets it as both the window's small and big icon.
 */
#include "app/window_icon.h"

void SetWindowIcon(HWND window, HINSTANCE module, int icon) {
  HICON handle = LoadIconA(module, MAKEINTRESOURCEA(icon));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(handle));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
}
