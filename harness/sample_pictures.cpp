/*
 * Builds small test pictures in memory and encodes them to file bytes. Pattern and Gradient fill
 * an interleaved pixel buffer row by row. MakeJpeg and MakeTga encode it through stb_image_write
 * into a byte vector via Append. MakeColourMappedTga goes through WriteTgaIndexedRle, and At reads
 * one channel back.
 */
#include "harness/sample_pictures.h"

#include "intro/tga_write.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// stb write callback: `context` is the vector given to the encoder, and chunks arrive in order, so
// appending each one leaves the whole file in it.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Picture Pattern(int width, int height, int channels) {
  Picture picture{width, height, channels, {}};
  for (int i = 0; i < width * height * channels; ++i) {
    // The cast wraps i * 7 modulo 256, and i / 251 shifts the sequence every 251 bytes; for
    // example i = 251 gives 1757 + 1 = 1758, stored as 222.
    picture.pixels.push_back(static_cast<uint8_t>(i * 7 + i / 251));
  }
  return picture;
}

Picture Gradient(int width, int height, int channels) {
  Picture picture{width, height, channels, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Channel 3 stays opaque at 255; the others rise with x and y. For example, width 100, x =
        // 50, y = 0, c = 1 gives 100 + 0 + 20 = 120.
        const int value = c == 3 ? 255 : (x * 200 / width + y * 50 / height + c * 20) % 256;
        picture.pixels.push_back(static_cast<uint8_t>(value));
      }
    }
  }
  return picture;
}

std::vector<uint8_t> MakeJpeg(const Picture& picture, int quality) {
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(Append, &out, picture.width, picture.height, picture.channels,
                         picture.pixels.data(), quality);
  return out;
}

std::vector<uint8_t> MakeTga(const Picture& picture) {
  std::vector<uint8_t> out;
  // This is a global stb setting, so run-length encoding stays on for every later TGA written in
  // the process.
  stbi_write_tga_with_rle = 1;
  stbi_write_tga_to_func(Append, &out, picture.width, picture.height, picture.channels,
                         picture.pixels.data());
  return out;
}

std::vector<uint8_t> MakeColourMappedTga(int width, int height,
                                         const std::vector<uint32_t>& paletteBgra,
                                         const std::vector<uint8_t>& indices, bool topDown) {
  std::vector<TgaColour> palette;
  for (uint32_t bgra : paletteBgra) {
    palette.push_back({uint8_t(bgra >> 16), uint8_t(bgra >> 8), uint8_t(bgra), uint8_t(bgra >> 24)});
  }
  return WriteTgaIndexedRle(indices, width, height, palette,
                            topDown ? TgaRows::kTopFirst : TgaRows::kBottomFirst);
}

int At(const Picture& picture, int x, int y, int channel) {
  // Converting y to size_t keeps y * width from overflowing int; there is no bounds check.
  return picture.pixels[(size_t(y) * picture.width + x) * picture.channels + channel];
}
