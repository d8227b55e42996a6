#pragma once

// When received bytes arrived. A backend stamps each read from the device
// with its port's clock and keeps the stamps beside its input queue, so the
// engine learns, for every byte it reads, when that byte came.

#include <chrono>
#include <cstddef>
#include <deque>
#include <vector>

#include "platform/comm/TimeStamp.h"

namespace tarvik::comm {

// A steady clock mapped to the wall clock once, when it is made: its times
// never run backwards while the system's time is set.
class ArrivalClock {
  public:
    ArrivalClock();
    TimeStamp Now() const;

  private:
    std::chrono::steady_clock::time_point steadyBase_;
    TimeStamp wallBase_;
};

// The arrival times of the bytes of an input queue, in the same order. Each
// run of bytes that arrived within the resolution of each other is one entry.
class ArrivalQueue {
  public:
    // `count` bytes joined the queue at `time`.
    void Add(std::size_t count, TimeStamp time);
    // Takes the stamps of the next `count` bytes (offsets from 0) into `marks`.
    void Take(std::size_t count, std::vector<ArrivalMark>& marks);
    void Clear() { runs_.clear(); }
    std::size_t Runs() const { return runs_.size(); }

  private:
    struct Run {
        std::size_t count;
        TimeStamp time;
    };
    std::deque<Run> runs_;
};

}  // namespace tarvik::comm
