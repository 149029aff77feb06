// The one translation unit that instantiates Debian's stb headers for the
// texture loader: JPEG and TGA decoding only, from memory only.
#include "intro/picture.h"

#include <cstdlib>

// stb's JPEG decoder keeps its tables in memory it never clears, so a scan
// naming a table no segment defined reads garbage (and, with it, far out of
// bounds). Zeroed allocations make such tables empty and harmless.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS kMaxPictureSide
#include <stb/stb_image.h>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
