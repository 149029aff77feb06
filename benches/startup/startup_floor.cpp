// The floor of the start-up bench: the work no version of Voltamire can skip.
// Dialog 100 modeless from the program's resources, a child window in control
// 200 with a double-buffered pixel format and a current GL context, waveOut at
// 44.1 kHz 16-bit stereo with a few buffers of silence queued, the ready
// status, and the same message-and-frame loop (a cleared frame, the swap and
// the frame's 15 ms pause). " Quitter" ends it with the program's exit code.
// With a file named on the command line it stamps the stages it shares with
// the program (benches/startup/stamps.h), makes one loop pass, writes
// the stamps there and ends.
// Under Wine the context goes where the program's must for its frames to be
// seen (a hidden window, frames copied into the view: intro/wine_view.h).
#include <windows.h>
#include <mmsystem.h>

#include <GL/gl.h>

#include "base/startup_marks.h"
#include "intro/wine_view.h"
#include "resources/resource.h"
#include "benches/startup/stamps.h"

namespace {

HWND dialog;

LRESULT CALLBACK FloorViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR CALLBACK FloorDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    WNDCLASSA viewClass = {};
    viewClass.style = CS_OWNDC;
    viewClass.lpfnWndProc = FloorViewProc;
    viewClass.hInstance = GetModuleHandleA(nullptr);
    viewClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    viewClass.lpszClassName = "FloorView";
    RegisterClassA(&viewClass);
    HWND frame = GetDlgItem(window, IDC_VIEW_FRAME);
    RECT client;
    GetClientRect(frame, &client);
    CreateWindowExA(0, "FloorView", "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                    frame, nullptr, viewClass.hInstance, nullptr);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_QUIT && HIWORD(wParam) == 0) {
    PostQuitMessage(0);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  const bool timed = commandLine[0] != '\0';
  if (timed) StartStamping();
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 44100 * 4;
  HWAVEOUT device = nullptr;
  static short silence[4][1024 * 2];
  WAVEHDR headers[4] = {};
  if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) {
    for (int i = 0; i < 4; ++i) {
      headers[i].lpData = reinterpret_cast<LPSTR>(silence[i]);
      headers[i].dwBufferLength = sizeof silence[i];
      waveOutPrepareHeader(device, &headers[i], sizeof headers[i]);
      waveOutWrite(device, &headers[i], sizeof headers[i]);
    }
  }
  MarkStartup("sound device open");

  dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, FloorDialogProc, 0);
  MarkStartup("dialog creation");
  HWND view = FindWindowExA(GetDlgItem(dialog, IDC_VIEW_FRAME), nullptr, "FloorView", nullptr);
  HDC dc = GetDC(view);
  PIXELFORMATDESCRIPTOR pixelFormat = {};
  pixelFormat.nSize = sizeof pixelFormat;
  pixelFormat.nVersion = 1;
  pixelFormat.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pixelFormat.iPixelType = PFD_TYPE_RGBA;
  pixelFormat.cColorBits = 24;
  pixelFormat.cDepthBits = 16;
  HGLRC context = BindGlOffView(view, pixelFormat);
  if (!context) {
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pixelFormat), &pixelFormat);
    context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);
  }
  MarkStartup("view and GL set-up");
  SetDlgItemTextA(dialog, IDC_STATUS, "BDE KZ313 Opérationnel !");
  MarkStartup("ready status");

  MSG message;
  for (bool quit = false; !quit; quit = quit || timed) {
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
      } else if (!IsDialogMessageA(dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Sleep(15);
    ShowFrameOnView(dc);
    SwapBuffers(dc);
    MarkStartup("first loop pass (messages, first frame)");
  }

  if (device) {
    waveOutReset(device);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    waveOutClose(device);
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseGlOffView();
  ReleaseDC(view, dc);
  if (timed) return WriteStamps(commandLine) ? 0 : 1;
  return 57005;
}
