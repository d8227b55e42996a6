#include <gtest/gtest.h>

#include <vector>

#include "farend/RatePacer.h"

namespace tarvik::farend {
namespace {

using namespace std::chrono_literals;

TEST(RatePacerTest, BytesForDurationRoundsDown) {
    struct Case {
        std::uint64_t rate;
        std::chrono::nanoseconds elapsed;
        std::uint64_t bytes;
    };
    const std::vector<Case> cases = {
        {100, 0ns, 0},
        {100, 9999999ns, 0},
        {100, 10ms, 1},
        {100, 15ms, 1},
        {100, 1s, 100},
        {3, 333333333ns, 0},
        {3, 333333334ns, 1},
        {1'000'000, 60s, 60'000'000},
        {1'000'000, 1500ms, 1'500'000},
        // A month at the highest rate: whole seconds and the rest are summed
        // separately, so nothing overflows.
        {kMaxRate, std::chrono::hours(24 * 30) + 999999999ns,
         kMaxRate * 3600 * 24 * 30 + 999999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " B/s for " << c.elapsed.count() << " ns");
        EXPECT_EQ(BytesForDuration(c.rate, c.elapsed), c.bytes);
    }
}

TEST(RatePacerTest, TickKeepsSlicesNearOneKibibyteWithinOneToTenMilliseconds) {
    const std::vector<std::pair<std::uint64_t, std::chrono::nanoseconds>> cases = {
        {1, 10ms},           {100, 10ms},      {102'400, 10ms},   {204'800, 5ms},
        {1'000'000, 1024us}, {1'024'000, 1ms}, {10'000'000, 1ms}, {kMaxRate, 1ms},
    };
    for (const auto& [rate, tick] : cases) {
        EXPECT_EQ(PacingTick(rate), tick) << rate << " B/s";
    }
}

// However unevenly the ticks come, what is due after an hour is exactly the
// rate times an hour: the sum of the slices never drifts from it.
TEST(RatePacerTest, UnevenTicksDoNotDrift) {
    constexpr std::uint64_t kRate = 333;
    Clock::time_point start{};
    RatePacer pacer(kRate);
    pacer.Resume(start);
    std::uint64_t sent = 0;
    std::chrono::nanoseconds at{0};
    for (std::int64_t tick = 0; at < 1h; ++tick) {
        at += 10ms + std::chrono::microseconds((tick * 7919) % 3000);
        std::uint64_t due = pacer.Due(start + std::min<std::chrono::nanoseconds>(at, 1h));
        ASSERT_GE(due, sent);
        sent = due;
    }
    EXPECT_EQ(sent, kRate * 3600);
}

TEST(RatePacerTest, PausedTimeDoesNotCountAndResumeDoesNotBurst) {
    Clock::time_point t0{};
    RatePacer pacer(1000);
    EXPECT_EQ(pacer.Due(t0 + 5s), 0u) << "not started yet";
    pacer.Resume(t0);
    pacer.Resume(t0 + 1s);  // already running: keeps the first start
    EXPECT_EQ(pacer.Due(t0 + 2s), 2000u);
    pacer.Pause(t0 + 2s);
    EXPECT_FALSE(pacer.Running());
    EXPECT_EQ(pacer.Due(t0 + 10s), 2000u);
    pacer.Pause(t0 + 11s);  // already paused: changes nothing
    pacer.Resume(t0 + 12s);
    EXPECT_EQ(pacer.Due(t0 + 12s), 2000u);
    EXPECT_EQ(pacer.Due(t0 + 12500ms), 2500u);
    EXPECT_EQ(pacer.Active(t0 + 13s), 3s);
}

}  // namespace
}  // namespace tarvik::farend
