#include "riddle/key_stream.h"

KeyStream keyStream;

void ClearKeyStream() {
  keyStream.key = nullptr;
  keyStream.keyLength = 0;
  keyStream.position = 0;
}
