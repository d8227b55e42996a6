#include "run/PortSession.h"

#include "MonitorThread/ApplyLineSettings.h"
#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"

namespace tarvik::run {

namespace {

// Reads return at once with what the driver holds; writes have no time limit
// of the driver's own (the runner sets one per step).
constexpr comm::COMMTIMEOUTS kTimeouts{comm::MAXDWORD, 0, 0, 0, 0};

comm::OVERLAPPED NewRecord() {
    return comm::OVERLAPPED{std::make_shared<comm::Event>(), nullptr};
}

long long MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max<long long>(0, left.count());
}

}  // namespace

PortSession::PortSession(int port, const LineSettings& settings, const Opener& open, Sink sink)
    : sink_(std::move(sink)),
      waitRecord_(NewRecord()),
      readRecord_(NewRecord()),
      writeRecord_(NewRecord()) {
    const std::string name = BuildPortName(port);
    port_ = open(name);
    if (!port_) Fail(name + " を開けません");
    try {
        ApplyLineSettings(*port_, settings);
    } catch (const std::runtime_error& e) {
        throw PortFault(Cp932ToUtf8(e.what()));
    }
    if (!port_->SetCommTimeouts(kTimeouts)) Fail("タイムアウトを設定できません");
    if (!port_->SetCommMask(comm::EV_RXCHAR)) Fail("受信イベントを設定できません");
}

PortSession::~PortSession() {
    if (port_) CancelAll();
}

void PortSession::Apply(const LineSettings& settings) {
    try {
        ApplyLineSettings(*port_, settings);
    } catch (const std::runtime_error& e) {
        throw PortFault(Cp932ToUtf8(e.what()));
    }
}

bool PortSession::Write(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    comm::DWORD written = 0;
    if (port_->WriteFile(bytes.data(), static_cast<comm::DWORD>(bytes.size()), written,
                         writeRecord_)) {
        return written == bytes.size();
    }
    if (comm::GetLastError() != comm::ERROR_IO_PENDING) Fail("送信できません");
    // Receiving goes on while the write drains, so an echo is never held up.
    const bool done = ReceiveUntil(deadline, [&] { return writeRecord_.hEvent->IsSet(); });
    if (!done) {
        CancelAll();
        return false;
    }
    if (!port_->GetOverlappedResult(writeRecord_, written, false)) Fail("送信できません");
    return written == bytes.size();
}

bool PortSession::ReceiveUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    for (;;) {
        Drain();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        AwaitCharacter(deadline);
    }
}

void PortSession::Escape(std::uint32_t function) {
    if (!port_->EscapeCommFunction(function)) Fail("制御信号を送れません");
}

void PortSession::Purge(std::uint32_t flags) {
    if (!port_->PurgeComm(flags)) Fail("バッファを消去できません");
}

void PortSession::Drain() {
    comm::DWORD errors = 0;
    comm::COMSTAT stat;
    if (!port_->ClearCommError(errors, stat)) Fail("受信状態を読めません");
    if (stat.cbInQue == 0) return;
    chunk_.resize(stat.cbInQue);
    comm::DWORD transferred = 0;
    if (!port_->ReadFile(chunk_.data(), stat.cbInQue, transferred, readRecord_)) {
        if (comm::GetLastError() != comm::ERROR_IO_PENDING ||
            !port_->GetOverlappedResult(readRecord_, transferred, true)) {
            Fail("受信できません");
        }
    }
    sink_(std::span(chunk_.data(), std::min<std::size_t>(transferred, chunk_.size())));
}

// Returns when a character has arrived, the deadline has passed, or a
// pending write has completed (its event is checked by the caller).
void PortSession::AwaitCharacter(Clock::time_point deadline) {
    if (!waitPending_) {
        if (port_->WaitCommEvent(eventMask_, waitRecord_)) return;
        if (comm::GetLastError() != comm::ERROR_IO_PENDING) Fail("受信を待てません");
        waitPending_ = true;
    }
    // A pending write cannot be waited on together with the character event,
    // so while one is under way the wait is cut into short slices.
    const bool writing = writeRecord_.backend && !writeRecord_.hEvent->IsSet();
    const long long slice =
        writing ? std::min<long long>(1, MillisecondsUntil(deadline)) : MillisecondsUntil(deadline);
    if (!waitRecord_.hEvent->Wait(slice)) return;
    waitPending_ = false;
    comm::DWORD unused = 0;
    if (!port_->GetOverlappedResult(waitRecord_, unused, false)) Fail("受信を待てません");
}

void PortSession::CancelAll() {
    port_->CancelIo();
    comm::DWORD unused = 0;
    if (waitPending_) port_->GetOverlappedResult(waitRecord_, unused, true);
    waitPending_ = false;
    if (writeRecord_.backend) port_->GetOverlappedResult(writeRecord_, unused, true);
}

void PortSession::Fail(const std::string& what) const {
    const auto reason = comm::LastErrorText();
    throw PortFault(what + (reason ? "（" + Cp932ToUtf8(*reason) + "）" : std::string()));
}

}  // namespace tarvik::run
