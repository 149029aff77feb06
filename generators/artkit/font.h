#pragma once
// A small bitmap font of our own: 5 x 7 capitals and digits, lowercase with
// two-row descenders, a few symbols. Bytes are Windows-1252 (µ, °, é, ×).
#include <string>

#include "canvas.h"

namespace artkit {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 9;  // 7 above the baseline, 2 descender rows
constexpr int kGlyphAdvance = 6;

// Row r (0 = top) of the glyph for byte c as a bit mask, bit 4 = leftmost
// column; returns false when the font has no such glyph.
bool GlyphRow(unsigned char c, int row, unsigned* bits);

// Width in font cells (each `pixel` canvas units wide) of a text.
float TextWidth(const std::string& text, float pixel);

// Draws text with its top-left cell at (x, y), each font cell a pixel x pixel
// square. Unknown bytes draw a hollow box so that they cannot go unnoticed.
void DrawText(Canvas& canvas, float x, float y, const std::string& text, float pixel,
              const Colour& colour);

}  // namespace artkit
