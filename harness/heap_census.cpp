// A message hook DLL the soak run loads into the program under test to count
// its heaps from inside: Wine's heaps are ordinary memory to Linux, so
// /proc shows only their sum. The counting runs on the program's own thread
// when it takes the request from its queue.
#include "harness/heap_census.h"

#include <malloc.h>

namespace {

void CountHeap(HANDLE heap, DWORD* busyKb, DWORD* blocks) {
  unsigned long long busy = 0;
  if (!HeapLock(heap)) return;
  PROCESS_HEAP_ENTRY entry = {};
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
      busy += entry.cbData;
      ++*blocks;
    }
  }
  HeapUnlock(heap);
  *busyKb += static_cast<DWORD>(busy / 1024);
}

DWORD PrivateCommittedKb() {
  unsigned long long committed = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
    if (region.RegionSize == 0) break;
  }
  return static_cast<DWORD>(committed / 1024);
}

}  // namespace

extern "C" __declspec(dllexport) void CountHeapsNow(heapcensus::Counts* counted) {
  *counted = heapcensus::Counts();
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  const HANDLE crtHeap = reinterpret_cast<HANDLE>(_get_heap_handle());
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (heaps[i] == crtHeap) CountHeap(heaps[i], &counted->crtBusyKb, &counted->crtBlocks);
    else CountHeap(heaps[i], &counted->otherBusyKb, &counted->otherBlocks);
  }
  counted->heaps = count;
  counted->privateKb = PrivateCommittedKb();
}

namespace {

void TakeCensus(LONG serial) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, heapcensus::kMappingName);
  if (!mapping) return;
  auto* figures = static_cast<heapcensus::Figures*>(
      MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(heapcensus::Figures)));
  if (figures) {
    CountHeapsNow(&figures->counts);
    InterlockedExchange(&figures->serial, serial);
    UnmapViewOfFile(figures);
  }
  CloseHandle(mapping);
}

}  // namespace

// WH_GETMESSAGE hook: counts when the program's thread takes the request.
extern "C" __declspec(dllexport) LRESULT CALLBACK TakeHeapCensus(int code, WPARAM removal,
                                                                 LPARAM parameter) {
  MSG* message = reinterpret_cast<MSG*>(parameter);
  if (code == HC_ACTION && removal == PM_REMOVE &&
      message->message == RegisterWindowMessageA(heapcensus::kRequestMessage)) {
    TakeCensus(static_cast<LONG>(message->wParam));
    message->message = WM_NULL;  // nothing for the dialog itself
  }
  return CallNextHookEx(nullptr, code, removal, parameter);
}
