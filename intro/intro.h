#pragma once
// The intro view: an OpenGL child window inside the main dialog's frame.

#include <windows.h>

#include "player/bassmod.h"

// Registers the "Cracktro" class and creates the view inside `parent`.
void CreateViewWindow(HINSTANCE instance, HWND parent);
// The view that CreateViewWindow made inside `parent` (by its class and
// title), or null if there is none.
HWND FindViewWindow(HWND parent);
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Starts loading the OpenGL driver on a thread of its own: its first load is
// the longest step of start-up, and it can go on while the sound device opens
// and the dialog is built. EnableGl then finds it loaded (or waits for it).
void LoadGlDriverAhead();
// Binds a double-buffered OpenGL context to the view and makes it current.
void EnableGl(HWND window, HDC* dc, HGLRC* context);
void DisableGl(HWND window, HDC dc, HGLRC context);

// Starts the random generator, registers the beat syncs and loads the five textures.
void InitScene();
// Draws one frame, paces it, swaps and advances the clocks.
void RenderFrame(HDC dc);
// Flips between the 3D scene and the schematic picture.
void ToggleSchematic();
// The player's instrument sync: retriggers the sprite's bounce. May run on
// the player's own thread.
void CALLBACK OnBeat(HSYNC handle, DWORD data, DWORD user);
// low + rand() % (high - low).
int RandomBetween(int low, int high);
