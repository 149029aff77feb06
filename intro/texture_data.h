#pragma once
// From picture bytes to what the GL upload needs: the whole texture
// pipeline except the GL calls, so it can be tested and fuzzed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "intro/dds.h"
#include "intro/picture.h"

// Loader flags (the values are this program's own).
enum TextureFlag : unsigned {
  kTexturePowerOfTwo = 1u << 0,  // rescale up to power-of-two sides
  kTextureInvertY = 1u << 1,     // rows bottom to top, as GL counts them
  kTextureCompress = 1u << 2,    // compress to S3TC when the driver can take it
  kTextureNtscSafe = 1u << 3,    // colour channels clamped to 16..235
};

struct TextureData {
  bool compressed = false;  // true: `blocks` holds S3TC data; false: `pixels`
  bool opaque = false;      // compressed from RGB: DXT1 without transparent texels
  DxtPicture blocks;
  Picture pixels;
};

// DDS pictures go to the driver as they are stored when it supports S3TC (only
// flipped when asked); otherwise, or when a flag needs their pixels, they are
// decoded first. JPEG and TGA are decoded, flipped, rescaled, clamped and, when
// asked and supported, compressed. Returns false and a reason on bad input.
bool PrepareTexture(const uint8_t* bytes, size_t size, unsigned flags, bool driverHasS3tc,
                    TextureData* texture, std::string* reason);

// True when `name` is one of the space-separated names in `extensions`.
bool HasGlExtension(const char* extensions, const char* name);

// The loader's reason when no OpenGL context is current (no GL at all, as on
// an X server without GLX): every GL call then does nothing.
extern const char kNoGlContextReason[];

// Why a texture of `width` x `height` cannot go to a driver whose largest
// texture side (GL_MAX_TEXTURE_SIZE) is `maxSide`, or nullptr when it can.
// A driver that leaves the size unread (0) gives no size to check against.
const char* TextureSizeProblem(int maxSide, int width, int height);
