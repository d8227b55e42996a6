#pragma once

// Memory that a burst of received bytes passed through goes back to the
// system once the burst is over. The C library keeps freed pages for later
// allocations: after tens of megabytes passed through the input queue, the
// chunk buffer and the log's blocks, they would stay resident for the rest
// of the run.

namespace tarvik {

// Once, at start, before other threads run: the heap is set up so that what
// is freed can be given back.
void PrepareHeapForBursts();

// Gives back the free pages the heap holds.
void ReturnFreedMemoryToSystem();

}  // namespace tarvik
