// The window icon helper, in this process: the dialogs' own icons cannot be
// read from another process under Wine, so the end-to-end tests do not see them.
#include <gtest/gtest.h>

#include "app/window_icon.h"

namespace {

TEST(SetWindowIcon, GivesTheSmallAndTheBigIconTheSameResource) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(window);
  // The system's application icon stands for one of the program's.
  const HICON expected = LoadIconA(nullptr, IDI_APPLICATION);
  ASSERT_TRUE(expected);
  SetWindowIcon(window, nullptr, LOWORD(IDI_APPLICATION));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_SMALL, 0)), expected);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)), expected);
  DestroyWindow(window);
}

}  // namespace
