#include "platform/memory/FreeMemory.h"

// Any C library header says which C library this is.
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tarvik {

// glibc gives each thread a heap of its own, and of those it never gives
// back the free space at their end (malloc_trim neither). With one heap for
// all threads, malloc_trim gives back all free pages. The threads that
// allocate (window, engine, I/O) do so a few hundred times a second at most,
// so sharing costs nothing noticeable. Other C libraries give large blocks
// back when freed.
void PrepareHeapForBursts() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreedMemoryToSystem() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tarvik
