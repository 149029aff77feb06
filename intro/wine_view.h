#pragma once
#include <windows.h>

// Under Wine a GL context on a child window never reaches the screen; there the
// finished frame is copied into the view by GDI. On Windows this does nothing.
// Called by the renderer after drawing and pacing, right before SwapBuffers.
void ShowFrameOnView(HDC dc);
