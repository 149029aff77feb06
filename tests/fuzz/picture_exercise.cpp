/*
 * Calls PrepareTexture twice, first without S3TC and then with it, with all four texture flags
 * set. It aborts only when a call returns false and leaves the reason empty.
 */
#include "tests/fuzz/picture_exercise.h"

#include <cstdlib>
#include <string>

#include "intro/texture_data.h"

void ExercisePictureLoader(const uint8_t* bytes, size_t size) {
  const unsigned everything = kTexturePowerOfTwo | kTextureInvertY | kTextureCompress |
                              kTextureNtscSafe;
  for (bool s3tc : {false, true}) {
    TextureData texture;
    std::string reason;
    if (!PrepareTexture(bytes, size, everything, s3tc, &texture, &reason) && reason.empty()) {
      std::abort();
    }
  }
}
