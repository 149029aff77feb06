#include "tests/unit/intro/gl_recorder.h"

#include <cstdio>
#include <cstring>

#include "intro/gl_extension.h"

#ifdef _WIN32
// On Windows, GL prototypes carry APIENTRY, so these definitions must use the same calling
// convention to match the declarations.
#define STAND_IN APIENTRY
#else
#define STAND_IN
#endif

GlRecorder gl;

void ResetGl() { gl = GlRecorder(); }

std::string GlCall::Text() const {
  std::string text = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    char number[32];
    // %.9g gives enough digits to reproduce any float argument exactly, so comparisons against the
    // text see the value that was passed.
    std::snprintf(number, sizeof number, "%.9g", args[i]);
    text += (i ? ", " : "") + std::string(number);
  }
  return text + ")";
}

std::vector<std::string>& GlRecorder::Stack() {
  // Every mode other than GL_PROJECTION maps to the modelview stack, including texture mode.
  return matrixMode == GL_PROJECTION ? projection : modelview;
}

void GlRecorder::Record(const char* name, std::vector<double> args) {
  // glEnd has to be on this list because insideBegin is still set when glEnd records itself;
  // without it, every closed primitive would be flagged.
  static const char* const kAllowedInsideBegin[] = {"glColor4ub", "glTexCoord2f", "glTexCoord2i",
                                                    "glVertex2f", "glVertex3f", "glEnd"};
  if (insideBegin) {
    bool allowed = false;
    for (const char* ok : kAllowedInsideBegin) allowed = allowed || std::strcmp(ok, name) == 0;
    if (!allowed) misuses.push_back(std::string(name) + " between glBegin and glEnd");
  }
  // A flagged call is still logged, so the call order stays complete.
  calls.push_back({name, std::move(args)});
}

std::vector<std::string> GlRecorder::Names() const {
  std::vector<std::string> names;
  for (const GlCall& call : calls) names.push_back(call.name);
  return names;
}

namespace {

// Tracks the top matrix as a label. A named transform applied to identity replaces the label with
// its name, and any other product collapses to moved. For example, glLoadIdentity then
// gluPerspective gives perspective, and a following glTranslatef gives moved.
void Multiply(const char* what) {
  std::string& top = gl.Stack().back();
  if (std::strcmp(what, "moved") == 0 || top != "identity") {
    top = "moved";
  } else {
    top = what;
  }
}

}  // namespace

