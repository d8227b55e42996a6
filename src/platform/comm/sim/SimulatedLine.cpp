/*
 * Simulates a serial line in memory, so that a test can drive the far end while the code under
 * test uses an ordinary CommPort. Both ends work on one shared State under its mutex: bytes fed in
 * join the input queue and may complete a pending event wait, while bytes written go to the
 * transmitted record at once or stay queued as pending operations while writes are held. Port
 * calls pass through one wrapper, which applies any planted exception or failure, runs the call's
 * body under the lock and journals the outcome. Operations left pending are finished later by the
 * far end, a purge, a cancel, a new mask or the port's destructor, and GetOverlappedResult picks
 * up the result.
 */
#include "platform/comm/sim/SimulatedLine.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"

namespace tarvik::comm::sim {

namespace {

constexpr DWORD ERROR_ACCESS_DENIED = 5;

// The texts a Windows system gives for the codes the line sets itself.
Cp932Text TextOf(DWORD code) {
    // Codes outside this list get an empty text; failures planted with FailCall or FailPendingWait
    // bring their own.
    return Cp932Text::FromCp932([code]() -> std::string {
        switch (code) {
            case ERROR_ACCESS_DENIED:
                return "Access is denied.\r\n";
            case ERROR_INVALID_PARAMETER:
                return "The parameter is incorrect.\r\n";
            case ERROR_OPERATION_ABORTED:
                return "The I/O operation has been aborted because of either a thread exit or "
                       "an application request.\r\n";
            case ERROR_IO_INCOMPLETE:
                return "Overlapped I/O event is not in a signaled state.\r\n";
            case ERROR_IO_PENDING:
                return "Overlapped I/O operation is in progress.\r\n";
            default:
                return {};
        }
    }());
}

// One overlapped operation; the record's `backend` points to it.
struct Operation {
    enum class Status { Pending, Done, Failed };
    Status status = Status::Pending;
    DWORD transferred = 0;
    SystemError error;
    std::shared_ptr<Event> event;
    DWORD* eventMask = nullptr;            // a wait's result word
    const std::uint8_t* buffer = nullptr;  // a write's bytes, read when they are sent
    DWORD count = 0;
};

struct Failure {
    DWORD code = 0;
    Cp932Text text;
};

// Replaces the low five bits of the first word of `stat` and keeps the rest. With a word of 0x60
// and flags of 0x21 the result is 0x61: bit 0x20 of the flags is masked off, and the 0x60 already
// there survives.
void SetHoldWord(COMSTAT& stat, DWORD holdFlags) {
    DWORD word = 0;
    std::memcpy(&word, &stat, sizeof word);
    word = (word & ~0x1Fu) | (holdFlags & 0x1Fu);
    std::memcpy(static_cast<void*>(&stat), &word, sizeof word);
}

}  // namespace

// The methods here take no lock themselves; whoever calls them already holds `mutex`.
// SimulatedLine and its port both own the state, so a port may outlive the line that opened it.
struct SimulatedLine::State {
    mutable std::mutex mutex;
    std::condition_variable completed;

    bool open = false;
    DCB dcb;
    COMMTIMEOUTS timeouts;
    DWORD eventMask = 0;
    bool charSinceWait = false;  // the event history of EV_RXCHAR
    std::deque<std::uint8_t> input;
    ArrivalQueue arrivals;              // when the bytes of `input` were fed
    std::vector<ArrivalMark> lastRead;  // the stamps of what the last read took
    std::optional<TimeStamp> setTime;   // the clock the test set, else a real one
    ArrivalClock clock;
    DWORD errors = 0;
    DWORD holdFlags = 0;
    std::optional<DWORD> inQueOverride;
    std::optional<DWORD> outQueOverride;
    bool writesHeld = false;

    std::shared_ptr<Operation> wait;
    std::deque<std::shared_ptr<Operation>> writes;

    std::map<Call, Failure> failures;
    std::map<Call, std::exception_ptr> throws;

    std::vector<std::uint8_t> transmitted;
    std::vector<JournalEntry> journal;
    std::size_t pendingAtClose = 0;

    TimeStamp Now() const { return setTime.value_or(clock.Now()); }

    // The status and count are in place before the event is set or waiters are notified, so a
    // woken caller finds a finished operation. All waiters are woken because they share one
    // condition variable, and each checks its own operation.
    void Complete(const std::shared_ptr<Operation>& op, DWORD transferred) {
        op->status = Operation::Status::Done;
        op->transferred = transferred;
        if (op->event) op->event->Set();
        completed.notify_all();
    }

