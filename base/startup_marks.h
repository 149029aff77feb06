#pragma once
// Marks at the end of each start-up stage, for a bench build that listens
// (benches/startup). The program itself sets no listener: a mark then
// costs one test of a null pointer and nothing is recorded or printed.

using StartupListener = void (*)(const char* stage);

// Every later mark calls `listener` (nullptr: none) on the marking thread.
void ListenToStartup(StartupListener listener);
// `stage` has just ended.
void MarkStartup(const char* stage);