void STAND_IN glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  gl.Record("glClearColor", {r, g, b, a});
}
void STAND_IN glClear(GLbitfield mask) { gl.Record("glClear", {double(mask)}); }
void STAND_IN glEnable(GLenum cap) {
  gl.Record("glEnable", {double(cap)});
  gl.enabled.insert(cap);
}
void STAND_IN glDisable(GLenum cap) {
  gl.Record("glDisable", {double(cap)});
  gl.enabled.erase(cap);
}
void STAND_IN glDepthFunc(GLenum function) {
  gl.Record("glDepthFunc", {double(function)});
  gl.depthFunction = function;
}
void STAND_IN glHint(GLenum target, GLenum mode) {
  gl.Record("glHint", {double(target), double(mode)});
  if (target == GL_PERSPECTIVE_CORRECTION_HINT) gl.perspectiveHint = mode;
}
void STAND_IN glMatrixMode(GLenum mode) {
  gl.Record("glMatrixMode", {double(mode)});
  gl.matrixMode = mode;
}
void STAND_IN glLoadIdentity() {
  gl.Record("glLoadIdentity");
  gl.Stack().back() = "identity";
}
void STAND_IN glPushMatrix() {
  gl.Record("glPushMatrix");
  std::vector<std::string>& stack = gl.Stack();
  const size_t limit = gl.matrixMode == GL_PROJECTION ? 2 : 32;  // GL's guaranteed depths
  // An overflow is logged, but the push still happens, so later pops stay paired with their
  // pushes.
  if (stack.size() >= limit) gl.misuses.push_back("matrix stack overflow");
  stack.push_back(stack.back());
}
void STAND_IN glPopMatrix() {
  gl.Record("glPopMatrix");
  std::vector<std::string>& stack = gl.Stack();
  // The bottom entry is never removed: an extra pop is logged and otherwise ignored.
  if (stack.size() <= 1) {
    gl.misuses.push_back("matrix stack underflow");
  } else {
    stack.pop_back();
  }
}
void STAND_IN glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  gl.Record("glTranslatef", {x, y, z});
  Multiply("moved");
}
void STAND_IN glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  gl.Record("glRotatef", {angle, x, y, z});
  Multiply("moved");
}
void STAND_IN glScalef(GLfloat x, GLfloat y, GLfloat z) {
  gl.Record("glScalef", {x, y, z});
  Multiply("moved");
}
void STAND_IN glBindTexture(GLenum target, GLuint texture) {
  gl.Record("glBindTexture", {double(target), double(texture)});
  gl.boundTexture = texture;
}
void STAND_IN glFogi(GLenum name, GLint value) {
  gl.Record("glFogi", {double(name), double(value)});
  if (name == GL_FOG_MODE) gl.fogMode = value;
}
void STAND_IN glFogf(GLenum name, GLfloat value) {
  gl.Record("glFogf", {double(name), value});
  if (name == GL_FOG_DENSITY) gl.fogDensity = value;
}
void STAND_IN glFogfv(GLenum name, const GLfloat* values) {
  // Four values are read and logged for every name, but only GL_FOG_COLOR updates the stored fog
  // colour.
  gl.Record("glFogfv", {double(name), values[0], values[1], values[2], values[3]});
  if (name == GL_FOG_COLOR) std::memcpy(gl.fogColour, values, sizeof gl.fogColour);
}
void STAND_IN glBlendFunc(GLenum source, GLenum destination) {
  gl.Record("glBlendFunc", {double(source), double(destination)});
  gl.blendSource = source;
  gl.blendDestination = destination;
}
void STAND_IN glBegin(GLenum mode) {
  gl.Record("glBegin", {double(mode)});
  if (gl.insideBegin) gl.misuses.push_back("nested glBegin");
  gl.insideBegin = true;
}
void STAND_IN glEnd() {
  gl.Record("glEnd");
  if (!gl.insideBegin) gl.misuses.push_back("glEnd without glBegin");
  gl.insideBegin = false;
}
void STAND_IN glColor4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  gl.Record("glColor4ub", {double(r), double(g), double(b), double(a)});
  const int colour[4] = {r, g, b, a};
  std::memcpy(gl.colour, colour, sizeof gl.colour);
}
void STAND_IN glTexCoord2f(GLfloat s, GLfloat t) { gl.Record("glTexCoord2f", {s, t}); }
void STAND_IN glTexCoord2i(GLint s, GLint t) { gl.Record("glTexCoord2i", {double(s), double(t)}); }
void STAND_IN glVertex2f(GLfloat x, GLfloat y) { gl.Record("glVertex2f", {x, y}); }
void STAND_IN glVertex3f(GLfloat x, GLfloat y, GLfloat z) { gl.Record("glVertex3f", {x, y, z}); }

void STAND_IN gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  gl.Record("gluPerspective", {fovy, aspect, zNear, zFar});
  Multiply("perspective");
}
void STAND_IN gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy,
                        GLdouble cz, GLdouble ux, GLdouble uy, GLdouble uz) {
  gl.Record("gluLookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz});
  Multiply("moved");
}
void STAND_IN gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
  gl.Record("gluOrtho2D", {left, right, bottom, top});
  char text[64];
  std::snprintf(text, sizeof text, "ortho %g %g %g %g", left, right, bottom, top);
  Multiply(text);
}

