#pragma once
// A stand-in for the OpenGL and GLU functions the intro view calls: records
// every call with its arguments and keeps the bits of GL state the frames rely
// on, so tests can check the call stream and the state a frame leaves.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "intro/gl_api.h"

struct GlCall {
  std::string name;
  std::vector<double> args;
  std::string Text() const;  // "glVertex2f(-1, 1)"
};

struct GlUpload {
  GLuint texture;
  bool compressed;
  GLenum format;  // internal format
  int width, height;
  size_t bytes;
};

struct GlRecorder {
  std::vector<GlCall> calls;
  std::vector<std::string> misuses;  // calls GL would reject or that break the stacks

  std::set<GLenum> enabled;
  GLenum matrixMode = GL_MODELVIEW;
  // What each matrix stack holds, top last: "identity", "ortho -1 1 -1 1",
  // "perspective", or "moved" once anything else was multiplied in.
  std::vector<std::string> modelview{"identity"}, projection{"identity"};
  GLuint boundTexture = 0;
  int colour[4] = {255, 255, 255, 255};
  GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
  GLenum depthFunction = GL_LESS;
  GLenum perspectiveHint = GL_DONT_CARE;
  GLint fogMode = GL_EXP;
  float fogColour[4] = {0, 0, 0, 0};
  float fogDensity = 1.0f;
  bool insideBegin = false;

  // Driver side of texture uploads. Without a current context GL answers
  // nothing: no strings, and queries leave their output as it was.
  bool hasContext = true;
  std::string extensions = "GL_ARB_texture_compression GL_EXT_texture_compression_s3tc";
  bool hasCompressedUpload = true;
  GLint maxTextureSize = 2048;
  GLenum pendingError = GL_NO_ERROR;  // returned once by the next glGetError
  GLenum uploadError = GL_NO_ERROR;   // raised by every texture upload
  GLuint nextTexture = 1;
  GLint unpackAlignment = 4;
  std::vector<GlUpload> uploads;
  std::map<GLuint, std::map<GLenum, GLint>> textureParameters;
  std::set<GLuint> deletedTextures;

  std::vector<std::string>& Stack();
  void Record(const char* name, std::vector<double> args = {});
  // Names of the recorded calls, in order.
  std::vector<std::string> Names() const;
};

// The one recorder the stand-in functions write to; reset to GL's defaults.
extern GlRecorder gl;
void ResetGl();
