// The window icon helper, in this process: the dialogs' own icons cannot be
// read from another process under Wine, so the end-to-end tests do not see them.
#include <gtest/gtest.h>

#include <vector>

#include "win/window_icon.h"

namespace {

// Both WM_GETICON sizes are compared with the handle LoadIconA returns for the system icon. The
// test expects SetWindowIcon to hand the window that same icon for small and big alike.
TEST(SetWindowIcon, GivesTheSmallAndTheBigIconTheSameResource) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  // The system's application icon stands for one of the program's.
  const HICON expected = LoadIconA(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(expected);
  // The null module together with the low word of IDI_APPLICATION lets the program's helper be
  // checked against a system icon.
  SetWindowIcon(window, nullptr, LOWORD(IDI_APPLICATION));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)), expected);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)), expected);
  DestroyWindow(window);
}

// Each asked size is checked on the bitmap of the icon the button shows. A second pass then checks
// that the same handles come back.
TEST(SetButtonIcon, PutsTheIconAtTheAskedSizeOnTheButton) {
  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(dialog);
  const int kButton = 401;
  HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_PUSHBUTTON | BS_ICON, 0, 0, 40, 40,
                                dialog, reinterpret_cast<HMENU>(kButton), GetModuleHandleA(nullptr),
                                nullptr);
  ASSERT_TRUE(button);
  struct Size {
    int width, height;
  } sizes[] = {{15, 15}, {24, 16}};
  std::vector<HICON> shown;
  for (const Size& size : sizes) {
    SetButtonIcon(dialog, kButton, nullptr, LOWORD(IDI_APPLICATION), size.width, size.height);
    HICON icon = reinterpret_cast<HICON>(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_TRUE(icon) << size.width << "x" << size.height;
    shown.push_back(icon);
    ICONINFO info = {};
    // GetIconInfo makes bitmap copies that the caller must delete, which the end of the loop does.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size.width);
    // A monochrome icon has no colour bitmap; its mask stacks the AND and XOR masks, so it is
    // twice the icon's height.
    EXPECT_EQ(bitmap.bmHeight, info.hbmColor ? size.height : 2 * size.height);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  // Set again, as a dialog opened again does: the picture loaded the first
  // time, not one more icon that nothing would destroy.
  for (size_t i = 0; i < shown.size(); ++i) {
    SetButtonIcon(dialog, kButton, nullptr, LOWORD(IDI_APPLICATION), sizes[i].width,
                  sizes[i].height);
    // The same handle for each size shows the earlier icon was kept, not loaded again.
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(button, BM_GETIMAGE, IMAGE_ICON, 0)), shown[i])
        << sizes[i].width << "x" << sizes[i].height;
  }
  DestroyWindow(dialog);
}

// DecorateDialog takes the title, the window icon id, a ButtonIcon table of button id, icon id,
// width and height, and the table's length.
TEST(DecorateDialog, GivesTheTitleWindowIconAndEveryButtonIconOfTheTable) {
  HWND dialog = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(dialog);
  const ButtonIcon buttons[] = {{411, LOWORD(IDI_APPLICATION), 15, 15},
                                {412, LOWORD(IDI_APPLICATION), 16, 29}};
  for (const ButtonIcon& entry : buttons) {
    // Each button's id is passed as its HMENU, which is how SendDlgItemMessageA finds it by id
    // below.
    ASSERT_TRUE(CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_PUSHBUTTON | BS_ICON, 0, 0, 40, 40,
                                dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.button)),
                                GetModuleHandleA(nullptr), nullptr));
  }
  DecorateDialog(dialog, nullptr, {"Votez", LOWORD(IDI_APPLICATION), buttons, 2});
  char title[16] = {};
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Votez");
  // Only the big icon is compared here; the SetWindowIcon test already covers both sizes.
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0)),
            LoadIconA(nullptr, IDI_APPLICATION));
  for (const ButtonIcon& entry : buttons) {
    // Only the presence of an image is checked here; sizes are covered by the SetButtonIcon test.
    EXPECT_TRUE(SendDlgItemMessageA(dialog, entry.button, BM_GETIMAGE, IMAGE_ICON, 0)) << entry.button;
  }
  DestroyWindow(dialog);
}

}  // namespace
