// The boundary between the window and the engine: each report and command
// travels as the message number and parameters the two sides agree on, and
// arrives as the kind and payload it was sent as; a message that carries
// none reaches no handler.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "MonitorThread/CommMessages.h"
#include "platform/comm/CommConstants.h"
#include "platform/messaging/ThreadMessageQueue.h"

namespace tarvik::test {
namespace {

// Keeps each send as it travels, raw.
class WireWindow : public MessageTarget {
  public:
    LRESULT SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) override {
        sent.push_back({message, wParam, lParam});
        return 0;
    }
    std::vector<ThreadMessage> sent;
};

// Keeps each report as the window's handlers get it.
class TypedWindow : public ReportTarget {
  public:
    std::vector<EngineReport> received;

  protected:
    LRESULT Receive(const EngineReport& report) override {
        received.push_back(report);
        return 1;
    }
};

// Same kind and same payload: the same objects, not copies of them.
bool SameReport(const EngineReport& a, const EngineReport& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        Overloaded{
            [](const CommAborted&) { return true; },
            [&](const CommStatus& status) {
                const auto& other = std::get<CommStatus>(b);
                return status.status == other.status && status.text == other.text;
            },
            [&](const CommReceived& received) {
                return &received.chunk == &std::get<CommReceived>(b).chunk;
            },
            [&](const CommEvent& event) { return &event.event == &std::get<CommEvent>(b).event; },
            [&](const CommWritten& written) {
                return written.ticket == std::get<CommWritten>(b).ticket;
            },
        },
        a);
}

TEST(CommMessages, EachReportTravelsAsItsMessageAndArrivesAsTheKindItWasSentAs) {
    const comm::COMSTAT status{};
    const char* const text = "text";
    const ReceivedChunk chunk{{0x41, 0x00}};
    const TimelineEvent event{
        comm::TimeStamp{std::chrono::microseconds{1}}, EventKind::Status, "event", {}};
    struct Case {
        EngineReport report;
        ThreadMessage wire;
    };
    // The numbers as the two sides agree on them: WM_COMM_ABORTED 0x8002 to
    // WM_COMM_WRITTEN 0x8006.
    const std::vector<Case> cases{
        {CommAborted{}, {0x8002, 0, 0}},
        {CommStatus{&status, text},
         {0x8003, reinterpret_cast<WPARAM>(&status), reinterpret_cast<LPARAM>(text)}},
        {CommStatus{&status, nullptr}, {0x8003, reinterpret_cast<WPARAM>(&status), 0}},
        {CommStatus{nullptr, text}, {0x8003, 0, reinterpret_cast<LPARAM>(text)}},
        {CommReceived{chunk}, {0x8004, 0, reinterpret_cast<LPARAM>(&chunk)}},
        {CommEvent{event}, {0x8005, 0, reinterpret_cast<LPARAM>(&event)}},
        {CommWritten{7}, {0x8006, 7, 0}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        WireWindow wire;
        SendReport(wire, cases[i].report);
        ASSERT_EQ(wire.sent.size(), 1u);
        EXPECT_EQ(wire.sent[0].message, cases[i].wire.message);
        EXPECT_EQ(wire.sent[0].wParam, cases[i].wire.wParam);
        EXPECT_EQ(wire.sent[0].lParam, cases[i].wire.lParam);

        TypedWindow window;
        EXPECT_EQ(SendReport(window, cases[i].report), 1);
        ASSERT_EQ(window.received.size(), 1u);
        EXPECT_TRUE(SameReport(window.received[0], cases[i].report));
    }
}

TEST(CommMessages, ASendThatCarriesNoReportReachesNoHandler) {
    const std::vector<ThreadMessage> sends{
        {WM_COMM_RECEIVED, 0, 0},  // no chunk
        {WM_COMM_EVENT, 0, 0},     // no event
        {WM_COMM_COMMAND, COMM_CMD_ESCAPE, comm::SETDTR},
        {0x8007, 0, 0},
    };
    for (const ThreadMessage& send : sends) {
        SCOPED_TRACE(send.message);
        TypedWindow window;
        EXPECT_EQ(window.SendMessageA(send.message, send.wParam, send.lParam), 0);
        EXPECT_TRUE(window.received.empty());
    }
}

TEST(CommMessages, EachCommandTravelsAsItsCodeAndArgument) {
    ThreadMessageQueue queue;
    auto request = std::make_unique<WriteRequest>(WriteRequest{{0x41}, 0});
    const WriteRequest* const address = request.get();
    ASSERT_TRUE(PostCommand(queue.Id(), WriteCommand{std::move(request)}));
    ASSERT_TRUE(PostCommand(queue.Id(), EscapeCommand{comm::CLRDTR}));
    ASSERT_TRUE(PostCommand(queue.Id(), PurgeCommand{comm::PURGE_TXABORT | comm::PURGE_TXCLEAR}));

    // WM_COMM_COMMAND is 0x8001; the codes of write, escape and purge 0, 1
    // and 2; DTR OFF is escape function 6, a transmit purge flag word 5.
    const std::vector<ThreadMessage> expected{
        {0x8001, 0, reinterpret_cast<LPARAM>(address)},
        {0x8001, 1, 6},
        {0x8001, 2, 5},
    };
    for (const ThreadMessage& wanted : expected) {
        ThreadMessage taken;
        ASSERT_TRUE(queue.PeekMessageA(taken, 0, 0xFFFFFFFF));
        EXPECT_EQ(taken.message, wanted.message);
        EXPECT_EQ(taken.wParam, wanted.wParam);
        EXPECT_EQ(taken.lParam, wanted.lParam);
        ReleaseCommand(taken);
    }
}

TEST(CommMessages, EachCommandIsTakenAsPostedOldestFirstWithItsWriteRequest) {
    ThreadMessageQueue queue;
    auto request = std::make_unique<WriteRequest>(WriteRequest{{0x41, 0x00, 0x42}, 9});
    const WriteRequest* const address = request.get();
    ASSERT_TRUE(PostCommand(queue.Id(), EscapeCommand{comm::SETBREAK}));
    // A message that carries no command is taken off and passed over.
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), WM_COMM_COMMAND, 9, 0));
    ASSERT_TRUE(PostThreadMessageA(queue.Id(), WM_COMM_COMMAND, COMM_CMD_WRITE, 0));
    ASSERT_TRUE(PostCommand(queue.Id(), WriteCommand{std::move(request)}));
    ASSERT_TRUE(PostCommand(queue.Id(), PurgeCommand{comm::PURGE_RXABORT}));

    std::optional<EngineCommand> first = TakeCommand(queue);
    ASSERT_TRUE(first && std::holds_alternative<EscapeCommand>(*first));
    EXPECT_EQ(std::get<EscapeCommand>(*first).function, comm::SETBREAK);

    std::optional<EngineCommand> second = TakeCommand(queue);
    ASSERT_TRUE(second && std::holds_alternative<WriteCommand>(*second));
    const WriteRequest& write = *std::get<WriteCommand>(*second).request;
    EXPECT_EQ(&write, address);
    EXPECT_EQ(write.bytes, (ByteBuffer{0x41, 0x00, 0x42}));
    EXPECT_EQ(write.ticket, 9u);

    std::optional<EngineCommand> third = TakeCommand(queue);
    ASSERT_TRUE(third && std::holds_alternative<PurgeCommand>(*third));
    EXPECT_EQ(std::get<PurgeCommand>(*third).flags, comm::PURGE_RXABORT);

    EXPECT_FALSE(TakeCommand(queue));
}

}  // namespace
}  // namespace tarvik::test
