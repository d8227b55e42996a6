// XON/XOFF carried out by the tty backend on a pseudo-terminal nobody has
// configured (the kernel's IXON on): off, every byte value is data; with
// fOutX a received XOFF holds output until XON or SETXON; with fInX the
// backend sends XOFF and XON at the queue's limits.

#include <gtest/gtest.h>

#include "PortSteps.h"
#include "TestBytes.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"

namespace tarvik::comm::testing {
namespace {

constexpr std::uint8_t kXon = 0x11;
constexpr std::uint8_t kXoff = 0x13;

class TtyPortXonXoff : public ::testing::Test {
  protected:
    void Open(posix::TtyPortOptions options = {}) {
        port = posix::OpenTtyPort(pty.SlavePath(), std::move(options));
        ASSERT_TRUE(port) << LastErrorUtf8();
        ASSERT_TRUE(ConfigureLikeEngine(*port)) << LastErrorUtf8();
    }
    void SetUp() override { Open(); }

    void SwitchOn(bool outX, bool inX, WORD xonLimit = 2048, WORD xoffLimit = 512) {
        DCB dcb;
        ASSERT_TRUE(port->GetCommState(dcb));
        dcb.fOutX = outX;
        dcb.fInX = inX;
        dcb.XonLim = xonLimit;
        dcb.XoffLim = xoffLimit;
        ASSERT_TRUE(port->SetCommState(dcb)) << LastErrorUtf8();
    }

    // Writes `bytes`; tells whether the write completed at once (else it is pending).
    bool Write(const std::vector<std::uint8_t>& bytes, OVERLAPPED& ov) {
        DWORD transferred = 0;
        if (port->WriteFile(bytes.data(), static_cast<DWORD>(bytes.size()), transferred, ov)) {
            return true;
        }
        EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
        return false;
    }

    bool Held() { return ReadStatus(*port).stat.fXoffHold != 0; }

    // Nothing of a held write goes out: it stays queued and pending once the
    // I/O thread has gone round. Leaves the two marker bytes in the input queue.
    void ExpectStillQueued(const std::vector<std::uint8_t>& message, OVERLAPPED& ov) {
        LetIoThreadGoRound(*port, pty);
        EXPECT_EQ(ReadStatus(*port).stat.cbOutQue, message.size()) << "nothing goes out while held";
        EXPECT_FALSE(ov.hEvent->IsSet());
    }

    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    std::unique_ptr<posix::TtyPort> port;
};

TEST_F(TtyPortXonXoff, OffByDefaultSoEveryByteValueIsDataAndOutputGoesOn) {
    DCB dcb;
    ASSERT_TRUE(port->GetCommState(dcb));
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);

    const auto every = EveryByteValue(256);
    pty.Send(every);
    EXPECT_EQ(ReceiveFromPort(*port, every.size()), every);
    EXPECT_FALSE(Held()) << "0x13 as data holds nothing";

    const std::vector<std::uint8_t> text{'s', 't', 'i', 'l', 'l'};
    OVERLAPPED ov = NewRecord();
    Write(text, ov);
    EXPECT_EQ(pty.Receive(text.size(), kPatience), text);
}

TEST_F(TtyPortXonXoff, ReceivedXoffHoldsOutputUntilXonOrTheXonButton) {
    SwitchOn(true, false);
    const std::vector<std::uint8_t> before{'a', kXoff, 'b'};
    pty.Send(before);
    ASSERT_TRUE(WaitUntil([&] { return Held(); }));
    EXPECT_EQ(ReceiveFromPort(*port, 2), (std::vector<std::uint8_t>{'a', 'b'}))
        << "XON and XOFF are taken out of the data";

    const auto message = Pattern(100, 5);
    OVERLAPPED first = NewRecord();
    ASSERT_FALSE(Write(message, first));
    ExpectStillQueued(message, first);
    ReadQueued(*port);  // the markers

    // Released by the far end's XON.
    pty.Send(std::vector<std::uint8_t>{kXon});
    EXPECT_EQ(pty.Receive(message.size(), kPatience), message);
    EXPECT_TRUE(first.hEvent->Wait(kPatienceMs));
    EXPECT_FALSE(Held());

    // Held again, then released by SETXON (the XON button) though the XOFF
    // came from the far end.
    pty.Send(std::vector<std::uint8_t>{kXoff});
    ASSERT_TRUE(WaitUntil([&] { return Held(); }));
    OVERLAPPED second = NewRecord();
    ASSERT_FALSE(Write(message, second));
    ExpectStillQueued(message, second);
    ASSERT_TRUE(port->EscapeCommFunction(SETXON));
    EXPECT_EQ(pty.Receive(message.size(), kPatience), message);
    EXPECT_FALSE(Held());
}

TEST_F(TtyPortXonXoff, SwitchingOutputXonXoffOffEndsItsHold) {
    SwitchOn(true, false);
    pty.Send(std::vector<std::uint8_t>{kXoff});
    ASSERT_TRUE(WaitUntil([&] { return Held(); }));
    const auto message = Pattern(20, 3);
    OVERLAPPED ov = NewRecord();
    ASSERT_FALSE(Write(message, ov));
    SwitchOn(false, false);
    EXPECT_FALSE(Held());
    EXPECT_EQ(pty.Receive(message.size(), kPatience), message);
}

TEST_F(TtyPortXonXoff, XoffButtonHoldsAndLightsTheLampWithXonXoffOff) {
    ASSERT_TRUE(port->EscapeCommFunction(SETXOFF));
    EXPECT_TRUE(Held());
    const auto message = Pattern(10, 9);
    OVERLAPPED ov = NewRecord();
    ASSERT_FALSE(Write(message, ov));
    ExpectStillQueued(message, ov);
    // With fOutX off a received XON is data and releases nothing.
    pty.Send(std::vector<std::uint8_t>{kXon});
    EXPECT_EQ(ReceiveFromPort(*port, 3), (std::vector<std::uint8_t>{'m', 'm', kXon}));
    EXPECT_TRUE(Held());
    ASSERT_TRUE(port->EscapeCommFunction(SETXON));
    EXPECT_EQ(pty.Receive(message.size(), kPatience), message);
}

TEST_F(TtyPortXonXoff, InputXonXoffStopsAndResumesTheFarEndAtTheLimits) {
    posix::TtyPortOptions small;
    small.inputQueueLimit = 4096;
    port.reset();
    Open(small);
    SwitchOn(false, true, 512, 1024);

    // Free room falls below 1024 bytes: XOFF goes out.
    pty.Send(Pattern(3200, 1));
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 3200; }));
    EXPECT_EQ(pty.Receive(1, kPatience), (std::vector<std::uint8_t>{kXoff}));

    // Read down to no more than 512 bytes: XON goes out, and nothing but XON
    // came before it.
    ASSERT_EQ(ReadQueued(*port).size(), 3200u);
    EXPECT_EQ(pty.Receive(1, kPatience), (std::vector<std::uint8_t>{kXon}));

    // Nothing follows XON until a write of ours, the byte after it.
    const std::vector<std::uint8_t> marker{'e', 'n', 'd'};
    OVERLAPPED ov = NewRecord();
    Write(marker, ov);
    EXPECT_EQ(pty.Receive(marker.size(), kPatience), marker);
}

}  // namespace
}  // namespace tarvik::comm::testing
