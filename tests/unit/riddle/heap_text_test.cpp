/*
 * Checks that LowerAscii lowers only the ASCII capitals A to Z in place, and that AppendText
 * starts from null and chains its returned buffer.
 */
#include "riddle/heap_text.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

TEST(HeapText, LowerAsciiFoldsOnlyAsciiCapitals) {
  char text[] = "0X75 HaP @[`{ \xC9\xE9 AZ";
  LowerAscii(text);
  EXPECT_STREQ(text, "0x75 hap @[`{ \xC9\xE9 az");
}

TEST(HeapText, AppendTextChainsFromNull) {
  char* text = AppendText(nullptr, nullptr);
  EXPECT_STREQ(text, "");
  text = AppendText(AppendText(text, "bob"), " + 1");
  EXPECT_STREQ(text, "bob + 1");
  free(text);
}

}  // namespace
