#pragma once
// Entry points beyond OpenGL 1.1 (the Windows system library exports no more),
// looked up in the current context's driver. Null when it lacks them.
void* GlExtensionFunction(const char* name);
