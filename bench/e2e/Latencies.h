#pragma once

// A set of measured delays and the figures the summary quotes of them.

#include <chrono>
#include <cstddef>
#include <vector>

namespace tarvik::bench {

using Clock = std::chrono::steady_clock;

class Latencies {
  public:
    void Add(Clock::duration delay) { samples_.push_back(delay); }
    std::size_t Count() const { return samples_.size(); }
    // The delay below which `fraction` of the samples lie, in milliseconds (0 when empty).
    double PercentileMs(double fraction) const;
    double MaxMs() const { return PercentileMs(1.0); }
    std::size_t CountOver(std::chrono::milliseconds limit) const;

  private:
    std::vector<Clock::duration> samples_;
};

}  // namespace tarvik::bench
