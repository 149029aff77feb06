#include "intro/picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include "base/little_endian.h"
#include "intro/tga_layout.h"

namespace {

size_t PixelBytes(int width, int height, int channels) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels);
}

bool HasAlpha(const Picture& picture) { return picture.channels == 2 || picture.channels == 4; }

bool LooksLikeJpeg(const uint8_t* bytes, size_t size) {
  return size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// TGA has no signature and the stb decoder reads missing bytes as zeros, so
// a few header bytes could claim thousands of rows. Checks the data covers
// the picture before decoding: false when the file ends before its header or
// its last pixel; true otherwise, including for headers that are not a TGA
// at all (the decoder refuses those).
bool TgaDataComplete(const uint8_t* bytes, size_t size) {
  using namespace tga_layout;
  if (size < kHeaderBytes) return false;
  const int type = bytes[kImageTypeAt];
  const bool runLength = type >= kFirstRunLengthType;
  if (type != kColourMapped && type != kTrueColour && type != kGrey && type != kRunLengthColourMapped &&
      type != kRunLengthTrueColour && type != kRunLengthGrey)
    return true;
  const size_t pixelBytes = (bytes[kPixelBitsAt] + 7u) / 8u;
  if (pixelBytes == 0) return true;
  size_t at = kHeaderBytes + bytes[kIdLengthAt];
  if (bytes[kColourMapTypeAt] == kHasColourMap) {
    at += le::Read16(bytes + kColourMapStartAt);  // skipped by the decoder before the map
    at += le::Read16(bytes + kColourMapLengthAt) * ((bytes[kColourMapBitsAt] + 7u) / 8u);
  }
  const size_t pixels = size_t(le::Read16(bytes + kWidthAt)) * le::Read16(bytes + kHeightAt);
  if (!runLength) return at <= size && (size - at) / pixelBytes >= pixels;
  for (size_t done = 0; done < pixels;) {
    if (at >= size) return false;
    const size_t count = (bytes[at] & kPacketCountMask) + 1u;
    at += 1 + ((bytes[at] & kPacketRun) ? pixelBytes : count * pixelBytes);
    done += count;
  }
  return at <= size;
}

// Checks made before stb sees a JPEG, both prompted by the fuzzer: stb reads
// tables no segment defined from memory it never cleared (garbage pictures,
// and reads far out of bounds), and decodes missing data as zeros, so a few
// hundred bytes could claim a picture of millions of pixels.
constexpr uint8_t kStartOfFrameBaseline = 0xC0, kStartOfFrameExtended = 0xC1,
                  kStartOfFrameProgressive = 0xC2, kHuffmanTables = 0xC4,
                  kQuantisationTables = 0xDB, kStartOfScan = 0xDA, kEndOfImage = 0xD9;

bool IsStandaloneMarker(uint8_t marker) {
  return marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7);
}

unsigned ReadBe16(const uint8_t* at) { return at[0] << 8 | at[1]; }

// Index of the next marker at or after `at` in entropy-coded data.
size_t SkipEntropyCodedData(const uint8_t* bytes, size_t size, size_t at) {
  for (; at + 1 < size; ++at) {
    const uint8_t next = bytes[at + 1];
    if (bytes[at] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) {
      break;
    }
  }
  return at;
}

// What the segments before a scan have defined.
struct JpegTables {
  bool huffman[2][4] = {};  // [DC, AC][table]
  bool quantisation[4] = {};
  bool progressive = false;
  uint8_t frameTables[256] = {};  // quantisation table of each component id
  bool inFrame[256] = {};
  size_t blocks = 0;  // 8x8 blocks of a full-resolution component
};

// Where the next segment's marker sits, past padding between segments (the
// decoder scans on for a marker), fill bytes and markers without a segment;
// or where fewer than four bytes are left.
size_t NextSegment(const uint8_t* bytes, size_t size, size_t at) {
  while (at + 4 <= size) {
    if (bytes[at] != 0xFF || bytes[at + 1] == 0xFF) {
      ++at;
    } else if (IsStandaloneMarker(bytes[at + 1])) {
      at += 2;
    } else {
      break;
    }
  }
  return at;
}

