/*
 * Provides the SOIL-named entry points over PrepareTexture. A load checks its arguments and the
 * current GL context, asks whether the driver takes S3TC, prepares the data, checks its size
 * against GL_MAX_TEXTURE_SIZE, then uploads one level and sets filtering and wrapping. Every
 * failure goes through Fail, which stores the reason in the file-wide lastResult; a success
 * overwrites it with a note, so SOIL_last_result reports only the latest load.
 */
#include "intro/texture_loader.h"

#include <string>

#include "base/startup_marks.h"
#include "intro/gl_api.h"
#include "intro/gl_extension.h"

namespace {

#ifndef APIENTRY
#define APIENTRY
#endif
typedef void(APIENTRY* CompressedTexImage2D)(GLenum target, GLint level, GLenum internalFormat,
                                             GLsizei width, GLsizei height, GLint border,
                                             GLsizei size, const void* data);

std::string lastResult = "no texture loaded yet";

unsigned Fail(const std::string& reason) {
  lastResult = reason;
  return 0;
}

// Tries the ARB name first, then the core name; it returns null when the driver has neither.
CompressedTexImage2D CompressedUpload() {
  void* function = GlExtensionFunction("glCompressedTexImage2DARB");
  if (function == nullptr) function = GlExtensionFunction("glCompressedTexImage2D");
  return reinterpret_cast<CompressedTexImage2D>(function);
}

// Only DXT1 data compressed here from RGB counts as opaque; stored DDS data comes with opaque
// false and is uploaded as RGBA DXT1.
GLenum CompressedFormat(const TextureData& data) {
  switch (data.blocks.format) {
    case DxtFormat::kDxt1:
      return data.opaque ? GL_COMPRESSED_RGB_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case DxtFormat::kDxt3:
      return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case DxtFormat::kDxt5:
      break;
  }
  return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

// Any channel count other than 1, 2 or 3 is uploaded as RGBA.
GLenum PlainFormat(int channels) {
  switch (channels) {
    case 1:
      return GL_LUMINANCE;
    case 2:
      return GL_LUMINANCE_ALPHA;
    case 3:
      return GL_RGB;
  }
  return GL_RGBA;
}

}  // namespace

unsigned int SOIL_load_OGL_texture_from_memory(const unsigned char* buffer, int bufferLength,
                                               int forceChannels, unsigned int reuseTextureId,
                                               unsigned int flags) {
  // Any other channel setting or a reused texture name is refused before any GL call.
  if (forceChannels != SOIL_LOAD_AUTO || reuseTextureId != SOIL_CREATE_NEW_ID) {
    return Fail("only the picture's own channels and new texture names are supported");
  }
  if (buffer == nullptr || bufferLength <= 0) return Fail("no picture data");
  // Without a current context every GL call does nothing: no size, no upload.
  if (glGetString(GL_VERSION) == nullptr) return Fail(kNoGlContextReason);

  const CompressedTexImage2D compressedUpload = CompressedUpload();
  // S3TC counts as available only when the driver has both the entry point and the extension name.
  const bool s3tc = compressedUpload != nullptr &&
                    HasGlExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                                   "GL_EXT_texture_compression_s3tc");
  TextureData data;
  std::string reason;
  if (!PrepareTexture(buffer, static_cast<size_t>(bufferLength), flags, s3tc, &data, &reason)) {
    return Fail(reason);
  }
  // The sides come from whichever form PrepareTexture left filled.
  const int width = data.compressed ? data.blocks.width : data.pixels.width;
  const int height = data.compressed ? data.blocks.height : data.pixels.height;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (const char* problem = TextureSizeProblem(maxSide, width, height)) return Fail(problem);

  // Drop errors left by earlier calls so the check below sees only this upload.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The caller's unpack alignment is saved here and restored after the upload.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows of RGB pixels are not padded
  if (data.compressed) {
    compressedUpload(GL_TEXTURE_2D, 0, CompressedFormat(data), width, height, 0,
                     static_cast<GLsizei>(data.blocks.blocks.size()), data.blocks.blocks.data());
  } else {
    const GLenum format = PlainFormat(data.pixels.channels);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, data.pixels.pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  // A name of 0 means glGenTextures produced no texture. The error check covers the upload and the
  // four parameter calls, since earlier errors were drained.
  if (name == 0 || glGetError() != GL_NO_ERROR) {
    if (name != 0) glDeleteTextures(1, &name);
    return Fail("the driver refused the texture");
  }
  // Success replaces any earlier failure reason.
  lastResult = data.compressed ? "texture loaded (S3TC)" : "texture loaded";
  MarkStartup("upload");
  return name;
}

const char* SOIL_last_result() { return lastResult.c_str(); }