    void Fail(const std::shared_ptr<Operation>& op, DWORD code, Cp932Text text) {
        op->status = Operation::Status::Failed;
        op->error = {ErrorKind::Win32, code, std::move(text)};
        if (op->event) op->event->Set();
        completed.notify_all();
    }

    void Abort(const std::shared_ptr<Operation>& op) {
        Fail(op, ERROR_OPERATION_ABORTED, TextOf(ERROR_OPERATION_ABORTED));
    }

    // Reads the caller's buffer only now, which for a held write is long after WriteFile returned.
    // It leaves the `writes` queue alone, so callers can loop over that queue while sending.
    void Send(const std::shared_ptr<Operation>& op) {
        transmitted.insert(transmitted.end(), op->buffer, op->buffer + op->count);
        Complete(op, op->count);
    }

    void AbortWrites() {
        for (const auto& op : writes) Abort(op);
        writes.clear();
    }

    // The exchange empties `wait` before the abort, so the line is free to accept a new wait
    // afterwards.
    void AbortAll() {
        if (wait) Abort(std::exchange(wait, nullptr));
        AbortWrites();
    }

    // Counts whole operations, as a write is sent in one piece: held writes of 10 and 20 bytes
    // give 30 until they are released or aborted.
    DWORD OutQueued() const {
        DWORD total = 0;
        for (const auto& op : writes) total += op->count;
        return total;
    }
};

namespace {

using State = SimulatedLine::State;

JournalEntry Entry(Call call, DWORD value = 0, std::vector<std::uint8_t> bytes = {}) {
    JournalEntry entry;
    entry.call = call;
    entry.value = value;
    entry.bytes = std::move(bytes);
    return entry;
}

// Resets the event before the operation can finish, so a signal left from an earlier use of the
// same OVERLAPPED is not taken for this one. The previous operation in `backend` is replaced.
std::shared_ptr<Operation> StartOperation(OVERLAPPED& ov) {
    auto op = std::make_shared<Operation>();
    op->event = ov.hEvent;
    if (op->event) op->event->Reset();
    ov.backend = op;
    return op;
}

// The near end. Each call journals itself and honours the failures and
// exceptions the test has set for it.
class SimPort final : public CommPort {
  public:
    explicit SimPort(std::shared_ptr<State> state) : state_(std::move(state)) {}

    ~SimPort() override {
        std::lock_guard lock(state_->mutex);
        // Counted before AbortAll empties both. The total adds up over successive ports: closing
        // with one wait and two held writes adds 3.
        state_->pendingAtClose += (state_->wait ? 1u : 0u) + state_->writes.size();
        state_->AbortAll();
        state_->open = false;
        state_->journal.push_back(Entry(Call::Close));
    }

    bool GetCommState(DCB& dcb) override {
        return Run(Entry(Call::GetCommState), [&] {
            dcb = state_->dcb;
            return true;
        });
    }

    bool SetCommState(const DCB& dcb) override {
        return Run(Entry(Call::SetCommState), [&] {
            state_->dcb = dcb;
            return true;
        });
    }

    bool SetCommTimeouts(const COMMTIMEOUTS& timeouts) override {
        return Run(Entry(Call::SetCommTimeouts), [&] {
            state_->timeouts = timeouts;
            return true;
        });
    }

    // A new mask ends a wait under way (with no event) and forgets the history.
    bool SetCommMask(DWORD eventMask) override {
        return Run(Entry(Call::SetCommMask, eventMask), [&] {
            state_->eventMask = eventMask;
            state_->charSinceWait = false;
            // The result word is written before Complete sets the event, since the caller may read
            // it as soon as it wakes. The wait ends as a success with mask 0.
            if (state_->wait) {
                *state_->wait->eventMask = 0;
                state_->Complete(std::exchange(state_->wait, nullptr), 0);
            }
            return true;
        });
    }

