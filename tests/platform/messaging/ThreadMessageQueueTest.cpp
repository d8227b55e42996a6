/*
 * Exercises a queue that threads post to by numeric id and that its holder reads by message range.
 * The tests post through PostThreadMessageA, then take messages back with PeekMessageA, often
 * through TakeAll, and tell them apart by their wParam and lParam. Later cases add closing, which
 * hands leftovers to the callback given at construction, then threads that race each other or the
 * close, and finally waits with a deadline.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "platform/messaging/ThreadMessageQueue.h"
#include "support/WaitUntil.h"

namespace tarvik {
namespace {

// Stops at the first peek that finds nothing, which works because a successful peek also removes
// the message. Both ends of the range are included, so first == last picks a single message
// number.
std::vector<ThreadMessage> TakeAll(ThreadMessageQueue& queue, UINT first, UINT last) {
    std::vector<ThreadMessage> taken;
    ThreadMessage msg;
    while (queue.PeekMessageA(msg, first, last)) taken.push_back(msg);
    return taken;
}

TEST(ThreadMessageQueue, KeepsWhatIsPostedBeforeTheFirstLookOldestFirst) {
    ThreadMessageQueue queue;
    // wParam counts from 0 and lParam from 10, so swapped parameters would show as well as a wrong
    // order.
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 10));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 1, 11));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 2, 12));

    const auto taken = TakeAll(queue, 0x8001, 0x8001);
    ASSERT_EQ(taken.size(), 3u);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].message, 0x8001u);
        EXPECT_EQ(taken[i].wParam, i);
        EXPECT_EQ(taken[i].lParam, static_cast<LPARAM>(10 + i));
    }
}

TEST(ThreadMessageQueue, PeekTakesOnlyTheRangeAndLeavesTheRest) {
    ThreadMessageQueue queue;
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8000, 0, 1));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 2));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8002, 0, 3));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 4));

    // The message with lParam 1 stands at the head and is out of range, so the peek has to look
    // past it to find 2 and then 4.
    const auto inRange = TakeAll(queue, 0x8001, 0x8001);
    ASSERT_EQ(inRange.size(), 2u);
    EXPECT_EQ(inRange[0].lParam, 2);
    EXPECT_EQ(inRange[1].lParam, 4);

    // This range covers every UINT value, so it shows both what was left and that taking from the
    // middle kept its order.
    const auto rest = TakeAll(queue, 0, 0xFFFFFFFF);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].lParam, 1);
    EXPECT_EQ(rest[1].lParam, 3);
}

TEST(ThreadMessageQueue, PeekOnAnEmptyQueueReturnsFalseWithoutWaiting) {
    ThreadMessageQueue queue;
    // Starts with recognisable values, so that a failed peek that wrote to msg would be noticed.
    ThreadMessage msg{7, 8, 9};
    EXPECT_FALSE(queue.PeekMessageA(msg, 0x8001, 0x8001));
    EXPECT_EQ(msg.message, 7u);
}

TEST(ThreadMessageQueue, PostingFailsOnceClosedAndTheRestIsDiscardedInOrder) {
    std::vector<LPARAM> discarded;
    // The callback refers to discarded, which is declared before the queue and therefore outlives
    // it, even if destruction calls the callback.
    ThreadMessageQueue queue([&](const ThreadMessage& msg) { discarded.push_back(msg.lParam); });
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 1));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 2));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 3));
    ThreadMessage msg;
    // Takes the message with lParam 1, so the close finds only 2 and 3; a message already taken
    // must not be discarded too.
    ASSERT_TRUE(queue.PeekMessageA(msg, 0x8001, 0x8001));

    queue.Close();

    EXPECT_EQ(discarded, (std::vector<LPARAM>{2, 3}));
    EXPECT_FALSE(PostThreadMessageA(queue.Id(), 0x8001, 0, 4));
    EXPECT_FALSE(queue.PeekMessageA(msg, 0x8001, 0x8001));
    // A second close must not hand the same messages to the callback again.
    queue.Close();
    EXPECT_EQ(discarded.size(), 2u);
}

TEST(ThreadMessageQueue, DestructionDiscardsWhatIsLeft) {
    int discarded = 0;
    // Kept outside the block, so the last post can name the queue after it has been destroyed.
    ThreadId id = 0;
    {
        ThreadMessageQueue queue([&](const ThreadMessage&) { ++discarded; });
        id = queue.Id();
        ASSERT_TRUE(PostThreadMessageA(id, 0x8001, 0, 0));
    }
    EXPECT_EQ(discarded, 1);
    EXPECT_FALSE(PostThreadMessageA(id, 0x8001, 0, 0));
}

TEST(ThreadMessageQueue, IdsAreNeverGivenTwice) {
    std::set<ThreadId> ids;
    ThreadId previous = 0;
    for (int i = 0; i < 100; ++i) {
        // Each pass destroys its queue before the next one is made, which gives a reused id the
        // chance to appear; insert then reports false in second.
        ThreadMessageQueue queue;
        EXPECT_NE(queue.Id(), 0u);
        EXPECT_TRUE(ids.insert(queue.Id()).second);
        // 0 can mark the first pass, which has no earlier queue, because ids are expected to be
        // nonzero.
        if (previous != 0) {
            EXPECT_FALSE(PostThreadMessageA(previous, 0x8001, 0, 0));
        }
        previous = queue.Id();
    }
    ThreadMessageQueue a;
    ThreadMessageQueue b;
    ASSERT_TRUE(PostThreadMessageA(a.Id(), 0x8001, 0, 1));
    ThreadMessage msg;
    EXPECT_FALSE(b.PeekMessageA(msg, 0x8001, 0x8001));
    EXPECT_TRUE(a.PeekMessageA(msg, 0x8001, 0x8001));
}

// Several posting threads against one taking thread: nothing lost, and each
// poster's messages come out in the order it posted them.
TEST(ThreadMessageQueue, ConcurrentPostersKeepTheirOrder) {
    constexpr int kPosters = 4;
    constexpr int kEach = 2000;
    ThreadMessageQueue queue;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        // p is captured by value, since the loop changes it while the threads already run.
        posters.emplace_back([&queue, p] {
            for (int i = 0; i < kEach; ++i) {
                ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, static_cast<WPARAM>(p), i));
            }
        });
    }
    // Holds the lParam expected next from each poster. Posters may interleave freely, say 0 and 1
    // from one and then 0 from another, but each one's own numbers must rise without a gap.
    std::vector<LPARAM> next(kPosters, 0);
    int received = 0;
    while (received < kPosters * kEach) {
        ThreadMessage msg;
        if (!queue.PeekMessageA(msg, 0x8001, 0x8001)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_LT(msg.wParam, static_cast<WPARAM>(kPosters));
        EXPECT_EQ(msg.lParam, next[msg.wParam]++);
        ++received;
    }
    for (auto& t : posters) t.join();
    ThreadMessage msg;
    // All posters have ended, so anything still queued would be a duplicate or a stray message.
    EXPECT_FALSE(queue.PeekMessageA(msg, 0, 0xFFFFFFFF));
}

// Closing while others post: a post either lands before the close (and is
// discarded exactly once) or fails; nothing is lost in between.
TEST(ThreadMessageQueue, PostsRacingTheCloseAreEitherDiscardedOrRefused) {
    std::atomic<int> discarded{0};
    std::atomic<int> accepted{0};
    ThreadMessageQueue queue([&](const ThreadMessage&) { ++discarded; });
    const ThreadId id = queue.Id();
    std::thread poster([&] {
        for (int i = 0; i < 5000; ++i) {
            if (PostThreadMessageA(id, 0x8001, 0, i)) ++accepted;
        }
    });
    // Makes it likelier that the close falls among the posts; the final check holds wherever it
    // falls.
    std::this_thread::yield();
    queue.Close();
    // A post may succeed just before the close and be counted just after it, so accepted is final
    // only after the join.
    poster.join();
    // Nothing peeks here, so each accepted post must have reached the callback: 1200 accepted
    // means 1200 discarded and 3800 refused.
    EXPECT_EQ(discarded.load(), accepted.load());
}

// The deadline that has already come asks only what is queued now.
TEST(ThreadMessageQueue, WaitWithAPassedDeadlineTellsAtOnceWhetherTheRangeHasAMessage) {
    ThreadMessageQueue queue;
    // Taken once and reused, so the deadline has passed at each of the waits below.
    const auto now = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.WaitMessage(0x8001, 0x8001, now));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8003, 0, 0));
    EXPECT_FALSE(queue.WaitMessage(0x8001, 0x8001, now));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 7));
    EXPECT_TRUE(queue.WaitMessage(0x8001, 0x8001, now));
    // Waiting takes nothing.
    ThreadMessage msg;
    ASSERT_TRUE(queue.PeekMessageA(msg, 0x8001, 0x8001));
    EXPECT_EQ(msg.lParam, 7);
}

// A waiter with an hour to go wakes for a post in its range, or for the
// close; a post outside the range leaves it waiting.
TEST(ThreadMessageQueue, APostInTheRangeOrTheCloseEndsAWaitEarly) {
    for (const bool close : {false, true}) {
        ThreadMessageQueue queue;
        // The async policy gives the waiter its own thread. The queue is declared first and so
        // outlives the future, whose destructor waits for that thread.
        auto waiting = std::async(std::launch::async, [&] {
            return queue.WaitMessage(0x8001, 0x8001,
                                     std::chrono::steady_clock::now() + std::chrono::hours(1));
        });
        ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8002, 0, 0));
        if (close) {
            queue.Close();
        } else {
            ASSERT_TRUE(PostThreadMessageA(queue.Id(), 0x8001, 0, 0));
        }
        const bool ended = waiting.wait_for(testsupport::kPatience) == std::future_status::ready;
        if (!ended) queue.Close();  // lets the waiter go before the test fails
        ASSERT_TRUE(ended) << "close " << close;
        // The wait gives true for a message in the range and false for the close.
        EXPECT_EQ(waiting.get(), !close);
    }
}

}  // namespace
}  // namespace tarvik
