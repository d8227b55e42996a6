#pragma once

// Pacing a byte stream at a fixed rate. The number of bytes due is computed
// from the total time the stream has been running, never by adding up
// per-tick amounts, so rounding cannot accumulate into drift however long
// the run; a tick that comes late simply finds more bytes due.

#include <chrono>
#include <cstdint>
#include <optional>

namespace tarvik::farend {

using Clock = std::chrono::steady_clock;

// The largest rate the arithmetic below takes without overflow (1 GB/s).
inline constexpr std::uint64_t kMaxRate = 1'000'000'000;

// Bytes a line carrying `rate` bytes per second has carried after `elapsed`,
// rounded down. `rate` is at most kMaxRate; `elapsed` must not be negative.
std::uint64_t BytesForDuration(std::uint64_t rate, std::chrono::nanoseconds elapsed);

// How often a paced stream goes out: in slices of at most about 1 KiB, so a
// slice fits many times into a pseudo-terminal's buffer (about 13 KiB on
// Linux) and a reader that is a few milliseconds late does not block the
// writer; but no more often than every millisecond, nor less than every 10 ms.
std::chrono::nanoseconds PacingTick(std::uint64_t rate);

// A stream clock that can be paused: only the running stretches count, so a
// stream resumed after a pause carries on at its rate without a catch-up burst.
class RatePacer {
  public:
    explicit RatePacer(std::uint64_t rate) : rate_(rate) {}

    void Resume(Clock::time_point now);
    void Pause(Clock::time_point now);
    bool Running() const { return runningSince_.has_value(); }

    // Time spent running, over every stretch so far.
    std::chrono::nanoseconds Active(Clock::time_point now) const;
    // Bytes that should have been sent by `now` since the stream first started.
    std::uint64_t Due(Clock::time_point now) const { return BytesForDuration(rate_, Active(now)); }

  private:
    std::uint64_t rate_;
    std::chrono::nanoseconds activeBefore_{0};
    std::optional<Clock::time_point> runningSince_;
};

}  // namespace tarvik::farend
