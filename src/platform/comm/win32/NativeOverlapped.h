#pragma once

// The Win32 side of one of the layer's overlapped records, kept in
// OVERLAPPED::backend: the native OVERLAPPED with its own manual-reset event
// (CreateEventA), made on the record's first use. The driver signals the
// native event; while an operation is under way a thread-pool wait on it sets
// the record's own hEvent, so a caller that waits on hEvent wakes when the
// driver completes the operation. Results come from the native
// GetOverlappedResult.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/comm/CommTypes.h"

namespace tarvik::comm {

class NativeOverlapped {
  public:
    // The native state of `ov`, made when the record has none (or one of
    // another backend). Nothing when the event cannot be made (the last error
    // tells why).
    static std::shared_ptr<NativeOverlapped> Prepare(OVERLAPPED& ov);
    // The native state of `ov` when this backend has used the record, else
    // nothing.
    static std::shared_ptr<NativeOverlapped> Find(const OVERLAPPED& ov);

    explicit NativeOverlapped(HANDLE event);
    ~NativeOverlapped();
    NativeOverlapped(const NativeOverlapped&) = delete;
    NativeOverlapped& operator=(const NativeOverlapped&) = delete;

    // Makes the record ready for a new operation whose completion sets
    // `signal` (may be empty): ends the watch of the previous one, resets
    // `signal`, forgets the previous operation's results.
    ::OVERLAPPED* Begin(std::shared_ptr<Event> signal);
    // The operation has completed (at once, or as GetOverlappedResult found):
    // sets the record's event and hands an event wait's word to the caller.
    void Completed();
    // The operation is under way: sets the record's event once the driver
    // completes it.
    void WatchForCompletion();

    // An event wait: the driver fills the native word, Completed() copies it
    // into the caller's, which must live until then.
    ::DWORD* BeginEventWait(std::uint32_t& callerMask);
    // CancelIo ended this event wait by clearing the port's event mask.
    void MarkEndedByCancel() { endedByCancel_ = true; }
    // The wait was ended by CancelIo rather than by an event: it completed
    // with no event in its word.
    bool WasCancelled() const { return endedByCancel_ && eventMask_ == 0; }

    ::OVERLAPPED* Record() { return &record_; }

    // When the driver completed the operation, as first seen (by the watch
    // or by Completed); given once per operation.
    std::optional<std::chrono::steady_clock::time_point> TakeCompletionTime();

  private:
    static void CALLBACK OnDriverCompletion(void* self, BOOLEAN timedOut);
    void EndWatch();
    void NoteCompletionTime();

    ::OVERLAPPED record_{};
    std::shared_ptr<Event> signal_;
    HANDLE watch_ = nullptr;
    ::DWORD eventMask_ = 0;
    std::uint32_t* callerMask_ = nullptr;
    bool endedByCancel_ = false;
    // steady_clock ticks; 0 until the operation has completed, -1 once taken.
    // Written by the pool's wait thread.
    std::atomic<std::chrono::steady_clock::rep> completedAt_{0};
};

}  // namespace tarvik::comm
