/*
 * Compresses an RGB or RGBA picture block by block with stb_dxt: RGB becomes DXT1 and RGBA becomes
 * DXT5. Each 4x4 block is gathered into a 64-byte RGBA buffer, with coordinates clamped to the
 * last column and row, and then encoded into its row-major slot in a blocks vector sized
 * beforehand.
 */
#include <algorithm>
#include <cstring>

#include <stb/stb_dxt.h>

#include "intro/dds.h"

bool CompressToDxt(const Picture& picture, DxtPicture* compressed, std::string* reason) {
  if (picture.channels != 3 && picture.channels != 4) {
    *reason = "only RGB and RGBA pictures can be compressed";
    return false;
  }
  const bool alpha = picture.channels == 4;
  compressed->format = alpha ? DxtFormat::kDxt5 : DxtFormat::kDxt1;
  compressed->width = picture.width;
  compressed->height = picture.height;
  compressed->blocks.assign(DxtLevelBytes(compressed->format, picture.width, picture.height), 0);
  const int blockBytes = DxtBlockBytes(compressed->format);
  const int across = DxtBlocksAcross(picture.width), down = DxtBlocksAcross(picture.height);
  for (int by = 0; by < down; ++by) {
    for (int bx = 0; bx < across; ++bx) {
      // Texels past the edge repeat the last row and column.
      uint8_t texels[16 * 4];
      for (int texel = 0; texel < 16; ++texel) {
        // Clamping makes a 5-pixel-wide picture's second block column repeat column 4 for x = 5 to
        // 7.
        const int x = std::min(bx * 4 + texel % 4, picture.width - 1);
        const int y = std::min(by * 4 + texel / 4, picture.height - 1);
        const uint8_t* pixel =
            &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * picture.channels];
        std::memcpy(&texels[texel * 4], pixel, picture.channels);
        // An RGB source copies only three bytes, so alpha is set to opaque for the encoder's RGBA
        // input.
        if (!alpha) texels[texel * 4 + 3] = 255;
      }
      uint8_t* block = &compressed->blocks[(static_cast<size_t>(by) * across + bx) * blockBytes];
      // The alpha flag makes stb write 16-byte DXT5 blocks, otherwise 8-byte DXT1 blocks, matching
      // DxtBlockBytes for the chosen format.
      stb_compress_dxt_block(block, texels, alpha ? 1 : 0, STB_DXT_NORMAL);
    }
  }
  return true;
}
