#include "intro/wine_view.h"

#include <GL/gl.h>

#include <vector>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace {

// The hidden top-level window that carries the GL context under Wine.
struct OffViewSurface {
  HWND window = nullptr;
  HDC dc = nullptr;
  int width = 0;  // the view's client size, which the context's viewport takes
  int height = 0;
  std::vector<unsigned char> pixels;  // one frame, BGRA, bottom row first
};

OffViewSurface surface;
bool frameCopyEnabled = true;

const char kSurfaceClass[] = "VoltamireGlSurface";

}  // namespace

bool RunningUnderWine() {
  static const bool underWine = [] {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return underWine;
}

HGLRC BindGlOffView(HWND view, const PIXELFORMATDESCRIPTOR& format) {
  if (!RunningUnderWine()) return nullptr;

  RECT client = {};
  GetClientRect(view, &client);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kSurfaceClass;
  RegisterClassA(&windowClass);

  // Never shown. Its client area is the view's, so the viewport the context
  // takes when first made current is the view's size, as it would be on the view.
  surface.width = client.right - client.left;
  surface.height = client.bottom - client.top;
  surface.window = CreateWindowExA(WS_EX_TOOLWINDOW, kSurfaceClass, "", WS_POPUP, 0, 0,
                                   surface.width, surface.height, nullptr, nullptr, instance,
                                   nullptr);
  if (!surface.window) return nullptr;
  surface.dc = GetDC(surface.window);
  SetPixelFormat(surface.dc, ChoosePixelFormat(surface.dc, &format), &format);
  HGLRC context = wglCreateContext(surface.dc);
  if (!context || !wglMakeCurrent(surface.dc, context)) {
    if (context) wglDeleteContext(context);
    ReleaseGlOffView();  // the caller falls back to binding the view itself
    return nullptr;
  }
  surface.pixels.assign(static_cast<size_t>(surface.width) * surface.height * 4, 0);
  return context;
}

void ReleaseGlOffView() {
  if (!surface.window) return;
  ReleaseDC(surface.window, surface.dc);
  DestroyWindow(surface.window);
  surface = OffViewSurface();
}

void ShowFrameOnView(HDC dc) {
  if (!surface.window || !frameCopyEnabled || surface.width <= 0 || surface.height <= 0) return;

  // Read the finished back buffer with plain packing, then put back the
  // packing and read buffer the frame found.
  GLint readBuffer = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, surface.width, surface.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
               surface.pixels.data());
  glReadBuffer(static_cast<GLenum>(readBuffer));
  glPopClientAttrib();

  // GL rows run bottom to top, as in a DIB with a positive height.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = surface.width;
  info.bmiHeader.biHeight = surface.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, surface.width, surface.height, 0, 0, 0, surface.height,
                    surface.pixels.data(), &info, DIB_RGB_COLORS);
}

void SetFrameCopyEnabled(bool enabled) { frameCopyEnabled = enabled; }
