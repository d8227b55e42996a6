/*
 * Puts a CommPort on a Win32 handle: plain calls convert their records and turn a failure into the
 * layer's last error. Overlapped calls share one path: NativeOverlapped::Prepare finds or makes
 * the record's native state, Begin resets it, the driver call starts, and Started settles it at
 * once or leaves it pending for GetOverlappedResult to collect. The latest event wait is
 * remembered in eventWait_, since CancelIo must mark it and TakeArrivalTimes dates a read by it.
 */
#include "platform/comm/win32/Win32CommPort.h"

#include "platform/comm/win32/DevicePath.h"
#include "platform/comm/win32/Win32Error.h"
#include "platform/comm/win32/Win32Records.h"

namespace tarvik::comm {

namespace {

bool Succeeded(BOOL result) {
    return result != FALSE || FailWithSystemError();
}

// The end of starting an overlapped operation, right after its call: true when
// it completed at once; false with the last error set otherwise, which is
// ERROR_IO_PENDING while the operation is under way.
bool Started(NativeOverlapped& native, BOOL result) {
    if (result != FALSE) {
        native.Completed();
        return true;
    }
    // Read the code before anything else, as later system calls may overwrite it. The watch can
    // start after the driver has finished without missing it, because the native event is
    // manual-reset and stays signalled.
    const ::DWORD code = ::GetLastError();
    SetLastErrorFromSystem(code);
    if (code == ERROR_IO_PENDING) native.WatchForCompletion();
    return false;
}

}  // namespace

Win32CommPort::~Win32CommPort() {
    ::CloseHandle(handle_);
}

bool Win32CommPort::GetCommState(DCB& dcb) {
    ::DCB native{};
    // The structure's size must be filled in before the call. The caller's `dcb` changes only on
    // success.
    native.DCBlength = sizeof native;
    if (!::GetCommState(handle_, &native)) return FailWithSystemError();
    dcb = FromNative(native);
    return true;
}

bool Win32CommPort::SetCommState(const DCB& dcb) {
    ::DCB native = ToNative(dcb);
    return Succeeded(::SetCommState(handle_, &native));
}

bool Win32CommPort::SetCommTimeouts(const COMMTIMEOUTS& timeouts) {
    ::COMMTIMEOUTS native = ToNative(timeouts);
    return Succeeded(::SetCommTimeouts(handle_, &native));
}

bool Win32CommPort::SetCommMask(DWORD eventMask) {
    return Succeeded(::SetCommMask(handle_, eventMask));
}

bool Win32CommPort::WaitCommEvent(DWORD& eventMask, OVERLAPPED& ov) {
    const auto native = NativeOverlapped::Prepare(ov);
    if (!native) return false;
    ::OVERLAPPED* record = native->Begin(ov.hEvent);
    ::DWORD* word = native->BeginEventWait(eventMask);
    // Held weakly because the caller's record owns the state; once that is gone, CancelIo and
    // TakeArrivalTimes just skip it.
    eventWait_ = native;
    return Started(*native, ::WaitCommEvent(handle_, word, record));
}

bool Win32CommPort::ClearCommError(DWORD& errors, COMSTAT& stat) {
    ::DWORD nativeErrors = 0;
    ::COMSTAT nativeStat{};
    if (!::ClearCommError(handle_, &nativeErrors, &nativeStat)) return FailWithSystemError();
    errors = nativeErrors;
    stat = FromNative(nativeStat);
    return true;
}

bool Win32CommPort::ReadFile(std::uint8_t* buffer, DWORD count, DWORD& transferred,
                             OVERLAPPED& ov) {
    const auto native = NativeOverlapped::Prepare(ov);
    if (!native) return false;
    ::OVERLAPPED* record = native->Begin(ov.hEvent);
    ::DWORD done = 0;
    const BOOL result = ::ReadFile(handle_, buffer, count, &done, record);
    // A pending read reports 0 here; its count comes later from GetOverlappedResult. If 16 bytes
    // are already queued and the call completes at once, `transferred` is 16 straight away.
    transferred = result != FALSE ? done : 0;
    return Started(*native, result);
}

bool Win32CommPort::WriteFile(const std::uint8_t* buffer, DWORD count, DWORD& transferred,
                              OVERLAPPED& ov) {
    const auto native = NativeOverlapped::Prepare(ov);
    if (!native) return false;
    ::OVERLAPPED* record = native->Begin(ov.hEvent);
    ::DWORD done = 0;
    const BOOL result = ::WriteFile(handle_, buffer, count, &done, record);
    transferred = result != FALSE ? done : 0;
    return Started(*native, result);
}

bool Win32CommPort::GetOverlappedResult(OVERLAPPED& ov, DWORD& transferred, bool wait) {
    const auto native = NativeOverlapped::Find(ov);
    if (!native) {
        SetLastErrorFromSystem(ERROR_INVALID_PARAMETER);
        return false;
    }
    ::DWORD done = 0;
    const BOOL result = ::GetOverlappedResult(handle_, native->Record(), &done, wait);
    if (result == FALSE) {
        const ::DWORD code = ::GetLastError();
        SetLastErrorFromSystem(code);
        // ERROR_IO_INCOMPLETE means the operation is still running, so its event and completion
        // time must stay unset; another error is taken as its end.
        if (code != ERROR_IO_INCOMPLETE) native->Completed();
        return false;
    }
    transferred = done;
    native->Completed();
    // Clearing the event mask ends a wait successfully with an empty word, so that case is turned
    // into the abort error a cancelled operation gives. A wait that had already caught an event
    // keeps its result.
    if (native->WasCancelled()) {
        SetLastErrorFromSystem(ERROR_OPERATION_ABORTED);
        return false;
    }
    return true;
}

bool Win32CommPort::EscapeCommFunction(DWORD function) {
    return Succeeded(::EscapeCommFunction(handle_, function));
}

bool Win32CommPort::PurgeComm(DWORD flags) {
    return Succeeded(::PurgeComm(handle_, flags));
}

bool Win32CommPort::CancelIo() {
    // Mark before clearing the mask: the wait may complete as soon as the mask is cleared, and its
    // result must then already read as cancelled.
    if (const auto wait = eventWait_.lock()) wait->MarkEndedByCancel();
    if (!::SetCommMask(handle_, 0)) return FailWithSystemError();
    // ERROR_NOT_FOUND: nothing else was under way.
    if (::CancelIoEx(handle_, nullptr) || ::GetLastError() == ERROR_NOT_FOUND) return true;
    return FailWithSystemError();
}

void Win32CommPort::TakeArrivalTimes(DWORD transferred, std::vector<ArrivalMark>& marks) {
    marks.clear();
    if (transferred == 0) return;
    TimeStamp time = Now();
    const auto wait = eventWait_.lock();
    // The completion time is on the steady clock, so only its age is carried over: a wait
    // completed 300 microseconds ago gives a mark 300 microseconds before Now(). A second read
    // after the same wait finds the time taken and uses Now() itself.
    if (const auto completed = wait ? wait->TakeCompletionTime() : std::nullopt) {
        const auto since = std::chrono::steady_clock::now() - *completed;
        time -= std::chrono::duration_cast<std::chrono::microseconds>(since);
    }
    marks.push_back({0, time});
}

// The link folder plays no part: Windows itself maps COM names to devices.
std::unique_ptr<CommPort> OpenCommPort(std::string_view name, const std::filesystem::path&) {
    const std::string path = DevicePath(name);
    // Share mode 0 makes the open exclusive. The returned port owns the handle and closes it in
    // its destructor.
    HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        FailWithSystemError();
        return nullptr;
    }
    return std::make_unique<Win32CommPort>(handle);
}

std::unique_ptr<CommPort> OpenIdentifiedPort(const PortIdentity& identity) {
    return OpenCommPort(identity.text, {});
}

}  // namespace tarvik::comm
