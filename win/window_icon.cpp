#include "win/window_icon.h"

#include <vector>

void SetWindowIcon(HWND window, HINSTANCE module, int icon) {
  HICON handle = LoadIconA(module, MAKEINTRESOURCEA(icon));
  SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(handle));
  SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(handle));
}

void SetButtonIcon(HWND dialog, int button, HINSTANCE module, int icon, int width, int height) {
  // A button does not own its image, and the vote and riddle dialogs set
  // theirs at every opening: each picture is loaded once for the process, so
  // that openings do not pile up icons that nothing destroys.
  struct Loaded {
    HINSTANCE module;
    int icon, width, height;
    HANDLE image;
  };
  static std::vector<Loaded> loaded;
  HANDLE image = nullptr;
  for (const Loaded& entry : loaded) {
    if (entry.module == module && entry.icon == icon && entry.width == width &&
        entry.height == height) {
      image = entry.image;
    }
  }
  if (!image) {
    image = LoadImageA(module, MAKEINTRESOURCEA(icon), IMAGE_ICON, width, height, LR_DEFAULTCOLOR);
    if (image) loaded.push_back({module, icon, width, height, image});
  }
  SendDlgItemMessageA(dialog, button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

void DecorateDialog(HWND dialog, HINSTANCE module, const DialogLook& look) {
  SetWindowTextA(dialog, look.title);
  SetWindowIcon(dialog, module, look.windowIcon);
  for (size_t i = 0; i < look.buttonIconCount; ++i) {
    const ButtonIcon& entry = look.buttonIcons[i];
    SetButtonIcon(dialog, entry.button, module, entry.icon, entry.width, entry.height);
  }
}
