/*
 * Keeps one global repeating key and scrambles or descrambles bytes against it, one key position
 * per byte. Scrambling subtracts the key byte modulo 256 and descrambling adds it back. A file
 * reads back correctly only if both sides restart the stream with ResetKeyStream at the same point
 * and pass the same number of bytes through it.
 */
#include "riddle/key_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

// constexpr so that the static_assert below can check the build's key at compile time.
constexpr bool IsPrintableAscii(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  }
  return true;
}

}  // namespace

// Set by the build (CMake cache variable VOLTAMIRE_BATON_KEY).
const char batonKeyText[] = VOLTAMIRE_BATON_KEY;
// Eight bytes including the string's zero means exactly 7 characters.
static_assert(sizeof(VOLTAMIRE_BATON_KEY) == 8, "the baton key must be 7 characters");
static_assert(IsPrintableAscii(VOLTAMIRE_BATON_KEY, 7), "the baton key must be printable ASCII");

KeyStream keyStream;

void ClearKeyStream() {
  keyStream.key = nullptr;
  keyStream.keyLength = 0;
  keyStream.position = 0;
}

void ReleaseKeyStream() {
  free(keyStream.key);
  ClearKeyStream();
}

// Releasing first means a failed allocation leaves an empty stream rather than the old key.
bool SetStreamKey(const char* text) {
  ReleaseKeyStream();
  const size_t length = strlen(text);
  if (length >= UINT32_MAX) return false;
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return false;
  memcpy(copy, text, length + 1);
  keyStream.key = copy;
  keyStream.keyLength = static_cast<uint32_t>(length);
  return true;
}

bool ResetKeyStream() { return SetStreamKey(batonKeyText); }

uint8_t PeekKeyByte() {
  // At position keyLength this reads the key's zero byte, so with a 7-character key every eighth
  // byte is stored unchanged.
  if (!keyStream.key || keyStream.position > keyStream.keyLength) return 0;
  return static_cast<uint8_t>(keyStream.key[keyStream.position]);
}

void AdvanceKeyStream() {
  keyStream.position += 1;
  if (keyStream.position > keyStream.keyLength) keyStream.position = 0;
}

uint8_t DescrambleByte(uint8_t byte) {
  // Addition modulo 256 undoes ScrambleByte: plain 0x10 with key byte 0x30 is stored as 0xE0, and
  // 0xE0 + 0x30 wraps back to 0x10.
  const uint8_t plain = static_cast<uint8_t>(byte + PeekKeyByte());
  AdvanceKeyStream();
  return plain;
}

uint8_t ScrambleByte(uint8_t byte) {
  const uint8_t stored = static_cast<uint8_t>(byte - PeekKeyByte());
  AdvanceKeyStream();
  return stored;
}

void DescrambleBuffer(void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < size; ++i) bytes[i] = DescrambleByte(bytes[i]);
}

void ScrambleBuffer(void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (size_t i = 0; i < size; ++i) bytes[i] = ScrambleByte(bytes[i]);
}