void NoteHuffmanTables(const uint8_t* segment, size_t segmentBytes, JpegTables& tables) {
  for (size_t i = 0; i + 17 <= segmentBytes;) {
    const int kind = segment[i] >> 4, id = segment[i] & 15;
    size_t symbols = 0;
    for (int bits = 0; bits < 16; ++bits) symbols += segment[i + 1 + bits];
    if (kind < 2 && id < 4) tables.huffman[kind][id] = true;
    i += 17 + symbols;
  }
}

void NoteQuantisationTables(const uint8_t* segment, size_t segmentBytes, JpegTables& tables) {
  for (size_t i = 0; i < segmentBytes;) {
    const int precision = segment[i] >> 4, id = segment[i] & 15;
    if (id < 4) tables.quantisation[id] = true;
    i += 1 + (precision ? 128 : 64);
  }
}

void NoteFrame(uint8_t marker, const uint8_t* segment, size_t segmentBytes, JpegTables& tables) {
  tables.progressive = marker == kStartOfFrameProgressive;
  if (segmentBytes >= 5) {
    tables.blocks = ((ReadBe16(segment + 1) + 7u) / 8u) * ((ReadBe16(segment + 3) + 7u) / 8u);
  }
  const size_t components = segmentBytes >= 6 ? segment[5] : 0;
  for (size_t c = 0; c < components && 6 + 3 * c + 2 < segmentBytes; ++c) {
    const uint8_t id = segment[6 + 3 * c];
    tables.inFrame[id] = true;
    tables.frameTables[id] = segment[6 + 3 * c + 2] & 15;
  }
}

enum class ScanCheck { kFine, kHeaderShort, kRefusedByDecoder, kUndefinedTable };

// Whether a scan's components use only tables defined before it.
ScanCheck CheckScan(const uint8_t* segment, size_t segmentBytes, const JpegTables& tables) {
  const size_t components = segmentBytes >= 1 ? segment[0] : 0;
  if (1 + 2 * components + 3 > segmentBytes) return ScanCheck::kHeaderShort;
  const int spectralStart = segment[1 + 2 * components];
  const int approximationHigh = segment[3 + 2 * components] >> 4;
  const bool needsDc = !tables.progressive || (spectralStart == 0 && approximationHigh == 0);
  const bool needsAc = !tables.progressive || spectralStart != 0;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t id = segment[1 + 2 * c];
    const int dc = segment[2 + 2 * c] >> 4, ac = segment[2 + 2 * c] & 15;
    if (dc > 3 || ac > 3) return ScanCheck::kRefusedByDecoder;
    if ((needsDc && !tables.huffman[0][dc]) || (needsAc && !tables.huffman[1][ac])) {
      return ScanCheck::kUndefinedTable;
    }
    const uint8_t quantisation = tables.frameTables[id];
    if (tables.inFrame[id] && (quantisation > 3 || !tables.quantisation[quantisation])) {
      return ScanCheck::kUndefinedTable;
    }
  }
  return ScanCheck::kFine;
}

