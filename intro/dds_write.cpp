/*
 * Writes a DxtPicture as a DDS file of one level: a zeroed header carrying the fields ParseDds
 * checks, then the block bytes unchanged. Header fields not set here stay zero.
 */
#include <cstring>

#include "base/little_endian.h"
#include "intro/dds.h"
#include "intro/dds_layout.h"

using namespace dds_layout;

std::vector<uint8_t> WriteDds(const DxtPicture& picture) {
  std::vector<uint8_t> file(kDataOffset + picture.blocks.size(), 0);
  std::memcpy(file.data(), kSignature, kSignatureBytes);
  le::Write32(&file[kHeaderSizeAt], kHeaderBytes);
  le::Write32(&file[kFlagsAt], kHeaderCapsHeightWidthPixelFormat | kMipCountFlag | kLinearSizeFlag);
  le::Write32(&file[kHeightAt], static_cast<uint32_t>(picture.height));
  le::Write32(&file[kWidthAt], static_cast<uint32_t>(picture.width));
  // The linear size is the byte count of the single stored level.
  le::Write32(&file[kLinearSizeAt], static_cast<uint32_t>(picture.blocks.size()));
  le::Write32(&file[kMipCountAt], 1);
  le::Write32(&file[kPixelFormatSizeAt], kPixelFormatBytes);
  // Sets the alpha flag for every format, DXT1 included.
  le::Write32(&file[kPixelFormatFlagsAt], kHasFourCc | kHasAlpha);
  const char* code = picture.format == DxtFormat::kDxt1   ? "DXT1"
                     : picture.format == DxtFormat::kDxt3 ? "DXT3"
                                                          : "DXT5";
  std::memcpy(&file[kFourCcAt], code, 4);
  le::Write32(&file[kCapsAt], kTextureCaps);
  // Skipped when there are no blocks, because `data()` of an empty vector may be null, which
  // memcpy does not accept.
  if (!picture.blocks.empty()) {
    std::memcpy(&file[kDataOffset], picture.blocks.data(), picture.blocks.size());
  }
  return file;
}
