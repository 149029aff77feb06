/*
 * Replaces the process's malloc family with C-linkage wrappers that forward to glibc's __libc_
 * entry points, so allocations from every linked library pass through them. Each wrapper keeps a
 * running total of live bytes, measured by malloc_usable_size, and the highest total since
 * ResetPeak. free subtracts before releasing, and realloc reconciles the old and new block sizes.
 */
#include "benches/xmbench/heap_meter.h"

#include <malloc.h>

#include <cerrno>
#include <cstdlib>

// glibc's own allocator entry points, under the names it exports for wrappers.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

size_t inUse, peak;  // the benchmark is single-threaded

// Counts the usable size, which can exceed the size asked for; a null result changes nothing.
void* Counted(void* p) {
  if (p) {
    inUse += malloc_usable_size(p);
    if (inUse > peak) peak = inUse;
  }
  return p;
}

void Uncount(void* p) {
  if (p) inUse -= malloc_usable_size(p);
}

}  // namespace

namespace heap_meter {
size_t InUse() { return inUse; }
size_t Peak() { return peak; }
void ResetPeak() { peak = inUse; }
}  // namespace heap_meter

extern "C" {

void* malloc(size_t size) { return Counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }
void free(void* p) {
  Uncount(p);
  __libc_free(p);
}
void* realloc(void* p, size_t size) {
  // The old size must be read before the call, since a moved block is gone afterwards; it is
  // subtracted only if the old block was released (a new block, or size 0), not when realloc fails
  // and p survives.
  const size_t before = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, size);
  if (q || size == 0) inUse -= before;
  return q ? Counted(q) : nullptr;
}
void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
