/*
 * Tests the path from encoded picture bytes to GL. It covers PrepareTexture's decoding, row flip,
 * NTSC-safe colours and compression choice, the whole-word extension lookup, the driver size
 * check, and the SOIL loader's upload, sampling state and failure reasons. GL calls go to a
 * recorder reset by ResetGl, whose fields also give the driver's answers: extensions, context,
 * maximum side and errors. The pictures come from the synthetic builders, so each case states the
 * expected size, channels and format outright.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "intro/dds.h"
#include "intro/texture_data.h"
#include "intro/texture_loader.h"
#include "tests/unit/intro/gl_recorder.h"
#include "harness/sample_pictures.h"

namespace {

// Flags every scene picture is loaded with: rows flipped for GL and colours kept NTSC-safe.
const unsigned kSceneFlags = SOIL_FLAG_INVERT_Y | SOIL_FLAG_NTSC_SAFE_RGB;

// The blocks are cut or padded with 0x5A to one 128×128 DXT1 level (32 × 32 blocks of 8 bytes =
// 8192), so the file holds exactly that level whatever format the compressor chose.
std::vector<uint8_t> ChipDds() {
  DxtPicture chip;
  std::string reason;
  CompressToDxt(Pattern(128, 128, 4), &chip, &reason);
  chip.format = DxtFormat::kDxt1;
  chip.blocks.resize(DxtLevelBytes(DxtFormat::kDxt1, 128, 128), 0x5A);
  return WriteDds(chip);
}

std::vector<uint8_t> Schematic() {
  // Runs of seven equal indices exercise the TGA run packets. 358 rows is not a power of two, so
  // the POWER_OF_TWO case has to resize.
  std::vector<uint8_t> indices(512 * 358);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = (i / 7) % 9;
  std::vector<uint32_t> palette;
  // Opaque greys: i·0x1F1F1F repeats the byte i·31 in B, G and R.
  for (uint32_t i = 0; i < 8; ++i) palette.push_back(0xFF000000u | i * 0x1F1F1Fu);
  palette.push_back(0);  // the transparent background
  return MakeColourMappedTga(512, 358, palette, indices, false);
}

struct PrepareCase {
  const char* name;
  std::vector<uint8_t> bytes;
  unsigned flags;
  bool s3tc;
  bool compressed;
  int width, height, channels;  // channels 0 when compressed
};

// In these cases, compressed output appears only where S3TC is available and the compress flag is
// set. The 8×6 DDS loaded without the flag is decoded to 4 channels.
TEST(PrepareTexture, FollowsFlagsAndDriver) {
  const std::vector<uint8_t> chip = ChipDds();
  const std::vector<uint8_t> water = MakeJpeg(Gradient(64, 64, 3));
  // 8×6 DXT5 is 2 × 2 blocks of 16 bytes = 64, with only half of the last block row in the
  // picture.
  const std::vector<uint8_t> ragged = WriteDds({DxtFormat::kDxt5, 8, 6, std::vector<uint8_t>(64, 7)});
  const PrepareCase cases[] = {
      {"chip as stored", chip, kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, true, true, 128, 128, 0},
      {"chip without S3TC", chip, kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, false, false, 128, 128, 4},
      {"dds of ragged height", ragged, kSceneFlags, true, false, 8, 6, 4},
      {"schematic to 512x512", Schematic(), kSceneFlags | SOIL_FLAG_POWER_OF_TWO, true, false, 512, 512, 4},
      {"water", water, kSceneFlags, true, false, 64, 64, 3},
      {"water compressed", water, kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, true, true, 64, 64, 0},
      {"water, no S3TC", water, kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, false, false, 64, 64, 3},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextureData texture;
    std::string reason;
    ASSERT_TRUE(PrepareTexture(c.bytes.data(), c.bytes.size(), c.flags, c.s3tc, &texture, &reason))
        << reason;
    EXPECT_EQ(texture.compressed, c.compressed);
    const int width = c.compressed ? texture.blocks.width : texture.pixels.width;
    const int height = c.compressed ? texture.blocks.height : texture.pixels.height;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    if (!c.compressed) {
      EXPECT_EQ(texture.pixels.channels, c.channels);
      // NTSC-safe colours, whatever path the pixels took.
      for (size_t i = 0; i < texture.pixels.pixels.size(); ++i) {
        // Alpha is exempt from the 16..235 range.
        if (c.channels == 4 && i % 4 == 3) continue;
        ASSERT_GE(texture.pixels.pixels[i], 16) << i;
        ASSERT_LE(texture.pixels.pixels[i], 235) << i;
      }
    }
  }
}

// Checks the flip for decoded pixels and for DXT blocks. For blocks, FlipDxtRows' output is the
// reference, and without the flag the stored blocks must come back unchanged.
TEST(PrepareTexture, FlipsRowsForGl) {
  // Top row red, the rest blue: after the flip GL's first row is blue.
  Picture source = Gradient(8, 8, 3);
  for (int x = 0; x < 8; ++x) {
    uint8_t* top = &source.pixels[x * 3];
    top[0] = 200, top[1] = 20, top[2] = 20;
  }
  const std::vector<uint8_t> tga = MakeTga(source);
  TextureData texture;
  std::string reason;
  ASSERT_TRUE(PrepareTexture(tga.data(), tga.size(), SOIL_FLAG_INVERT_Y, false, &texture, &reason));
  // Row 7 is the last row in memory, where the source's red top row must land.
  EXPECT_EQ(At(texture.pixels, 0, 7, 0), 200);
  EXPECT_NE(At(texture.pixels, 0, 0, 0), 200);

  const std::vector<uint8_t> chip = ChipDds();
  DxtPicture stored, expected;
  ParseDds(chip.data(), chip.size(), &stored, &reason);
  expected = stored;
  FlipDxtRows(&expected);
  ASSERT_TRUE(PrepareTexture(chip.data(), chip.size(), SOIL_FLAG_INVERT_Y, true, &texture, &reason));
  EXPECT_EQ(texture.blocks.blocks, expected.blocks);
  ASSERT_TRUE(PrepareTexture(chip.data(), chip.size(), 0, true, &texture, &reason));
  EXPECT_EQ(texture.blocks.blocks, stored.blocks);
}

// The name must stand alone between spaces or list ends: a longer name sharing its start or end
// does not count. Empty and null lists find nothing.
TEST(PrepareTexture, ExtensionNamesMatchWholeWords) {
  struct Case {
    const char* list;
    bool found;
  };
  const Case cases[] = {{"GL_EXT_texture_compression_s3tc", true},
                        {"GL_A GL_EXT_texture_compression_s3tc GL_B", true},
                        {"GL_EXT_texture_compression_s3tc_srgb", false},
                        {"GL_XGL_EXT_texture_compression_s3tc", false},
                        {"GL_EXT_texture_compression_s3tc_srgb GL_EXT_texture_compression_s3tc", true},
                        {"", false},
                        {nullptr, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(HasGlExtension(c.list, "GL_EXT_texture_compression_s3tc"), c.found)
        << (c.list ? c.list : "(null)");
  }
}

// Automatic channel count and a fresh texture name, as in the scene.
unsigned Load(const std::vector<uint8_t>& bytes, unsigned flags) {
  return SOIL_load_OGL_texture_from_memory(bytes.data(), int(bytes.size()), SOIL_LOAD_AUTO,
                                           SOIL_CREATE_NEW_ID, flags);
}

void ExpectSamplingSet(GLuint texture) {
  const std::map<GLenum, GLint> expected = {{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                            {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                            {GL_TEXTURE_WRAP_S, GL_CLAMP},
                                            {GL_TEXTURE_WRAP_T, GL_CLAMP}};
  // The whole parameter map is compared, so setting any other parameter on the texture also fails.
  EXPECT_EQ(gl.textureParameters[texture], expected);
}

// Each case starts from a reset recorder, so the new name is 1. DXT1 at 128×128 takes 8192 bytes,
// and a 10×6 RGB picture takes 3 × 2 blocks × 8 = 48. Sides that are not powers of two are kept.
TEST(TextureLoader, UploadsOneLevelWithLinearClampedSampling) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    unsigned flags;
    bool s3tc;
    GlUpload upload;
  };
  const Case cases[] = {
      {"chip", ChipDds(), kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, true,
       {1, true, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 128, 128, 8192}},
      {"chip, no S3TC", ChipDds(), kSceneFlags | SOIL_FLAG_COMPRESS_TO_DXT, false,
       {1, false, GL_RGBA, 128, 128, 128 * 128 * 4}},
      {"schematic", Schematic(), kSceneFlags | SOIL_FLAG_POWER_OF_TWO, true,
       {1, false, GL_RGBA, 512, 512, 512 * 512 * 4}},
      {"crate", MakeJpeg(Gradient(128, 128, 3)), kSceneFlags, true,
       {1, false, GL_RGB, 128, 128, 128 * 128 * 3}},
      {"odd rgb, compressed", MakeJpeg(Gradient(10, 6, 3)), SOIL_FLAG_COMPRESS_TO_DXT, true,
       {1, true, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 10, 6, 3 * 2 * 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGl();
    // A list lacking GL_EXT_texture_compression_s3tc makes the driver look as if it has no S3TC.
    if (!c.s3tc) gl.extensions = "GL_ARB_multitexture";
    const unsigned texture = Load(c.bytes, c.flags);
    ASSERT_EQ(texture, 1u) << SOIL_last_result();
    ASSERT_EQ(gl.uploads.size(), 1u);
    const GlUpload& upload = gl.uploads[0];
    EXPECT_EQ(upload.texture, c.upload.texture);
    EXPECT_EQ(upload.compressed, c.upload.compressed);
    EXPECT_EQ(upload.format, c.upload.format);
    EXPECT_EQ(upload.width, c.upload.width);
    EXPECT_EQ(upload.height, c.upload.height);
    EXPECT_EQ(upload.bytes, c.upload.bytes);
    ExpectSamplingSet(texture);
    EXPECT_EQ(gl.unpackAlignment, 4);  // restored after the upload
    // Every upload uses level 0, so only the base level is sent.
    for (const GlCall& call : gl.calls) {
      if (call.name == "glTexImage2D" || call.name == "glCompressedTexImage2D") {
        EXPECT_EQ(call.args[1], 0) << "level";
      }
    }
  }
  // A second load makes a second texture name.
  EXPECT_EQ(Load(MakeJpeg(Gradient(8, 8, 3)), 0), 2u);
}

// A side equal to the maximum fits. A maximum of 0 or less means the driver gave no size, and the
// reason says "texture size unknown" rather than "larger".
TEST(TextureSizeProblem, SidesUpToTheDriversLargestFit) {
  struct Case {
    int maxSide, width, height;
    const char* problem;  // nullptr: fits
  };
  const Case cases[] = {
      {2048, 2048, 2048, nullptr},
      {512, 512, 1, nullptr},
      {512, 513, 512, "larger"},
      {512, 512, 1024, "larger"},
      {0, 1, 1, "texture size unknown"},
      {-1, 128, 128, "texture size unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "max " << c.maxSide << ", " << c.width << "x" << c.height);
    const char* problem = TextureSizeProblem(c.maxSide, c.width, c.height);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      ASSERT_NE(problem, nullptr);
      EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << problem;
    }
  }
}

TEST(TextureLoader, FailuresReturnZeroWithAReason) {
  const std::vector<uint8_t> crate = MakeJpeg(Gradient(64, 64, 3));
  std::vector<uint8_t> broken = crate;
  // Cut to 30 bytes, the JPEG keeps its start but cannot be decoded.
  broken.resize(30);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool context;
    int maxTextureSize;
    GLenum driverError;
    const char* reason;
  };
  // With no context the reason still names the missing context when the picture is also broken.
  // With a context, a maximum of 0 blames the driver.
  const Case cases[] = {
      {"undecodable crate", broken, true, 2048, GL_NO_ERROR, "cannot decode"},
      {"empty", {}, true, 2048, GL_NO_ERROR, "no picture data"},
      {"bigger than the driver takes", crate, true, 32, GL_NO_ERROR, "larger"},
      {"refused by the driver", crate, true, 2048, GL_OUT_OF_MEMORY, "refused"},
      // No GL at all (an X server without GLX): nothing answers, nothing loads.
      {"no GL context", crate, false, 2048, GL_NO_ERROR, "no OpenGL context: texture size unknown"},
      {"no GL context, bad picture", broken, false, 2048, GL_NO_ERROR, "no OpenGL context"},
      {"driver gives no size", crate, true, 0, GL_NO_ERROR, "texture size unknown: the driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetGl();
    // These recorder fields are the driver's answers: whether a context exists, its largest side,
    // and the error the upload raises.
    gl.hasContext = c.context;
    gl.maxTextureSize = c.maxTextureSize;
    gl.uploadError = c.driverError;
    gl.pendingError = GL_INVALID_ENUM;  // left over from someone else's call
    EXPECT_EQ(Load(c.bytes, kSceneFlags), 0u);
    EXPECT_NE(std::string(SOIL_last_result()).find(c.reason), std::string::npos)
        << SOIL_last_result();
    // Only a driver refusal reaches an upload, and then name 1 must be deleted again; every other
    // case uploads nothing.
    if (c.driverError == GL_NO_ERROR) {
      EXPECT_TRUE(gl.uploads.empty());
    } else {
      EXPECT_EQ(gl.deletedTextures, std::set<GLuint>{1});
    }
  }
  ResetGl();
  // A forced count of 3 channels instead of SOIL_LOAD_AUTO, and a null buffer with a non-zero
  // size, both give 0.
  EXPECT_EQ(SOIL_load_OGL_texture_from_memory(crate.data(), int(crate.size()), 3,
                                              SOIL_CREATE_NEW_ID, 0),
            0u);
  EXPECT_EQ(SOIL_load_OGL_texture_from_memory(nullptr, 10, SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID, 0),
            0u);
}

}  // namespace
