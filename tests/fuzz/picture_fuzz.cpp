// libFuzzer entry point for the picture decoders (make fuzz-picture).
#include "tests/fuzz/picture_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ExercisePictureLoader(data, size);
  return 0;
}