    bool WaitCommEvent(DWORD& eventMask, OVERLAPPED& ov) override {
        return Run(Entry(Call::WaitCommEvent), [&] {
            // Only one wait may be pending, and one with an empty mask could never end. The check
            // precedes StartOperation, so a refused call leaves `ov` and its event untouched.
            if (state_->eventMask == 0 || state_->wait) return Error(ERROR_INVALID_PARAMETER);
            auto op = StartOperation(ov);
            op->eventMask = &eventMask;
            // The history is a single flag, not a count, and reading does not clear it. If 5 bytes
            // are fed with no wait pending and ReadFile takes all 5, the next wait still returns
            // EV_RXCHAR at once, and the one after that stays pending.
            if (state_->charSinceWait && (state_->eventMask & EV_RXCHAR) != 0) {
                state_->charSinceWait = false;
                eventMask = EV_RXCHAR;
                state_->Complete(op, 0);
                return true;
            }
            state_->wait = std::move(op);
            return Error(ERROR_IO_PENDING);
        });
    }

    bool ClearCommError(DWORD& errors, COMSTAT& stat) override {
        return Run(Entry(Call::ClearCommError), [&] {
            // Reading the errors clears them, so each raised error is reported by one successful
            // call.
            errors = std::exchange(state_->errors, 0);
            stat = COMSTAT{};
            SetHoldWord(stat, state_->holdFlags);
            stat.cbInQue = state_->inQueOverride.value_or(static_cast<DWORD>(state_->input.size()));
            stat.cbOutQue = state_->outQueOverride.value_or(state_->OutQueued());
            return true;
        });
    }

    // With any timeouts the line's reads take what the input queue holds and
    // return at once.
    bool ReadFile(std::uint8_t* buffer, DWORD count, DWORD& transferred, OVERLAPPED& ov) override {
        return Run(Entry(Call::ReadFile, count), [&] {
            auto op = StartOperation(ov);
            // A short or empty queue is still a success: asking for 10 with 4 queued transfers 4,
            // and with none queued transfers 0. No read is ever left pending.
            const auto n = std::min<std::size_t>(count, state_->input.size());
            std::copy_n(state_->input.begin(), n, buffer);
            state_->input.erase(state_->input.begin(),
                                state_->input.begin() + static_cast<std::ptrdiff_t>(n));
            // Takes the stamps of the same n bytes, keeping `arrivals` in step with `input`.
            state_->arrivals.Take(n, state_->lastRead);
            transferred = static_cast<DWORD>(n);
            state_->Complete(op, transferred);
            return true;
        });
    }

    bool WriteFile(const std::uint8_t* buffer, DWORD count, DWORD& transferred,
                   OVERLAPPED& ov) override {
        // The journal gets its own copy of the bytes as they were at the call, and keeps it even
        // when a planted failure stops the write. A held write is sent from the caller's buffer
        // instead, as that stands on release.
        std::vector<std::uint8_t> bytes(buffer, buffer + count);
        return Run(Entry(Call::WriteFile, 0, std::move(bytes)), [&] {
            auto op = StartOperation(ov);
            op->buffer = buffer;
            op->count = count;
            // A write also queues behind earlier ones, so bytes go out in the order of the calls.
            // `transferred` is not set here; GetOverlappedResult gives the count once the write is
            // sent.
            if (state_->writesHeld || !state_->writes.empty()) {
                state_->writes.push_back(std::move(op));
                return Error(ERROR_IO_PENDING);
            }
            state_->Send(op);
            transferred = count;
            return true;
        });
    }

    bool GetOverlappedResult(OVERLAPPED& ov, DWORD& transferred, bool wait) override {
        // This copy keeps the operation alive during a wait, even if the caller reuses the
        // OVERLAPPED meanwhile.
        auto op = std::static_pointer_cast<Operation>(ov.backend);
        return Run(Entry(Call::GetOverlappedResult, wait ? 1u : 0u),
                   [&](std::unique_lock<std::mutex>& lock) {
                       if (!op) return Error(ERROR_INVALID_PARAMETER);
                       if (wait) {
                           // Waiting releases the mutex, which lets another thread feed bytes,
                           // release writes or cancel; with the lock held nothing could finish the
                           // operation.
                           state_->completed.wait(
                               lock, [&] { return op->status != Operation::Status::Pending; });
                       }
                       transferred = op->transferred;
                       switch (op->status) {
                           case Operation::Status::Pending:
                               return Error(ERROR_IO_INCOMPLETE);
                           case Operation::Status::Failed:
                               return Error(op->error.code, op->error.text);
                           case Operation::Status::Done:
                               return true;
                       }
                       return true;
                   });
    }

    bool EscapeCommFunction(DWORD function) override {
        return Run(Entry(Call::EscapeCommFunction, function), [&] {
            // Relies on the function codes forming one unbroken range. An accepted function is
            // only journaled; the state of the line does not change.
            return function >= SETXOFF && function <= CLRBREAK ? true
                                                               : Error(ERROR_INVALID_PARAMETER);
        });
    }

