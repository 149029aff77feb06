#pragma once
#include <windows.h>

#include <cstddef>

// Shows icon resource `icon` of `module` in `window`'s title bar and in the
// task switcher (the small and the big icon alike).
void SetWindowIcon(HWND window, HINSTANCE module, int icon);

// Shows icon resource `icon` of `module`, at `width` x `height` pixels, on the
// push button `button` (BS_ICON) of `dialog`. Each picture is loaded once per
// process and kept: a dialog opened again gets the same image.
void SetButtonIcon(HWND dialog, int button, HINSTANCE module, int icon, int width, int height);

// An icon beside a button's caption, at its size in pixels.
struct ButtonIcon {
  int button;
  int icon;
  int width;
  int height;
};

// How a dialog looks as it opens: its title, the icon in its title bar and
// task switcher, and the icons beside its buttons.
struct DialogLook {
  const char* title;
  int windowIcon;
  const ButtonIcon* buttonIcons;
  size_t buttonIconCount;
};

// Gives `dialog` its look, the icons taken from `module`'s resources.
void DecorateDialog(HWND dialog, HINSTANCE module, const DialogLook& look);
