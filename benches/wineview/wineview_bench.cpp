// Frame rate and processor time per frame of the real intro renderer in a
// window laid out like the main dialog's frame, in one of three set-ups:
//   gdi     the program's own: context on a hidden window, frames copied into
//           the view (what shows under Wine)
//   nocopy  the same context, frames left unshown (the cost of drawing alone)
//   child   context bound to the view itself, as on Windows (shows nothing
//           under Wine 8)
// Usage: wineview_bench MODE SECONDS. Prints one line of figures.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intro/intro.h"
#include "intro/wine_view.h"

namespace {

double Seconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return value.QuadPart / 1e7;
}

double ProcessorSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double WallSeconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / frequency.QuadPart;
}

void BindToView(HWND view, HDC* dc, HGLRC* context) {
  *dc = GetDC(view);
  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.cColorBits = 24;
  format.cDepthBits = 16;
  SetPixelFormat(*dc, ChoosePixelFormat(*dc, &format), &format);
  *context = wglCreateContext(*dc);
  wglMakeCurrent(*dc, *context);
}

// Runs the main loop's pass (drain, one frame) for `seconds`; returns frames.
int RunFrames(HDC dc, double seconds) {
  const double end = WallSeconds() + seconds;
  int frames = 0;
  MSG message;
  while (WallSeconds() < end) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    RenderFrame(dc);
    ++frames;
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "gdi";
  const double seconds = argc > 2 ? atof(argv[2]) : 10;
  if (strcmp(mode, "gdi") != 0 && strcmp(mode, "nocopy") != 0 && strcmp(mode, "child") != 0) {
    fprintf(stderr, "usage: wineview_bench gdi|nocopy|child SECONDS\n");
    return 2;
  }

  // The main dialog's frame under Wine's default font: 340 x 169 outside.
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND host = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 10, 10, 360, 190, nullptr,
                              nullptr, instance, nullptr);
  HWND frame = CreateWindowExA(WS_EX_STATICEDGE, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 340,
                               169, host, nullptr, instance, nullptr);
  CreateViewWindow(instance, frame);
  HWND view = FindViewWindow(frame);

  HDC dc = nullptr;
  HGLRC context = nullptr;
  if (strcmp(mode, "child") == 0) {
    BindToView(view, &dc, &context);
  } else {
    EnableGl(view, &dc, &context);
    SetFrameCopyEnabled(strcmp(mode, "gdi") == 0);
  }
  InitScene();

  RunFrames(dc, 1.0);  // warm-up: first frame, texture upload, caches
  printf("measuring\n");  // the bench script samples the X server from here
  fflush(stdout);
  const double wallBefore = WallSeconds();
  const double cpuBefore = ProcessorSeconds();
  const int frames = RunFrames(dc, seconds);
  const double wall = WallSeconds() - wallBefore;
  const double cpu = ProcessorSeconds() - cpuBefore;

  printf("done\n");
  printf("%-7s %s: %d frames in %.1f s = %.1f frames/s, processor %.2f ms/frame (%.0f %% of one core)\n",
         mode, RunningUnderWine() ? "under Wine" : "on Windows", frames, wall, frames / wall,
         1000 * cpu / frames, 100 * cpu / wall);
  fflush(stdout);
  DisableGl(view, dc, context);
  DestroyWindow(host);
  return 0;
}