    bool PurgeComm(DWORD flags) override {
        return Run(Entry(Call::PurgeComm, flags), [&] {
            constexpr DWORD kAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
            // One unknown bit refuses the whole call before anything is purged.
            if ((flags & ~kAll) != 0) return Error(ERROR_INVALID_PARAMETER);
            if ((flags & PURGE_TXABORT) != 0) state_->AbortWrites();
            if ((flags & PURGE_RXCLEAR) != 0) {
                state_->input.clear();
                state_->arrivals.Clear();
            }
            return true;
        });
    }

    TimeStamp Now() const override {
        std::lock_guard lock(state_->mutex);
        return state_->Now();
    }

    void TakeArrivalTimes(DWORD /*transferred*/, std::vector<ArrivalMark>& marks) override {
        std::lock_guard lock(state_->mutex);
        // Hands the stamps over, so a second call without a read between them gives an empty list.
        // The clear puts the moved-from vector in a known state.
        marks = std::move(state_->lastRead);
        state_->lastRead.clear();
    }

    bool CancelIo() override {
        return Run(Entry(Call::CancelIo), [&] {
            state_->AbortAll();
            return true;
        });
    }

  private:
    static bool Error(DWORD code, Cp932Text text) {
        SetLastError(code, std::move(text));
        return false;
    }
    static bool Error(DWORD code) { return Error(code, TextOf(code)); }

    // Journals the call, then fails or throws as the test asked, else does it.
    template <typename Body>
    bool Run(JournalEntry entry, Body&& body) {
        std::unique_lock lock(state_->mutex);
        // A planted exception takes precedence over a planted failure. It is copied under the
        // lock, then thrown after unlocking, and such a call adds no journal entry.
        if (const auto thrown = state_->throws.find(entry.call); thrown != state_->throws.end()) {
            const auto exception = thrown->second;
            lock.unlock();
            std::rethrow_exception(exception);
        }
        bool ok = false;
        if (const auto failure = state_->failures.find(entry.call);
            failure != state_->failures.end()) {
            // The body is skipped, so a failed call has no effect on the line: a failed ReadFile,
            // for example, leaves the input queue as it was.
            ok = Error(failure->second.code, failure->second.text);
        } else if constexpr (std::is_invocable_v<Body, std::unique_lock<std::mutex>&>) {
            ok = body(lock);
        } else {
            ok = body();
        }
        // A body returns false only through Error, which has just set the last error. An operation
        // left pending counts as not ok, so its entry carries ERROR_IO_PENDING.
        entry.error = ok ? 0 : GetLastError();
        if (ok) SetLastError(ERROR_SUCCESS);
        // Entries follow the order in which calls end, so a GetOverlappedResult that waited comes
        // after the calls made during its wait.
        state_->journal.push_back(std::move(entry));
        return ok;
    }

    std::shared_ptr<State> state_;
};

}  // namespace

SimulatedLine::SimulatedLine() : state_(std::make_shared<State>()) {}
SimulatedLine::~SimulatedLine() = default;

std::unique_ptr<CommPort> SimulatedLine::Open() {
    std::lock_guard lock(state_->mutex);
    DWORD error = 0;
    // A planted failure is looked up first, so it hides the access-denied answer of a line that is
    // already open. Either way the attempt is journaled.
    if (const auto failure = state_->failures.find(Call::Open); failure != state_->failures.end()) {
        SetLastError(failure->second.code, failure->second.text);
        error = failure->second.code;
    } else if (state_->open) {
        SetLastError(ERROR_ACCESS_DENIED, TextOf(ERROR_ACCESS_DENIED));
        error = ERROR_ACCESS_DENIED;
    }
    auto entry = Entry(Call::Open);
    entry.error = error;
    state_->journal.push_back(std::move(entry));
    if (error != 0) return nullptr;
    state_->open = true;
    // Only the mask and event history start afresh. Input, raised errors, settings and the journal
    // carry over from the previous port.
    state_->eventMask = 0;
    state_->charSinceWait = false;
    return std::make_unique<SimPort>(state_);
}

bool SimulatedLine::IsOpen() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

void SimulatedLine::SetTime(TimeStamp time) {
    std::lock_guard lock(state_->mutex);
    state_->setTime = time;
}

// Needs no open port: the bytes stay queued for the next one. An empty span adds no stamp and
// raises no event.
void SimulatedLine::Feed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    std::lock_guard lock(state_->mutex);
    state_->input.insert(state_->input.end(), bytes.begin(), bytes.end());
    state_->arrivals.Add(bytes.size(), state_->Now());
    // History is kept only while the mask watches for characters, so bytes fed before SetCommMask
    // do not complete a later wait, though they can be read.
    if ((state_->eventMask & EV_RXCHAR) == 0) return;
    if (state_->wait) {
        *state_->wait->eventMask = EV_RXCHAR;
        state_->Complete(std::exchange(state_->wait, nullptr), 0);
    } else {
        state_->charSinceWait = true;
    }
}

