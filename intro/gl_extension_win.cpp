#include "intro/gl_extension.h"

#include <windows.h>

void* GlExtensionFunction(const char* name) {
  PROC function = wglGetProcAddress(name);
  // Some drivers answer small integers instead of null for unknown names.
  const auto value = reinterpret_cast<INT_PTR>(function);
  if (value >= -1 && value <= 3) return nullptr;
  return reinterpret_cast<void*>(function);
}
