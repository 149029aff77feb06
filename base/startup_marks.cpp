/*
 * Holds one listener, which MarkStartup calls with each stage name when it is set.
 */
#include "base/startup_marks.h"

namespace {
StartupListener startupListener = nullptr;
}

void ListenToStartup(StartupListener listener) { startupListener = listener; }

void MarkStartup(const char* stage) {
  if (startupListener != nullptr) startupListener(stage);
}
