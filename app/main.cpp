// Voltamire: start-up, the message-and-frame loop, shutdown.
#include <windows.h>

#include "app/main_dialog.h"
#include "intro/intro.h"
#include "player/bassmod.h"
#include "resources/resource.h"
#include "riddle/key_stream.h"
#include "win/main_dialog_handle.h"

namespace {

const int kExitCode = 57005;  // 0xDEAD, whatever the quit message carries

// Drains every pending message of the thread; returns true if WM_QUIT was seen.
bool DrainMessages(MSG* message) {
  bool quit = false;
  while (PeekMessageA(message, nullptr, 0, 0, PM_REMOVE)) {
    if (message->message == WM_QUIT) {
      quit = true;
      continue;
    }
    if (!IsDialogMessageA(mainDialogHandle, message)) {
      TranslateMessage(message);
      DispatchMessageA(message);
    }
  }
  return quit;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HRSRC music = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_MUSIC), RC_DATA_TYPE);
  BASSMOD_Init(-1, 44100, 0);
  const DWORD musicSize = SizeofResource(nullptr, music);
  void* musicBytes = LockResource(LoadResource(nullptr, music));
  if (BASSMOD_MusicLoad(TRUE, musicBytes, 0, musicSize, BASSMOD_MUSIC_LOOP)) {
    BASSMOD_MusicPlay();
  }

  ClearKeyStream();

  mainDialogHandle =
      CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDlgProc, 0);
  HWND view = FindViewWindow(GetDlgItem(mainDialogHandle, IDC_VIEW_FRAME));
  HDC viewDc = nullptr;
  HGLRC glContext = nullptr;
  EnableGl(view, &viewDc, &glContext);
  InitScene();
  SetDlgItemTextA(mainDialogHandle, IDC_STATUS, "BDE KZ313 Opérationnel !");

  MSG message;
  for (;;) {
    const bool quit = DrainMessages(&message);
    RenderFrame(viewDc);
    if (quit) break;
  }

  BASSMOD_Free();
  DisableGl(view, viewDc, glContext);
  return kExitCode;
}
