/*
 * Works the figures out from the raw samples on demand, sorting a copy so the stored ones keep
 * their order.
 */
#include "Latencies.h"

#include <algorithm>
#include <cmath>

namespace tarvik::bench {

double Latencies::PercentileMs(double fraction) const {
    if (samples_.empty()) return 0;
    std::vector<Clock::duration> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const auto last = static_cast<double>(sorted.size() - 1);
    // Rounds up to a real sample: of 10 samples, 0.5 gives ceil(4.5) = 5, the sixth smallest.
    // fraction must lie within 0 and 1.
    const auto index = static_cast<std::size_t>(std::ceil(fraction * last));
    return std::chrono::duration<double, std::milli>(sorted[index]).count();
}

std::size_t Latencies::CountOver(std::chrono::milliseconds limit) const {
    return static_cast<std::size_t>(std::count_if(samples_.begin(), samples_.end(),
                                                  [&](Clock::duration d) { return d > limit; }));
}

}  // namespace tarvik::bench
