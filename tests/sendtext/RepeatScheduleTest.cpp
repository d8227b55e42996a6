// The schedule of a repeated send: how many sends, and a send that falls due
// while the write before it is under way waiting for that write's end.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sendtext/RepeatSchedule.h"

namespace tarvik {
namespace {

// What happens to a schedule, in order: the interval passes, or the write
// under way (the last one posted) ends.
enum class Step { IntervalPasses, WriteEnds };

// Runs a schedule as its owner does: a send whenever it says so, each
// posted at once. The sends posted, and whether it still repeats.
struct Outcome {
    int sent;
    bool repeating;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << "{sent " << outcome.sent << (outcome.repeating ? ", repeating}" : ", stopped}");
}

Outcome RunSchedule(std::optional<int> count, const std::vector<Step>& steps) {
    RepeatSchedule schedule;
    RepeatSchedule::Ticket underWay = 0;
    const auto send = [&] {
        underWay = schedule.BeginSend();
        schedule.SendPosted();
    };
    schedule.Start(count);
    send();
    for (const Step step : steps) {
        const bool now = step == Step::IntervalPasses ? schedule.IntervalPassed()
                                                      : schedule.WriteEnded(underWay);
        if (now) send();
    }
    return {schedule.Sent(), schedule.Repeating()};
}

constexpr auto kTick = Step::IntervalPasses;
constexpr auto kEnd = Step::WriteEnds;

TEST(RepeatSchedule, SendsWhenDueButNeverTwoWritesAtOnce) {
    struct Case {
        const char* name;
        std::optional<int> count;
        std::vector<Step> steps;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"a fast line: one send per interval",
         std::nullopt,
         {kEnd, kTick, kEnd, kTick, kEnd, kTick},
         {4, true}},
        {"a slow line: a send falls due and waits for the write's end",
         std::nullopt,
         {kTick, kTick, kTick},
         {1, true}},
        {"the waiting send goes at the write's end, once",
         std::nullopt,
         {kTick, kTick, kEnd, kEnd},
         {2, true}},
        {"three sends and it stops",
         3,
         {kEnd, kTick, kEnd, kTick, kEnd, kTick, kEnd, kTick},
         {3, false}},
        {"one send is the first", 1, {kEnd, kTick, kTick}, {1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunSchedule(c.count, c.steps), c.expected);
    }
}

TEST(RepeatSchedule, OnlyTheAwaitedWriteReleasesAWaitingSend) {
    RepeatSchedule schedule;
    schedule.Start(std::nullopt);
    const RepeatSchedule::Ticket first = schedule.BeginSend();
    ASSERT_TRUE(schedule.SendPosted());
    EXPECT_FALSE(schedule.IntervalPassed());
    EXPECT_FALSE(schedule.WriteEnded(0));
    EXPECT_FALSE(schedule.WriteEnded(first + 1));
    EXPECT_TRUE(schedule.WriteEnded(first));
    EXPECT_FALSE(schedule.WriteEnded(first));  // its end is reported once
}

TEST(RepeatSchedule, AStoppedScheduleSendsNothingAndANewStartCountsAgain) {
    RepeatSchedule schedule;
    schedule.Start(5);
    const RepeatSchedule::Ticket ticket = schedule.BeginSend();
    schedule.SendPosted();
    EXPECT_FALSE(schedule.IntervalPassed());  // due, waiting for the write
    schedule.Stop();
    EXPECT_FALSE(schedule.Repeating());
    EXPECT_FALSE(schedule.WriteEnded(ticket));
    EXPECT_FALSE(schedule.IntervalPassed());
    EXPECT_EQ(schedule.Sent(), 1);  // the last repeat's sends stay readable

    schedule.Start(2);
    EXPECT_EQ(schedule.Sent(), 0);
    EXPECT_NE(schedule.BeginSend(), ticket);  // a write of the old repeat is told apart
}

}  // namespace
}  // namespace tarvik
