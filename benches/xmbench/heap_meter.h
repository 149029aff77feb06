#pragma once
// Heap in use by the whole process, and its peak since the last reset: the
// allocation functions are wrapped for every library (glibc only).
#include <cstddef>

namespace heap_meter {
size_t InUse();
size_t Peak();
void ResetPeak();  // the peak restarts from what is in use now
}  // namespace heap_meter