// Walks the segments, noting the tables and checking each scan against
// them; returns the problem, or null.
const char* JpegProblem(const uint8_t* bytes, size_t size) {
  JpegTables tables;
  for (size_t at = NextSegment(bytes, size, 2); at + 4 <= size; at = NextSegment(bytes, size, at)) {
    const uint8_t marker = bytes[at + 1];
    if (marker == kEndOfImage) break;
    const size_t length = ReadBe16(bytes + at + 2);
    if (length < 2 || at + 2 + length > size) break;  // truncated: refused later
    const uint8_t* segment = bytes + at + 4;
    const size_t segmentBytes = length - 2;
    at += 2 + length;
    if (marker == kHuffmanTables) {
      NoteHuffmanTables(segment, segmentBytes, tables);
    } else if (marker == kQuantisationTables) {
      NoteQuantisationTables(segment, segmentBytes, tables);
    } else if (marker == kStartOfFrameBaseline || marker == kStartOfFrameExtended ||
               marker == kStartOfFrameProgressive) {
      NoteFrame(marker, segment, segmentBytes, tables);
    } else if (marker == kStartOfScan) {
      const ScanCheck check = CheckScan(segment, segmentBytes, tables);
      if (check == ScanCheck::kRefusedByDecoder) return nullptr;
      if (check == ScanCheck::kUndefinedTable) return "JPEG: a scan uses a table that was never defined";
      if (check == ScanCheck::kHeaderShort) break;
      at = SkipEntropyCodedData(bytes, size, at);
    }
  }
  // Every block's DC coefficient is coded at least once, in at least one bit.
  if (tables.blocks / 8 > size) return "JPEG: picture data truncated";
  return nullptr;
}

}  // namespace

bool DecodePicture(const uint8_t* bytes, size_t size, Picture* picture, std::string* reason) {
  if (bytes == nullptr || size == 0) {
    *reason = "no picture data";
    return false;
  }
  if (size > static_cast<size_t>(INT_MAX)) {
    *reason = "picture data too large";
    return false;
  }
  if (LooksLikeJpeg(bytes, size)) {
    if (const char* problem = JpegProblem(bytes, size)) {
      *reason = problem;
      return false;
    }
  }
  if (!LooksLikeJpeg(bytes, size) && !TgaDataComplete(bytes, size)) {
    *reason = size < tga_layout::kHeaderBytes ? "unknown or truncated picture" : "TGA: picture data truncated";
    return false;
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 0);
  if (pixels == nullptr) {
    const char* why = stbi_failure_reason();
    *reason = std::string("cannot decode picture: ") + (why ? why : "unknown format");
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->channels = channels;
  picture->pixels.assign(pixels, pixels + PixelBytes(width, height, channels));
  stbi_image_free(pixels);
  return true;
}

void FlipRows(Picture* picture) {
  const size_t rowBytes = PixelBytes(picture->width, 1, picture->channels);
  uint8_t* top = picture->pixels.data();
  uint8_t* bottom = top + rowBytes * (picture->height > 0 ? picture->height - 1 : 0);
  for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
    std::swap_ranges(top, top + rowBytes, bottom);
  }
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

int PowerOfTwoAtLeast(int value) {
  int power = 1;
  while (power < value && power <= INT_MAX / 2) power *= 2;
  return power;
}

bool RescaleToPowerOfTwo(Picture* picture, std::string* reason) {
  const int width = PowerOfTwoAtLeast(picture->width);
  const int height = PowerOfTwoAtLeast(picture->height);
  if (width == picture->width && height == picture->height) return true;
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    *reason = "picture too large to rescale to a power of two";
    return false;
  }
  std::vector<uint8_t> scaled(PixelBytes(width, height, picture->channels));
  const int alpha = HasAlpha(*picture) ? picture->channels - 1 : STBIR_ALPHA_CHANNEL_NONE;
  if (!stbir_resize_uint8_generic(picture->pixels.data(), picture->width, picture->height, 0,
                                  scaled.data(), width, height, 0, picture->channels, alpha, 0,
                                  STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR,
                                  nullptr)) {
    *reason = "cannot rescale picture";
    return false;
  }
  picture->width = width;
  picture->height = height;
  picture->pixels.swap(scaled);
  return true;
}

void ClampNtscSafe(Picture* picture) {
  const int colours = HasAlpha(*picture) ? picture->channels - 1 : picture->channels;
  const size_t count = PixelBytes(picture->width, picture->height, 1);
  uint8_t* pixel = picture->pixels.data();
  for (size_t i = 0; i < count; ++i, pixel += picture->channels) {
    for (int c = 0; c < colours; ++c) pixel[c] = std::clamp<uint8_t>(pixel[c], 16, 235);
  }
}
