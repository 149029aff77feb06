#pragma once
// Loads a JPEG, TGA or DDS picture held in memory into a new OpenGL texture of
// one level, linear filtering and GL_CLAMP on both axes. Needs a current GL
// context. Returns the texture name, or 0 with the reason in SOIL_last_result().

#include "intro/texture_data.h"

constexpr int SOIL_LOAD_AUTO = 0;                 // keep the picture's own channels
constexpr unsigned SOIL_CREATE_NEW_ID = 0;        // generate a new texture name
constexpr unsigned SOIL_FLAG_POWER_OF_TWO = kTexturePowerOfTwo;
constexpr unsigned SOIL_FLAG_INVERT_Y = kTextureInvertY;
constexpr unsigned SOIL_FLAG_COMPRESS_TO_DXT = kTextureCompress;
constexpr unsigned SOIL_FLAG_NTSC_SAFE_RGB = kTextureNtscSafe;

unsigned int SOIL_load_OGL_texture_from_memory(const unsigned char* buffer, int bufferLength,
                                               int forceChannels, unsigned int reuseTextureId,
                                               unsigned int flags);

// Text of the last load: its failure reason, or a success note.
const char* SOIL_last_result();
