/*
 * Builds small synthetic pictures and encodes them into in-memory files for the texture tests.
 * JPEG and TGA go through stb_image_write's callback writers, which append to a byte vector. The
 * colour-mapped, RLE-compressed TGA is assembled byte by byte: header, BGRA palette, then packets.
 * At reads one sample back from a decoded picture's interleaved rows.
 */
#include "tests/unit/intro/test_pictures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Write callback that appends each chunk the encoder emits to the vector passed as context.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

Picture Pattern(int width, int height, int channels) {
  Picture picture{width, height, channels, {}};
  for (int i = 0; i < width * height * channels; ++i) {
    // The byte value i·7 plus a slow term i/251, so the values do not simply repeat every 256
    // samples.
    picture.pixels.push_back(static_cast<uint8_t>(i * 7 + i / 251));
  }
  return picture;
}

Picture Gradient(int width, int height, int channels) {
  Picture picture{width, height, channels, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Channel 3 is opaque alpha. The colour channels ramp across x (0 to 199) and y (0 to 49)
        // with 20 per channel, so at x = width/2, y = 0 the first channel is 100.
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
  // This is a global of the stb writer, so every TGA written later in the process is RLE too.
  stbi_write_tga_with_rle = 1;
  stbi_write_tga_to_func(Append, &out, picture.width, picture.height, picture.channels,
                         picture.pixels.data());
  return out;
}

std::vector<uint8_t> MakeColourMappedTga(int width, int height,
                                         const std::vector<uint32_t>& paletteBgra,
                                         const std::vector<uint8_t>& indices, bool topDown) {
  // TGA header: colour map from entry 0 with a 16-bit little-endian entry count and 32 bits per
  // entry, origin 0, 16-bit little-endian width and height, 8-bit indices, and descriptor bit 0x20
  // for top-down rows.
  const size_t entries = paletteBgra.size();
  std::vector<uint8_t> out = {0, 1, 9,  // no id, colour map, colour-mapped + RLE
                              0, 0, uint8_t(entries), uint8_t(entries >> 8), 32,
                              0, 0, 0, 0,
                              uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                              uint8_t(height >> 8), 8, uint8_t(topDown ? 0x20 : 0)};
  for (uint32_t entry : paletteBgra) {
    // Each palette word is written low byte first, so 0xAARRGGBB lands as B, G, R, A.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(entry >> (8 * i)));
  }
  // Rows in file order; each run or raw packet holds at most 128 pixels.
  std::vector<uint8_t> ordered;
  for (int row = 0; row < height; ++row) {
    // Bottom-up files store the last picture row first.
    const int y = topDown ? row : height - 1 - row;
    ordered.insert(ordered.end(), indices.begin() + y * width, indices.begin() + (y + 1) * width);
  }
  size_t at = 0;
  while (at < ordered.size()) {
    // A run packet covers two or more equal indices.
    size_t run = 1;
    while (at + run < ordered.size() && run < 128 && ordered[at + run] == ordered[at]) ++run;
    if (run > 1) {
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.push_back(ordered[at]);
      at += run;
      continue;
    }
    // A raw packet stops before a pair of equal indices so that pair starts the next run. For
    // example, 1 2 2 2 gives raw [00 01], then run [82 02].
    size_t raw = 1;
    while (at + raw < ordered.size() && raw < 128 &&
           !(at + raw + 1 < ordered.size() && ordered[at + raw] == ordered[at + raw + 1])) {
      ++raw;
    }
    out.push_back(uint8_t(raw - 1));
    out.insert(out.end(), ordered.begin() + at, ordered.begin() + at + raw);
    at += raw;
  }
  return out;
}

int At(const Picture& picture, int x, int y, int channel) {
  // Rows are stored top row first, with channels interleaved.
  return picture.pixels[(size_t(y) * picture.width + x) * picture.channels + channel];
}
