/*
 * Checks the key stream shared through keyStream. Each byte is scrambled by subtracting the
 * current key byte modulo 256 and descrambled by adding it back. After each byte the stream steps
 * one place, cycling through the key and then its terminating zero byte. With no key installed,
 * bytes pass through unchanged.
 */
#include "riddle/key_stream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Seven key letters plus the zero byte give a period of eight, so sixteen peeks see the cycle
// twice.
TEST(KeyStream, VisitsTheZeroByteSoThePeriodIsLengthPlusOne) {
  ASSERT_TRUE(SetStreamKey("ABCDEFG"));
  EXPECT_EQ(keyStream.keyLength, 7u);
  std::string seen;
  for (int i = 0; i < 16; ++i) {
    seen += static_cast<char>(PeekKeyByte());
    AdvanceKeyStream();
  }
  EXPECT_EQ(seen, std::string("ABCDEFG\0ABCDEFG\0", 16));
  ReleaseKeyStream();
}

TEST(KeyStream, DescrambleUndoesScrambleForEveryByteAtEveryPosition) {
  for (unsigned position = 0; position < 8; ++position) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      ASSERT_TRUE(ResetKeyStream());
      for (unsigned i = 0; i < position; ++i) AdvanceKeyStream();
      const uint8_t stored = ScrambleByte(static_cast<uint8_t>(byte));
      // The expected value is the byte minus the key byte at that position, read from the key with
      // its zero byte appended; for example, 0x05 against key byte 0x07 wraps to 0xFE.
      EXPECT_EQ(stored, static_cast<uint8_t>(byte - static_cast<uint8_t>(
                                                        (batonKeyText + std::string(1, '\0'))[position])));
      ASSERT_TRUE(ResetKeyStream());
      for (unsigned i = 0; i < position; ++i) AdvanceKeyStream();
      ASSERT_EQ(DescrambleByte(stored), byte) << "position " << position;
    }
  }
  ReleaseKeyStream();
}

TEST(KeyStream, BuffersAdvanceInAscendingOrderAndResetRestartsAtZero) {
  ASSERT_TRUE(SetStreamKey("\x01\x02\x03"));
  uint8_t bytes[6] = {10, 10, 10, 10, 10, 10};
  ScrambleBuffer(bytes, 3);
  EXPECT_EQ(keyStream.position, 3u);
  ScrambleBuffer(bytes + 3, 3);
  const uint8_t expected[6] = {9, 8, 7, 10, 9, 8};  // key 1 2 3 0 1 2
  EXPECT_EQ(0, memcmp(bytes, expected, 6));
  // Six bytes have advanced a period of four, so key index 2 comes next; for example, 9+3=12 and
  // 10+2=12.
  DescrambleBuffer(bytes, 6);  // from position 2: keys 3 0 1 2 3 0
  const uint8_t twice[6] = {12, 8, 8, 12, 12, 8};
  EXPECT_EQ(0, memcmp(bytes, twice, 6));
  ASSERT_TRUE(ResetKeyStream());
  EXPECT_EQ(keyStream.position, 0u);
  EXPECT_STREQ(keyStream.key, batonKeyText);
  ReleaseKeyStream();
}

TEST(KeyStream, EmptyStreamLeavesBytesAsTheyAreInsteadOfReadingNull) {
  ReleaseKeyStream();
  EXPECT_EQ(keyStream.key, nullptr);
  // With key null, both directions return 0x41 and the position stays 0.
  EXPECT_EQ(ScrambleByte(0x41), 0x41);
  EXPECT_EQ(DescrambleByte(0x41), 0x41);
  uint8_t bytes[3] = {1, 2, 3};
  ScrambleBuffer(bytes, 3);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(keyStream.position, 0u);
  ClearKeyStream();  // start-up: nothing installed, nothing freed
  EXPECT_EQ(PeekKeyByte(), 0);
}

}  // namespace
