/*
 * Plays the far side of a serial line on the master of a pseudo-terminal: takes in what arrives,
 * echoes it if asked, sends a generated pattern and prints its progress. Run repeats one pass of
 * steps that share a single time, then sleeps until there is work. Port events come first in a
 * pass, so the later steps act on the port's latest known state. Echo and pattern go through the
 * same queue_, which Transmit empties as the terminal takes bytes, and counters_ carries the
 * totals from which the pattern's progress and the status lines are worked out.
 */
#include "farend/FarEnd.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "farend/SystemFailure.h"

namespace tarvik::farend {
namespace {

using namespace std::chrono_literals;

// How often an unpaced pattern or --exit-after looks again.
constexpr auto kTick = 10ms;
constexpr auto kStatusInterval = 1s;
// How long the other side must have had nothing left to read before
// --exit-after takes the pattern as delivered.
constexpr auto kDrainedFor = 50ms;
// Bytes an unpaced pattern keeps ready, and the most a paced one piles up
// while the line does not take them.
constexpr std::size_t kUnpacedSlice = 64 * 1024;
constexpr std::size_t kMostQueued = 4 * 1024 * 1024;

}  // namespace

// The record files are created here, so one that cannot be made throws before the run starts.
// generator_ and pacer_ are set together, which lets MakePattern test only the first.
FarEnd::FarEnd(const FarEndOptions& options, PseudoTerminal& terminal, OpenWatch& watch,
               std::ostream& out)
    : options_(options), terminal_(terminal), watch_(watch), out_(out) {
    if (options.record) receivedRecord_.emplace(*options.record);
    if (options.sentRecord) sentRecord_.emplace(*options.sentRecord);
    if (options.pattern) {
        generator_.emplace(*options.pattern, options.seed);
        pacer_.emplace(options.rate.value_or(0));
        budget_ = PatternByteBudget(options);
    }
}

void FarEnd::Run(const volatile std::sig_atomic_t& stop) {
    startedAt_ = Clock::now();
    nextStatus_ = startedAt_ + kStatusInterval;
    if (options_.start == StartTrigger::Immediately) triggeredAt_ = startedAt_;
    for (;;) {
        Clock::time_point now = Clock::now();
        TakePortEvents(now);
        Receive(now);
        MakePattern(now);
        Transmit(now);
        Report(now);
        // Checked after the steps, so even a stop requested early gets one full pass and the
        // summary.
        if (stop != 0 || Finished(now)) break;
        WaitForWork(now);
    }
    Clock::time_point end = Clock::now();
    // Flushed before the records close, because Close may throw and the summary should be out by
    // then.
    out_ << SummaryLines(end - startedAt_, counters_, queue_.Size(), blocked_, end) << std::flush;
    if (receivedRecord_) receivedRecord_->Close();
    if (sentRecord_) sentRecord_->Close();
}

void FarEnd::TakePortEvents(Clock::time_point now) {
    for (PortEvent event : watch_.TakeEvents()) {
        bool wasOpen = PortOpen();
        // Held at zero, so a close with no counted open before it cannot make the next open go
        // unnoticed.
        openCount_ = std::max(0, openCount_ + (event == PortEvent::Opened ? 1 : -1));
        if (!wasOpen && PortOpen()) {
            ++counters_.opens;
            Print(now, "port opened");
            if (options_.start == StartTrigger::PortOpened && !triggeredAt_) triggeredAt_ = now;
        } else if (wasOpen && !PortOpen()) {
            std::size_t dropped = terminal_.ForgetClosedSession();
            counters_.droppedAtClose += dropped;
            Print(now, "port closed, " + std::to_string(dropped) + " sent bytes left unread");
        }
    }
}

// Reads until EAGAIN, so the master must be non-blocking or the loop would stall here. End of file
// counts as a failure. Bytes that come while the line is not up are still counted and recorded,
// but not echoed.
void FarEnd::Receive(Clock::time_point now) {
    std::array<std::uint8_t, 16384> buffer;
    for (;;) {
        ssize_t n = ::read(terminal_.Master(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) ThrowSystemFailure("reading the pseudo-terminal");
        auto bytes = std::span(buffer).first(static_cast<std::size_t>(n));
        counters_.received += bytes.size();
        if (receivedRecord_) receivedRecord_->Append(bytes);
        if (options_.echo && LineUp()) {
            queue_.Append(bytes);
            counters_.echoQueued += bytes.size();
        }
        if (options_.start == StartTrigger::FirstReceived && !triggeredAt_) triggeredAt_ = now;
    }
}

bool FarEnd::PatternStarted(Clock::time_point now) const {
    return triggeredAt_ && now >= *triggeredAt_ + options_.startDelay;
}

void FarEnd::MakePattern(Clock::time_point now) {
    if (!generator_ || patternDone_ || !PatternStarted(now)) return;
    if (!LineUp()) {
        pacer_->Pause(now);
        return;
    }
    pacer_->Resume(now);
    // Only an unpaced pattern ends by active time. With a rate, budget_ is what ends it.
    if (!options_.rate && options_.seconds && pacer_->Active(now) >= *options_.seconds) {
        patternDone_ = true;
        return;
    }
    std::uint64_t made = counters_.patternQueued;
    // A running total, not an amount for this pass: whatever does not fit in the queue now stays
    // due in later passes.
    std::uint64_t target = options_.rate ? pacer_->Due(now) : made + kUnpacedSlice;
    if (budget_) target = std::min(target, *budget_);
    std::size_t limit = options_.rate ? kMostQueued : kUnpacedSlice;
    // The inner min keeps the subtraction from wrapping when echoed bytes have pushed the queue
    // past the limit. Unpaced with 60,000 bytes queued, room is 65,536 - 60,000 = 5,536, and that
    // many are made.
    std::size_t room = limit - std::min(limit, queue_.Size());
    auto count = static_cast<std::size_t>(std::min<std::uint64_t>(target - made, room));
    generator_->Fill(queue_.Extend(count));
    counters_.patternQueued += count;
    if (budget_ && counters_.patternQueued == *budget_) patternDone_ = true;
}

void FarEnd::Transmit(Clock::time_point now) {
    if (queue_.Empty() || !LineUp()) {
        blocked_.Flowing(now);
        return;
    }
    while (!queue_.Empty()) {
        std::span<const std::uint8_t> pending = queue_.Front();
        ssize_t n = ::write(terminal_.Master(), pending.data(), pending.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            blocked_.Blocked(now);
            return;
        }
        if (n < 0) ThrowSystemFailure("writing the pseudo-terminal");
        auto written = static_cast<std::size_t>(n);
        // Only the bytes the terminal accepted are recorded and consumed; the rest stay at the
        // front of the queue for the next write.
        if (sentRecord_) sentRecord_->Append(pending.first(written));
        counters_.sent += written;
        queue_.Consume(written);
        // A short write means the terminal is full, so this waits for POLLOUT rather than trying
        // again at once.
        if (written < pending.size()) {
            blocked_.Blocked(now);
            return;
        }
    }
    blocked_.Flowing(now);
}

void FarEnd::Report(Clock::time_point now) {
    // A late pass prints one line and skips the missed times: due at 3 s but reached at 5.2 s, the
    // next is due at 6 s.
    if (now < nextStatus_) return;
    out_ << StatusLine(now - startedAt_, counters_, secondAgo_, PortOpen(), PatternState(now),
                       blocked_, now)
         << std::endl;
    secondAgo_ = counters_;
    while (nextStatus_ <= now) nextStatus_ += kStatusInterval;
}

// With --exit-after: the pattern is out and the other side has read it all,
// or has closed the port (what it left unread is counted as dropped).
bool FarEnd::Finished(Clock::time_point now) {
    if (!options_.exitAfter || !PatternComplete()) return false;
    if (!PortOpen() && counters_.opens > 0) return true;
    // Unread bytes restart the wait. If nothing is unread at 200 ms, some at 230 ms and none again
    // at 240 ms, the run can end from 290 ms on.
    if (terminal_.UnreadByOtherSide() != 0) {
        drainedSince_.reset();
        return false;
    }
    if (!drainedSince_) drainedSince_ = now;
    return now - *drainedSince_ >= kDrainedFor;
}

// Sleeps until the next status line, the pattern's start, the next tick or activity on either
// descriptor, whichever is first.
void FarEnd::WaitForWork(Clock::time_point now) {
    bool pacing = generator_ && !patternDone_ && PatternStarted(now) && LineUp();
    bool ticking = pacing || (options_.exitAfter && PatternComplete());
    auto tick = options_.rate ? PacingTick(*options_.rate) : std::chrono::nanoseconds(kTick);
    Clock::time_point wakeAt = ticking ? std::min(nextStatus_, now + tick) : nextStatus_;
    if (triggeredAt_ && !PatternStarted(now)) {
        wakeAt = std::min(wakeAt, *triggeredAt_ + options_.startDelay);
    }
    // POLLOUT is asked for only with bytes to send on a line that is up; otherwise a writable
    // master would wake the loop without pause.
    auto events = static_cast<short>(POLLIN | (!queue_.Empty() && LineUp() ? POLLOUT : 0));
    std::array<pollfd, 2> fds = {{{terminal_.Master(), events, 0}, {watch_.Fd(), POLLIN, 0}}};
    // A wake time already past becomes zero, since ppoll rejects a negative timeout. A wait of
    // 1.25 s is split into 1 s and 250,000,000 ns.
    auto wait = std::max<std::chrono::nanoseconds>(wakeAt - now, std::chrono::nanoseconds(0));
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    timespec timeout{static_cast<time_t>(seconds.count()),
                     static_cast<long>((wait - seconds).count())};
    int result = ::ppoll(fds.data(), fds.size(), &timeout, nullptr);
    // A signal just ends the sleep, and Run checks stop after the next pass.
    if (result < 0 && errno != EINTR) ThrowSystemFailure("ppoll");
}

std::string_view FarEnd::PatternState(Clock::time_point now) const {
    if (!generator_) return "none";
    // Tested before the line, so a complete pattern shows as done, not paused, when the line is
    // down.
    if (PatternComplete()) return "done";
    if (!PatternStarted(now)) return "waiting";
    return LineUp() ? "running" : "paused";
}

void FarEnd::Print(Clock::time_point now, std::string_view text) {
    out_ << "t=" << std::chrono::duration_cast<std::chrono::seconds>(now - startedAt_).count()
         << "s " << text << std::endl;
}

}  // namespace tarvik::farend
