#pragma once
#include <windows.h>

// A function of a Windows library loaded the first time the program needs it
// rather than imported: under Wine, comctl32 and comdlg32 imported with the
// program are loaded, and connect to the X server, before WinMain. nullptr
// when the library or the function cannot be had. The library stays loaded.
template <typename Function>
Function LateFunction(const char* library, const char* name) {
  const HMODULE module = LoadLibraryA(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