void SimulatedLine::RaiseErrors(DWORD errors) {
    std::lock_guard lock(state_->mutex);
    state_->errors |= errors;
}

void SimulatedLine::SetHoldFlags(DWORD holdFlags) {
    std::lock_guard lock(state_->mutex);
    state_->holdFlags = holdFlags;
}

// An empty optional goes back to the real count. The overrides change only what ClearCommError
// reports, not what can be read or sent.
void SimulatedLine::SetQueueCounts(std::optional<DWORD> inQue, std::optional<DWORD> outQue) {
    std::lock_guard lock(state_->mutex);
    state_->inQueOverride = inQue;
    state_->outQueOverride = outQue;
}

void SimulatedLine::HoldWrites(bool hold) {
    std::lock_guard lock(state_->mutex);
    state_->writesHeld = hold;
    if (hold) return;
    // Releases the writes oldest first under a single lock, so no new write can slip in between
    // them.
    for (const auto& op : state_->writes) state_->Send(op);
    state_->writes.clear();
}

void SimulatedLine::SetDeviceControlBlock(const DCB& dcb) {
    std::lock_guard lock(state_->mutex);
    state_->dcb = dcb;
}

// Stays in force for every such call until ClearFailure, and a second failure for the same call
// replaces the first.
void SimulatedLine::FailCall(Call call, DWORD code, std::string text) {
    std::lock_guard lock(state_->mutex);
    state_->failures[call] = {code, Cp932Text::FromCp932(std::move(text))};
}

void SimulatedLine::ClearFailure(Call call) {
    std::lock_guard lock(state_->mutex);
    state_->failures.erase(call);
    state_->throws.erase(call);
}

void SimulatedLine::ThrowOnCall(Call call, std::exception_ptr exception) {
    std::lock_guard lock(state_->mutex);
    state_->throws[call] = std::move(exception);
}

// Returns false when no wait is pending. Otherwise the code and text reach the caller through
// GetOverlappedResult, and the wait's result word is left unwritten.
bool SimulatedLine::FailPendingWait(DWORD code, std::string text) {
    std::lock_guard lock(state_->mutex);
    if (!state_->wait) return false;
    state_->Fail(std::exchange(state_->wait, nullptr), code, Cp932Text::FromCp932(std::move(text)));
    return true;
}

// This and the getters below return copies taken under the lock, so a test can inspect them while
// another thread uses the port.
DCB SimulatedLine::DeviceControlBlock() const {
    std::lock_guard lock(state_->mutex);
    return state_->dcb;
}

COMMTIMEOUTS SimulatedLine::Timeouts() const {
    std::lock_guard lock(state_->mutex);
    return state_->timeouts;
}

DWORD SimulatedLine::EventMask() const {
    std::lock_guard lock(state_->mutex);
    return state_->eventMask;
}

std::vector<std::uint8_t> SimulatedLine::Transmitted() const {
    std::lock_guard lock(state_->mutex);
    return state_->transmitted;
}

std::vector<JournalEntry> SimulatedLine::Journal() const {
    std::lock_guard lock(state_->mutex);
    return state_->journal;
}

std::size_t SimulatedLine::PendingWrites() const {
    std::lock_guard lock(state_->mutex);
    return state_->writes.size();
}

bool SimulatedLine::WaitPending() const {
    std::lock_guard lock(state_->mutex);
    return state_->wait != nullptr;
}

// The real queue length, whatever SetQueueCounts makes ClearCommError report.
std::size_t SimulatedLine::InputQueued() const {
    std::lock_guard lock(state_->mutex);
    return state_->input.size();
}

std::size_t SimulatedLine::PendingAtClose() const {
    std::lock_guard lock(state_->mutex);
    return state_->pendingAtClose;
}

}  // namespace tarvik::comm::sim
