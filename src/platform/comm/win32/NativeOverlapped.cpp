#include "platform/comm/win32/NativeOverlapped.h"

#include <system_error>
#include <utility>

#include "platform/comm/win32/Win32Error.h"

namespace tarvik::comm {

namespace {

// Its type marks a record's backend state as ours: another backend's state in
// a record is replaced, never misread.
struct NativeDeleter {
    void operator()(NativeOverlapped* native) const { delete native; }
};

// The completion time of an operation whose time has been taken.
constexpr std::chrono::steady_clock::rep kTaken = -1;

}  // namespace

std::shared_ptr<NativeOverlapped> NativeOverlapped::Find(const OVERLAPPED& ov) {
    if (std::get_deleter<NativeDeleter>(ov.backend) == nullptr) return nullptr;
    return std::static_pointer_cast<NativeOverlapped>(ov.backend);
}

std::shared_ptr<NativeOverlapped> NativeOverlapped::Prepare(OVERLAPPED& ov) {
    if (auto native = Find(ov)) return native;
    HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        FailWithSystemError();
        return nullptr;
    }
    std::shared_ptr<NativeOverlapped> native(new NativeOverlapped(event), NativeDeleter{});
    ov.backend = native;
    return native;
}

NativeOverlapped::NativeOverlapped(HANDLE event) {
    record_.hEvent = event;
}

NativeOverlapped::~NativeOverlapped() {
    EndWatch();
    ::CloseHandle(record_.hEvent);
}

::OVERLAPPED* NativeOverlapped::Begin(std::shared_ptr<Event> signal) {
    EndWatch();
    HANDLE event = record_.hEvent;
    record_ = {};
    record_.hEvent = event;
    ::ResetEvent(event);
    signal_ = std::move(signal);
    if (signal_) signal_->Reset();
    eventMask_ = 0;
    callerMask_ = nullptr;
    endedByCancel_ = false;
    completedAt_ = 0;
    return &record_;
}

::DWORD* NativeOverlapped::BeginEventWait(std::uint32_t& callerMask) {
    callerMask_ = &callerMask;
    return &eventMask_;
}

void NativeOverlapped::Completed() {
    NoteCompletionTime();
    if (callerMask_ != nullptr) *callerMask_ = eventMask_;
    if (signal_) signal_->Set();
}

void NativeOverlapped::WatchForCompletion() {
    if (!signal_) return;
    // One callback, run in the pool's wait thread: it notes the time and
    // sets an event.
    if (!::RegisterWaitForSingleObject(&watch_, record_.hEvent, OnDriverCompletion, this, INFINITE,
                                       WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
        watch_ = nullptr;
        throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                "cannot watch an overlapped operation");
    }
}

void CALLBACK NativeOverlapped::OnDriverCompletion(void* self, BOOLEAN) {
    auto* native = static_cast<NativeOverlapped*>(self);
    native->NoteCompletionTime();
    native->signal_->Set();
}

void NativeOverlapped::NoteCompletionTime() {
    std::chrono::steady_clock::rep unset = 0;
    completedAt_.compare_exchange_strong(
        unset, std::chrono::steady_clock::now().time_since_epoch().count());
}

std::optional<std::chrono::steady_clock::time_point> NativeOverlapped::TakeCompletionTime() {
    // Taken once: a later read in the same operation's wake has no time of
    // its own, and a completion noted after this one is not the driver's.
    const std::chrono::steady_clock::rep ticks = completedAt_.exchange(kTaken);
    if (ticks == 0 || ticks == kTaken) return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

void NativeOverlapped::EndWatch() {
    if (watch_ == nullptr) return;
    // Waits for a callback under way, so `signal_` outlives every use of it.
    ::UnregisterWaitEx(watch_, INVALID_HANDLE_VALUE);
    watch_ = nullptr;
}

}  // namespace tarvik::comm
