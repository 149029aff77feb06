#pragma once
#include <cstdint>

// Repeating additive key stream that scrambles the bâton files' payload.
struct KeyStream {
  char* key;           // heap copy of the key text with its zero byte; null when empty
  uint32_t keyLength;  // characters of the key, zero byte not counted
  uint32_t position;   // 0..keyLength, the zero byte included
};

extern KeyStream keyStream;

void ClearKeyStream();
