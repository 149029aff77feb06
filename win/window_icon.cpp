#include "win/window_icon.h"

void SetWindowIcon(HWND window, HINSTANCE module, int icon) {
  HICON handle = LoadIconA(module, MAKEINTRESOURCEA(icon));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(handle));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
}

void SetButtonIcon(HWND dialog, int button, HINSTANCE module, int icon, int width, int height) {
  HANDLE image =
      LoadImageA(module, MAKEINTRESOURCEA(icon), IMAGE_ICON, width, height, LR_DEFAULTCOLOR);
  SendDlgItemMessageA(dialog, button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}
