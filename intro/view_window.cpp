#include "intro/intro.h"

#include <cstdlib>

#include "intro/scene_state.h"
#include "intro/wine_view.h"

SceneState sceneState;

namespace {

const char* const kViewClass = "Cracktro";
const char* const kViewTitle = "KZWave";

DWORD WINAPI LoadGlDriver(void*) {
  // Asking the screen for a pixel format loads the driver; nothing is set.
  HDC screen = GetDC(nullptr);
  PIXELFORMATDESCRIPTOR format = {};
  DescribePixelFormat(screen, 1, sizeof format, &format);
  ReleaseDC(nullptr, screen);
  return 0;
}

}  // namespace

void CreateViewWindow(HINSTANCE instance, HWND parent) {
  RECT frame;
  GetWindowRect(parent, &frame);

  WNDCLASSA windowClass = {};
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = ViewWndProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kViewClass;
  RegisterClassA(&windowClass);

  // The frame has a one-pixel static edge: the view covers its client area.
  sceneState.viewWidth = (frame.right - frame.left) - 2;
  sceneState.viewHeight = (frame.bottom - frame.top) - 2;
  CreateWindowExA(0, kViewClass, kViewTitle, WS_CHILD | WS_VISIBLE, 0, 0, sceneState.viewWidth,
                  sceneState.viewHeight, parent, nullptr, instance, nullptr);
}

HWND FindViewWindow(HWND parent) {
  return FindWindowExA(parent, nullptr, kViewClass, kViewTitle);
}

LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_DESTROY:
      return 0;
    case WM_CLOSE:
      PostQuitMessage(0);  // the view stays; the shell ends the program
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

void LoadGlDriverAhead() {
  HANDLE thread = CreateThread(nullptr, 0, LoadGlDriver, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);  // it ends by itself; EnableGl needs nothing from it
}

void EnableGl(HWND window, HDC* dc, HGLRC* context) {
  *dc = GetDC(window);

  PIXELFORMATDESCRIPTOR format = {};
  format.nSize = sizeof(format);
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 24;
  format.cDepthBits = 16;
  format.iLayerType = PFD_MAIN_PLANE;
  // Under Wine the context lives on a hidden window and the view is drawn by GDI.
  *context = BindGlOffView(window, format);
  if (*context) return;

  const int chosen = ChoosePixelFormat(*dc, &format);
  SetPixelFormat(*dc, chosen, &format);

  *context = wglCreateContext(*dc);
  wglMakeCurrent(*dc, *context);
}

void DisableGl(HWND window, HDC dc, HGLRC context) {
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseGlOffView();
  ReleaseDC(window, dc);
}

void ToggleSchematic() { sceneState.showSchematic = sceneState.showSchematic == 0 ? 1 : 0; }

int RandomBetween(int low, int high) { return low + rand() % (high - low); }
