#pragma once

// The far end of the line: watches the port being opened and closed, reads
// what the other side sends (recording it, echoing it), sends the paced
// pattern while someone listens, and prints a status line every second and
// a summary at the end.

#include <csignal>
#include <optional>
#include <ostream>

#include "farend/ByteRecord.h"
#include "farend/FarEndOptions.h"
#include "farend/LineCounters.h"
#include "farend/OpenWatch.h"
#include "farend/OutputQueue.h"
#include "farend/Pattern.h"
#include "farend/RatePacer.h"
#include "pty/PseudoTerminal.h"

namespace tarvik::farend {

class FarEnd {
  public:
    FarEnd(const FarEndOptions& options, PseudoTerminal& terminal, OpenWatch& watch,
           std::ostream& out);

    // Runs until `stop` becomes non-zero, or with --exit-after until the
    // pattern has been sent and read; prints the summary and closes the
    // records. Throws on a failure of the line or of a record.
    void Run(const volatile std::sig_atomic_t& stop);

  private:
    void TakePortEvents(Clock::time_point now);
    void Receive(Clock::time_point now);
    void MakePattern(Clock::time_point now);
    void Transmit(Clock::time_point now);
    void Report(Clock::time_point now);
    bool Finished(Clock::time_point now);
    void WaitForWork(Clock::time_point now);

    bool PortOpen() const { return openCount_ > 0; }
    bool LineUp() const { return PortOpen() || options_.start == StartTrigger::Immediately; }
    bool PatternStarted(Clock::time_point now) const;
    bool PatternComplete() const { return patternDone_ && queue_.Empty(); }
    std::string_view PatternState(Clock::time_point now) const;
    void Print(Clock::time_point now, std::string_view text);

    const FarEndOptions& options_;
    PseudoTerminal& terminal_;
    OpenWatch& watch_;
    std::ostream& out_;
    std::optional<ByteRecord> receivedRecord_;
    std::optional<ByteRecord> sentRecord_;

    std::optional<PatternGenerator> generator_;
    std::optional<RatePacer> pacer_;
    std::optional<std::uint64_t> budget_;
    bool patternDone_ = false;
    std::optional<Clock::time_point> triggeredAt_;

    OutputQueue queue_;
    LineCounters counters_;
    LineCounters secondAgo_;
    BlockedClock blocked_;
    int openCount_ = 0;

    Clock::time_point startedAt_;
    Clock::time_point nextStatus_;
    std::optional<Clock::time_point> drainedSince_;
};

}  // namespace tarvik::farend
