#pragma once
#include <cstddef>
#include <cstdint>

// Repeating additive key stream that scrambles the bâton files' payload.
// The stream visits the key's zero byte too, so its period is keyLength + 1.
struct KeyStream {
  char* key;           // heap copy of the key text with its zero byte; null when empty
  uint32_t keyLength;  // characters of the key, zero byte not counted
  uint32_t position;   // 0..keyLength, the zero byte included
};

extern KeyStream keyStream;

// The key text built into the program (7 printable ASCII characters).
extern const char batonKeyText[];

// Forgets the key without freeing it (start-up, when nothing is installed yet).
void ClearKeyStream();
// Frees the installed key, if any, and empties the stream.
void ReleaseKeyStream();
// Installs a copy of `text` as the key, at position 0. False if out of memory
// (the stream is then empty).
bool SetStreamKey(const char* text);
// Installs the built-in key at position 0.
bool ResetKeyStream();

// The key byte at the current position; 0 while no key is installed, so an
// empty stream leaves bytes unchanged instead of reading through null.
uint8_t PeekKeyByte();
void AdvanceKeyStream();
uint8_t DescrambleByte(uint8_t byte);
uint8_t ScrambleByte(uint8_t byte);
void DescrambleBuffer(void* buffer, size_t size);
void ScrambleBuffer(void* buffer, size_t size);
