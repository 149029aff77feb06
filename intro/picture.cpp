#include "intro/picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

namespace {

size_t PixelBytes(int width, int height, int channels) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
}

bool HasAlpha(const Picture& picture) { return picture.channels == 2 || picture.channels == 4; }

}  // namespace

bool DecodePicture(const uint8_t* bytes, size_t size, Picture* picture, std::string* reason) {
  if (bytes == nullptr || size == 0) {
    *reason = "no picture data";
    return false;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    *reason = "picture data too large";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 0);
  if (pixels == nullptr) {
    const char* why = stbi_failure_reason();
    *reason = std::string("cannot decode picture: ") + (why ? why : "unknown format");
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->channels = channels;
  picture->pixels.assign(pixels, pixels + PixelBytes(width, height, channels));
  stbi_image_free(pixels);
  return true;
}

void FlipRows(Picture* picture) {
  const size_t rowBytes = PixelBytes(picture->width, 1, picture->channels);
  uint8_t* top = picture->pixels.data();
  uint8_t* bottom = top + rowBytes * (picture->height > 0 ? picture->height - 1 : 0);
  for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
    std::swap_ranges(top, top + rowBytes, bottom);
  }
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int PowerOfTwoAtLeast(int value) {
  int power = 1;
  while (power < value && power <= INT_MAX / 2) power *= 2;
  return power;
}

bool RescaleToPowerOfTwo(Picture* picture, std::string* reason) {
  const int width = PowerOfTwoAtLeast(picture->width);
  const int height = PowerOfTwoAtLeast(picture->height);
  if (width == picture->width && height == picture->height) return true;
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    *reason = "picture too large to rescale to a power of two";
    return false;
  }
  std::vector<uint8_t> scaled(PixelBytes(width, height, picture->channels));
  const int alpha = HasAlpha(*picture) ? picture->channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
  if (!stbir_resize_uint8_generic(picture->pixels.data(), picture->width, picture->height, 0,
                                  scaled.data(), width, height, 0, picture->channels, alpha, 0,
                                  STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                                  nullptr)) {
    *reason = "cannot rescale picture";
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->pixels.swap(scaled);
  return true;
}

void ClampNtscSafe(Picture* picture) {
  const int colours = HasAlpha(*picture) ? picture->channels - 1 : picture->channels;
  const size_t count = PixelBytes(picture->width, picture->height, 1);
  uint8_t* pixel = picture->pixels.data();
  for (size_t i = 0; i < count; ++i, pixel += picture->channels) {
    for (int c = 0; c < colours; ++c) pixel[c] = std::clamp<uint8_t>(pixel[c], 16, 235);
  }
}
