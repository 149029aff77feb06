#pragma once
// Showing the intro view under Wine.
//
// Wine 8 never brings the frames of an OpenGL context bound to a child window
// onto the screen (it copies them to no drawable at all). Under Wine the
// context is therefore bound to a hidden top-level window of exactly the
// view's client size, the view itself keeps no pixel format, and each finished
// frame is read back and drawn into the view with GDI. On Windows none of this
// runs: the context is bound to the view and ShowFrameOnView does nothing.

#include <windows.h>

// True when the program runs under Wine (its ntdll exports wine_get_version).
bool RunningUnderWine();

// Under Wine: creates the hidden window, gives it `format`, creates a context
// on it, makes it current and returns it; the view itself is left untouched.
// Elsewhere: does nothing and returns null (the caller binds to the view).
HGLRC BindGlOffView(HWND view, const PIXELFORMATDESCRIPTOR& format);
// Releases what BindGlOffView made besides the context: the hidden window's
// device context and the window itself. Does nothing if it made nothing.
void ReleaseGlOffView();

// Called by the renderer after drawing and pacing, right before SwapBuffers:
// under Wine copies the back buffer into the view's device context `dc`,
// leaving every GL state as it found it. On Windows it does nothing.
void ShowFrameOnView(HDC dc);

// For the benchmark only: false makes ShowFrameOnView skip the copy, so that
// the cost of drawing can be told from the cost of showing. True by default.
void SetFrameCopyEnabled(bool enabled);