// Texture uploads.
const GLubyte* STAND_IN glGetString(GLenum name) {
  gl.Record("glGetString", {double(name)});
  // With hasContext false, every query returns null, and glGetIntegerv below leaves *value
  // untouched.
  if (!gl.hasContext) return nullptr;
  if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>("1.1 recorder");
  return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(gl.extensions.c_str()) : nullptr;
}
void STAND_IN glGetIntegerv(GLenum name, GLint* value) {
  gl.Record("glGetIntegerv", {double(name)});
  if (!gl.hasContext) return;
  if (name == GL_MAX_TEXTURE_SIZE) *value = gl.maxTextureSize;
  if (name == GL_UNPACK_ALIGNMENT) *value = gl.unpackAlignment;
}
// glGetError is not recorded, so polling for errors adds nothing to the call log. It returns the
// pending error once and then clears it.
GLenum STAND_IN glGetError() {
  const GLenum error = gl.pendingError;
  gl.pendingError = GL_NO_ERROR;
  return error;
}
void STAND_IN glGenTextures(GLsizei count, GLuint* names) {
  gl.Record("glGenTextures", {double(count)});
  // Names come from a counter, so each generated name is distinct until the next reset.
  for (GLsizei i = 0; i < count; ++i) names[i] = gl.nextTexture++;
}
void STAND_IN glDeleteTextures(GLsizei count, const GLuint* names) {
  gl.Record("glDeleteTextures", {double(count)});
  for (GLsizei i = 0; i < count; ++i) gl.deletedTextures.insert(names[i]);
}
void STAND_IN glPixelStorei(GLenum name, GLint value) {
  gl.Record("glPixelStorei", {double(name), double(value)});
  if (name == GL_UNPACK_ALIGNMENT) gl.unpackAlignment = value;
}
void STAND_IN glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                           GLsizei height, GLint border, GLenum format, GLenum type,
                           const GLvoid* pixels) {
  gl.Record("glTexImage2D", {double(target), double(level), double(internalFormat), double(width),
                             double(height), double(border), double(format), double(type)});
  // Channels follow the format, and any unlisted format counts as 4. For example, a 64x32 GL_RGB
  // upload is logged as 6144 bytes, with no row padding counted.
  const int channels = format == GL_LUMINANCE ? 1 : format == GL_LUMINANCE_ALPHA ? 2
                       : format == GL_RGB     ? 3
                                              : 4;
  (void)pixels;
  // Setting uploadError makes the next glGetError after an upload report it; the upload is logged
  // regardless.
  if (gl.uploadError != GL_NO_ERROR) gl.pendingError = gl.uploadError;
  gl.uploads.push_back({gl.boundTexture, false, static_cast<GLenum>(internalFormat), width, height,
                        size_t(width) * height * channels});
}
void STAND_IN glTexParameteri(GLenum target, GLenum name, GLint value) {
  gl.Record("glTexParameteri", {double(target), double(name), double(value)});
  // Parameters are kept per bound texture, so each texture's settings can be checked on their own.
  gl.textureParameters[gl.boundTexture][name] = value;
}

namespace {

// Reachable only through GlExtensionFunction. The logged size is the byte count the caller passed,
// not one derived from the dimensions.
void STAND_IN CompressedTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                   GLsizei height, GLint border, GLsizei size, const void*) {
  gl.Record("glCompressedTexImage2D", {double(target), double(level), double(internalFormat),
                                       double(width), double(height), double(border), double(size)});
  if (gl.uploadError != GL_NO_ERROR) gl.pendingError = gl.uploadError;
  gl.uploads.push_back({gl.boundTexture, true, internalFormat, width, height, size_t(size)});
}

}  // namespace

void* GlExtensionFunction(const char* name) {
  if (!gl.hasCompressedUpload) return nullptr;
  if (std::strcmp(name, "glCompressedTexImage2DARB") == 0 ||
      std::strcmp(name, "glCompressedTexImage2D") == 0) {
    return reinterpret_cast<void*>(&CompressedTexImage2D);
  }
  return nullptr;
}
