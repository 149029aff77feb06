// The save dialog's request (Windows build only).
#include <string>

#include <gtest/gtest.h>

#include "riddle/riddle_dialog.h"

namespace {

TEST(RiddleSaveRequest, AsksForAFileWithTheOldStructureSizeNoExtensionAndTheNameHook) {
  char path[260];
  const OPENFILENAMEA request = RiddleSaveRequest(reinterpret_cast<HWND>(0x1234), path);
  EXPECT_EQ(request.lStructSize, 76u);  // accepted by every Windows since 95
  EXPECT_EQ(request.hwndOwner, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(request.Flags, 0x80024u);   // OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLEHOOK
  EXPECT_NE(request.lpfnHook, nullptr);  // limits the name field to what fits
  EXPECT_EQ(request.lpTemplateName, nullptr);
  EXPECT_EQ(request.lpstrFile, path);
  EXPECT_EQ(request.nMaxFile, 260u);
  EXPECT_EQ(std::string(request.lpstrFilter, 16), std::string("B\xE2tons Files\0*\0\0", 16));
  EXPECT_STREQ(request.lpstrTitle, "Selectione le fichier des batons crypt\xE9" "es ou entre ton nom !");
  EXPECT_EQ(request.lpstrDefExt, nullptr);
  EXPECT_EQ(request.lpstrInitialDir, nullptr);
  EXPECT_EQ(request.nFilterIndex, 0u);
}

}  // namespace
