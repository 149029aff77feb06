#pragma once
// Decoded pictures as plain pixel buffers and the transforms the texture
// loader applies to them. No GL here: everything is testable on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest side we accept for any picture, decoded or compressed. Keeps a
// hostile header from asking for gigabytes; far above what the scene uses.
constexpr int kMaxPictureSide = 4096;

// Rows top to bottom unless flipped; `channels` bytes per pixel: 1 grey,
// 2 grey+alpha, 3 RGB, 4 RGBA.
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;
};

// JPEG or TGA bytes to pixels, in the file's own channel count.
// Returns false and a reason on malformed or unsupported data.
bool DecodePicture(const uint8_t* bytes, size_t size, Picture* picture, std::string* reason);

// Reverses the row order (GL's first row is the bottom one).
void FlipRows(Picture* picture);

bool IsPowerOfTwo(int value);
// Smallest power of two >= value (value >= 1).
int PowerOfTwoAtLeast(int value);

// Resamples up to the next power of two on each axis that needs it, weighting
// colours by alpha so transparent pixels do not darken their neighbours.
bool RescaleToPowerOfTwo(Picture* picture, std::string* reason);

// Clamps the colour channels (not alpha) into the 16..235 range of broadcast video.
void ClampNtscSafe(Picture* picture);
