#include <windows.h>

#include "platform/memory/FreeMemory.h"

namespace tarvik {

// The process heap is one heap for all threads already.
void PrepareHeapForBursts() {}

// HeapCompact merges the free blocks of the process heap and decommits the
// large ones.
void ReturnFreedMemoryToSystem() {
    HeapCompact(GetProcessHeap(), 0);
}

}  // namespace tarvik
