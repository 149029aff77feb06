#pragma once
// What the soak run and heap_census.dll, which it hooks into the program
// under test, agree on (see heap_census.cpp): the program's heaps counted
// from inside, so that a rise in resident memory can be told apart between
// the C runtime's heap, which holds every allocation of our own code, and the
// heaps of Wine's system libraries.
#include <windows.h>

namespace heapcensus {

constexpr char kFileName[] = "heap_census.dll";
// The message hook procedure the DLL exports (undecorated: linked with --kill-at).
constexpr char kHookProcedure[] = "TakeHeapCensus";
// Also exported: void CountHeapsNow(Counts*), the same count in the calling
// process, for a probe that loads the DLL itself.
constexpr char kCountProcedure[] = "CountHeapsNow";
// Registered message posted to the main dialog; wParam is the request's serial.
constexpr char kRequestMessage[] = "Voltamire.HeapCensus.Request";
// Named shared memory holding one Figures, created by the asking side.
constexpr char kMappingName[] = "Voltamire.HeapCensus.Figures";

struct Counts {
  DWORD crtBusyKb;        // blocks in use in the C runtime's heap (malloc, new)
  DWORD crtBlocks;
  DWORD otherBusyKb;      // blocks in use in every other heap (the process heap included)
  DWORD otherBlocks;
  DWORD heaps;            // heaps in the process
  DWORD privateKb;        // committed private memory of the whole process
};

struct Figures {
  volatile LONG serial;   // that of the request answered; written after the counts
  Counts counts;
};

}  // namespace heapcensus
