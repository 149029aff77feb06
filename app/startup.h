#pragma once
// The program's start-up, loop and shutdown in their fixed order, as steps
// that WinMain runs one after the other and that the benches reuse.

#include <windows.h>

// What the shell holds for the whole run and passes by value.
struct ShellWindows {
  HWND view = nullptr;
  HDC viewDc = nullptr;
  HGLRC glContext = nullptr;
};

// Looks up the music, opens the sound device, loads the module and plays it.
// True when it plays (nothing is reported either way).
bool StartMusic();
// Empties the key stream, creates the main dialog (mainDialogHandle), finds
// the view inside control 200 and binds its GL context.
ShellWindows OpenMainDialog(HINSTANCE instance);
// Loads the scene and sets the ready status line.
void LoadSceneAndGetReady();

// Dispatches every pending message of the thread; true if WM_QUIT was seen.
bool DrainMessages(MSG* message);
// Drains, draws one frame, and again until a drain saw WM_QUIT; the frame of
// that pass is still drawn.
void RunMessageAndFrameLoop(HDC viewDc);

// Frees the player, then releases the GL context.
void ShutDown(const ShellWindows& windows);
