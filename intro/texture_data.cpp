/*
 * Turns picture bytes into either S3TC blocks or a pixel buffer for the GL upload. PrepareTexture
 * checks for DDS first: stored blocks pass through, flipped if asked, when CanUploadAsStored
 * allows it. Otherwise the blocks are decoded and join the JPEG and TGA path through ProcessPixels
 * and optional compression. Both successful paths record the "decode" and "conversion" startup
 * marks.
 */
#include "intro/texture_data.h"

#include <cstring>

#include "base/startup_marks.h"

namespace {

// The order is flip, then rescale, then clamp; a failed rescale stops before the clamp.
bool ProcessPixels(Picture* picture, unsigned flags, std::string* reason) {
  if (flags & kTextureInvertY) FlipRows(picture);
  if ((flags & kTexturePowerOfTwo) && !RescaleToPowerOfTwo(picture, reason)) return false;
  // Last, so resampling overshoot cannot leave the safe range.
  if (flags & kTextureNtscSafe) ClampNtscSafe(picture);
  return true;
}

// Stored blocks can go straight to the driver unless a flag needs to change
// their pixels in a way blocks cannot express.
bool CanUploadAsStored(const DxtPicture& dds, unsigned flags, bool driverHasS3tc) {
  if (!driverHasS3tc) return false;
  // Example: a 100x64 DDS with the power-of-two flag is decoded and rescaled instead of being
  // uploaded as stored.
  if ((flags & kTexturePowerOfTwo) && !(IsPowerOfTwo(dds.width) && IsPowerOfTwo(dds.height))) {
    return false;
  }
  // Heights 1, 4 and 8 stay as blocks under the flip flag; a height of 6 is decoded instead.
  if ((flags & kTextureInvertY) && dds.height % 4 != 0 && dds.height != 1) return false;
  return true;
}

}  // namespace

bool PrepareTexture(const uint8_t* bytes, size_t size, unsigned flags, bool driverHasS3tc,
                    TextureData* texture, std::string* reason) {
  *texture = TextureData();
  if (LooksLikeDds(bytes, size)) {
    DxtPicture dds;
    if (!ParseDds(bytes, size, &dds, reason)) return false;
    if (CanUploadAsStored(dds, flags, driverHasS3tc)) {
      MarkStartup("decode");
      if (flags & kTextureInvertY) FlipDxtRows(&dds);
      texture->compressed = true;
      texture->blocks = std::move(dds);
      MarkStartup("conversion");
      return true;
    }
    texture->pixels = DecodeDxt(dds);
  } else if (!DecodePicture(bytes, size, &texture->pixels, reason)) {
    return false;
  }
  MarkStartup("decode");
  if (!ProcessPixels(&texture->pixels, flags, reason)) return false;
  const int channels = texture->pixels.channels;
  // Grey and grey+alpha pictures stay uncompressed even when compression is asked for.
  if ((flags & kTextureCompress) && driverHasS3tc && (channels == 3 || channels == 4)) {
    if (!CompressToDxt(texture->pixels, &texture->blocks, reason)) return false;
    texture->compressed = true;
    texture->opaque = channels == 3;
    // The pixel buffer is freed once the blocks hold the texture.
    texture->pixels = Picture();
  }
  MarkStartup("conversion");
  return true;
}

bool HasGlExtension(const char* extensions, const char* name) {
  if (extensions == nullptr || name == nullptr || *name == '\0') return false;
  const size_t length = std::strlen(name);
  // The search steps past each match. With the name GL_EXT_texture, a hit inside
  // GL_EXT_texture_compression_s3tc is followed by '_', so it is skipped and the search goes on.
  for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
    const bool startsWord = at == extensions || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

const char kNoGlContextReason[] = "no OpenGL context: texture size unknown, nothing can be loaded";

const char* TextureSizeProblem(int maxSide, int width, int height) {
  // A maxSide of 0 or less rejects every size.
  if (maxSide <= 0) return "texture size unknown: the driver gives no largest texture size";
  if (width > maxSide || height > maxSide) return "picture larger than the driver's textures";
  return nullptr;
}
