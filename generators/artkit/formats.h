#pragma once
// Stored picture formats written (and, for previews and checks, read back) by
// the content generators. Encoders are deterministic: the same picture always
// gives the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace artkit {

using Bytes = std::vector<uint8_t>;

// DXT1 (BC1), laid out as intro/dds_layout.h says. A block with any pixel of
// alpha < 128 is coded in the three-colour mode, whose fourth index is
// transparent black; other blocks in the four-colour mode. Width and height
// must be multiples of 4. The program's own decoder (intro/dds.h) reads them.
void EncodeDxt1Block(const Rgba8 pixels[16], uint8_t out[8]);

// A DDS file holding one DXT1 level of the picture, written by intro's
// WriteDds.
Bytes EncodeDdsDxt1(const Picture& picture);
// Reads a DXT1 DDS back (first level) with the program's own reader and
// decoder; false with a reason otherwise.
bool DecodeDdsDxt1(const Bytes& file, Picture* out, std::string* reason);

// A colour-mapped TGA (type 9: run-length coded, 8-bit indexes, 32-bit BGRA
// palette entries), rows stored top first. Runs never cross a row. Written
// by intro's WriteTgaIndexedRle (intro/tga_write.h).
Bytes EncodeTgaIndexedRle(const std::vector<uint8_t>& indexes, int width, int height,
                          const std::vector<Rgba8>& palette);

// Baseline JPEG, 3 components (alpha ignored).
Bytes EncodeJpeg(const Picture& picture, int quality);
Bytes EncodePng(const Picture& picture);

// Any format stb_image reads (JPEG, TGA, PNG), as RGBA.
bool DecodeWithStb(const Bytes& file, Picture* out, std::string* reason);

// An .ico file: one 32-bit BGRA image with its AND mask per picture, in order.
Bytes EncodeIco(const std::vector<Picture>& images);
bool DecodeIco(const Bytes& file, std::vector<Picture>* out, std::string* reason);

}  // namespace artkit
