/*
 * Runs the program's start-up, loop and shutdown steps. OpenMainDialog stores the dialog in
 * mainDialogHandle, which LoadSceneAndGetReady and DrainMessages then use, so it must run before
 * them. Each stage ends with MarkStartup so that a bench can time it.
 */
#include "app/startup.h"

#include "app/main_dialog.h"
#include "base/startup_marks.h"
#include "intro/intro.h"
#include "player/bassmod.h"
#include "resources/resource.h"
#include "riddle/key_stream.h"
#include "win/main_dialog_handle.h"

bool StartMusic() {
  HRSRC music = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_MUSIC), RC_DATA_TYPE);
  BASSMOD_Init(-1, 44100, 0);
  MarkStartup("sound device open");
  const DWORD musicSize = SizeofResource(nullptr, music);
  void* musicBytes = LockResource(LoadResource(nullptr, music));
  // TRUE makes the player load the module from the mapped resource memory, and play starts only if
  // that load succeeded.
  const bool playing =
      BASSMOD_MusicLoad(TRUE, musicBytes, 0, musicSize, BASSMOD_MUSIC_LOOP) && BASSMOD_MusicPlay();
  MarkStartup("music resource, parse and play");
  return playing;
}

ShellWindows OpenMainDialog(HINSTANCE instance) {
  ClearKeyStream();
  mainDialogHandle =
      CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDlgProc, 0);
  MarkStartup("dialog creation");
  ShellWindows windows;
  windows.view = FindViewWindow(GetDlgItem(mainDialogHandle, IDC_VIEW_FRAME));
  EnableGl(windows.view, &windows.viewDc, &windows.glContext);
  MarkStartup("view and GL set-up");
  return windows;
}

void LoadSceneAndGetReady() {
  InitScene();
  MarkStartup("rest of InitScene");
  SetDlgItemTextA(mainDialogHandle, IDC_STATUS, "BDE KZ313 Opérationnel !");
  MarkStartup("ready status");
}

bool DrainMessages(MSG* message) {
  bool quit = false;
  // PM_REMOVE without waiting means the loop ends as soon as the queue is empty, so frames keep
  // coming while the user is idle.
  while (PeekMessageA(message, nullptr, 0, 0, PM_REMOVE)) {
    if (message->message == WM_QUIT) {
      quit = true;
      // Keeps draining after WM_QUIT so that no message is left for the next pass.
      continue;
    }
    // IsDialogMessageA handles keyboard navigation in the modeless dialog and processes the
    // messages it takes.
    if (!IsDialogMessageA(mainDialogHandle, message)) {
      TranslateMessage(message);
      DispatchMessageA(message);
    }
  }
  return quit;
}

void RunMessageAndFrameLoop(HDC viewDc) {
  MSG message;
  for (;;) {
    const bool quit = DrainMessages(&message);
    RenderFrame(viewDc);
    if (quit) break;
  }
}

void ShutDown(const ShellWindows& windows) {
  BASSMOD_Free();
  DisableGl(windows.view, windows.viewDc, windows.glContext);
}
