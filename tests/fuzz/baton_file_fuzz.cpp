// libFuzzer target for the bâton file reader: any input must give one of the
// reader's codes without a crash, leak or overrun, and a file that reads must
// read back the same after being written again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "riddle/baton_file.h"

namespace {

bool SameText(const char* a, const char* b) { return strcmp(a, b) == 0; }

bool SameFile(const BatonFile& a, const BatonFile& b) {
  if (!SameText(a.owner, b.owner) || a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i) {
    const BatonRecord& x = a.records[i];
    const BatonRecord& y = b.records[i];
    if (!SameText(x.riddleId, y.riddleId) || !SameText(x.question, y.question) ||
        !SameText(x.author, y.author) || !SameText(x.answer, y.answer) ||
        memcmp(&x.time, &y.time, sizeof x.time) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!in) return 0;
  BatonFile file;
  const int code = ReadBatonFile(in, &file);
  fclose(in);
  if (code != kBatonFileRead && code != kBatonLaterVersion && code != kBatonAltered &&
      code != kBatonForeign) {
    abort();
  }
  if (code != kBatonFileRead) {
    if (file.owner || file.records || file.count) abort();
    return 0;
  }

  char* written = nullptr;
  size_t writtenSize = 0;
  FILE* out = open_memstream(&written, &writtenSize);
  if (!WriteBatonFile(out, file)) abort();
  fclose(out);
  FILE* again = fmemopen(written, writtenSize, "rb");
  BatonFile reread;
  if (ReadBatonFile(again, &reread) != kBatonFileRead || !SameFile(file, reread)) abort();
  fclose(again);
  free(written);
  FreeBatonFile(&reread);
  FreeBatonFile(&file);
  return 0;
}
