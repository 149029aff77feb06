/*
 * Helpers for zero-terminated texts: ASCII lower-casing in place, and appending on the heap.
 */
#include "riddle/heap_text.h"

#include <cstdlib>
#include <cstring>

void LowerAscii(char* text) {
  for (; *text; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text + 32);
  }
}

char* AppendText(char* text, const char* tail) {
  const size_t length = text ? strlen(text) : 0;
  const size_t tailLength = tail ? strlen(tail) : 0;
  // realloc of null allocates fresh, so a null text starts a new buffer.
  char* grown = static_cast<char*>(realloc(text, length + tailLength + 1));
  if (!grown) {
    free(text);
    return nullptr;
  }
  if (tailLength) memcpy(grown + length, tail, tailLength);
  grown[length + tailLength] = '\0';
  return grown;
}
