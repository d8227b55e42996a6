// The tty backend's line settings: what SetCommState takes, what it refuses
// (by its own table or because the tty dropped a setting), what the engine
// inherits, and the RTS/DTR lines with their escape functions and flow
// control.

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "FakeSerialDriver.h"
#include "PortSteps.h"
#include "TestBytes.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/TtyPort.h"
#include "pty/PseudoTerminal.h"

namespace tarvik::comm::testing {
namespace {

using posix::kLineCts;
using posix::kLineDsr;
using posix::kLineDtr;
using posix::kLineRts;

// Works on the test's own slave descriptor. Termios belongs to the terminal and not to one
// descriptor, so it shows what the port has set through its own. A failed read is reported and
// yields a zeroed struct, since a function that returns a value cannot use ASSERT.
termios TtySettings(int fd) {
    termios tty{};
    EXPECT_EQ(tcgetattr(fd, &tty), 0);
    return tty;
}

// Compares field by field instead of by memcmp, so padding cannot make equal settings differ. Only
// the output speed is compared; a change of the input speed alone goes unnoticed unless it shows
// in c_cflag.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

// The engine's changes to a device control block (ApplyLineSettings).
void ApplyLine(DCB& dcb, DWORD baud, BYTE parity, BYTE size, BYTE stop) {
    // Fields other than these four stay as the caller read them, so flow control and the XON/XOFF
    // characters pass through to SetCommState unchanged.
    dcb.BaudRate = baud;
    dcb.Parity = parity;
    dcb.ByteSize = size;
    dcb.StopBits = stop;
}

class TtyPortSettings : public ::testing::Test {
  protected:
    // The ASSERT leaves only this function. Called from SetUp, its fatal failure still keeps the
    // test body from running, so tests may use port without a null check.
    void Open(posix::TtyPortOptions options = {}) {
        port = posix::OpenTtyPort(pty.SlavePath(), std::move(options));
        ASSERT_TRUE(port) << LastErrorText().value_or("(no text)");
    }
    void SetUp() override { Open(); }

    // Hands out a copy: tests edit it and give the whole block back to SetCommState, so whatever a
    // test does not name keeps its present value.
    DCB State() {
        DCB dcb;
        EXPECT_TRUE(port->GetCommState(dcb)) << LastErrorText().value_or("(no text)");
        return dcb;
    }

    // Declared before port, so it is destroyed after it: the port closes while its terminal still
    // exists.
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    std::unique_ptr<posix::TtyPort> port;
};

// One refused setting: change is applied on top of 9600 baud, 8 data bits, no parity and 1 stop
// bit, so a row names only what differs from that.
struct Refused {
    const char* what;
    std::function<void(DCB&)> change;
    // Nothing: refused either way, by the read-back (unsupported) or by the
    // kernel (EINVAL).
    std::optional<ErrorKind> kind;
};

// Checks one refusal from three sides: the call fails, the error has the expected kind, and the
// termios seen through fd is the same before and after. A failed ASSERT ends only this row; the
// caller's loop goes on.
void ExpectRefusedWithoutChange(posix::TtyPort& port, int fd, const Refused& row) {
    SCOPED_TRACE(row.what);
    DCB dcb;
    ASSERT_TRUE(port.GetCommState(dcb));
    // The plain line comes first and the row's change second; the other way round the row's data
    // bits, parity or stop bits would be overwritten.
    ApplyLine(dcb, 9600, NOPARITY, 8, ONESTOPBIT);
    row.change(dcb);
    // Taken right before the call, so the comparison covers this row alone and not what earlier
    // rows did.
    const termios before = TtySettings(fd);
    EXPECT_FALSE(port.SetCommState(dcb));
    if (row.kind) {
        EXPECT_EQ(LastError().kind, *row.kind) << LastErrorUtf8();
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    } else {
        // Either answer will do here, and the Windows error code is left unchecked.
        EXPECT_TRUE(LastError().kind == ErrorKind::Unsupported || LastErrorIsErrno(EINVAL))
            << LastErrorUtf8();
    }
    // A reason the window can show: Japanese, every character decoded.
    EXPECT_FALSE(LastErrorUtf8().empty());
    // U+FFFD is what a decoder puts in place of bytes it cannot read, so finding it would mean a
    // garbled message.
    EXPECT_EQ(LastErrorUtf8().find("\uFFFD"), std::string::npos) << LastErrorUtf8();
    EXPECT_TRUE(SameSettings(TtySettings(fd), before)) << "a refused call changes nothing";
}

// Refused goes with codes out of range or contradictory values, such as 9 data bits or equal flow
// characters; Unsupported goes with settings a DCB can express but this backend does not carry
// out, such as 4 data bits or null stripping.
TEST_F(TtyPortSettings, RefusesWhatNoTtyCanDo) {
    constexpr auto kRefused = ErrorKind::Refused;
    constexpr auto kUnsupported = ErrorKind::Unsupported;
    const Refused rows[] = {
        {"4 data bits", [](DCB& d) { d.ByteSize = 4; }, kUnsupported},
        {"9 data bits", [](DCB& d) { d.ByteSize = 9; }, kRefused},
        {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }, kUnsupported},
        {"1.5 stop bits with 6 data bits",
         [](DCB& d) {
             d.StopBits = ONE5STOPBITS;
             d.ByteSize = 6;
         },
         kUnsupported},
        {"2 stop bits with 5 data bits",
         [](DCB& d) {
             d.StopBits = TWOSTOPBITS;
             d.ByteSize = 5;
         },
         kUnsupported},
        {"parity code 5", [](DCB& d) { d.Parity = 5; }, kRefused},
        {"stop-bit code 3", [](DCB& d) { d.StopBits = 3; }, kRefused},
        {"speed 0", [](DCB& d) { d.BaudRate = 0; }, kRefused},
        {"DTR control 3", [](DCB& d) { d.fDtrControl = 3; }, kRefused},
        {"text mode", [](DCB& d) { d.fBinary = 0; }, kUnsupported},
        {"DSR sensitivity", [](DCB& d) { d.fDsrSensitivity = 1; }, kUnsupported},
        {"silence after sending XOFF",
         [](DCB& d) {
             // fTXContinueOnXoff only matters once the port sends XOFF itself, so the row has to
             // turn fInX on as well.
             d.fInX = 1;
             d.fTXContinueOnXoff = 0;
         },
         kUnsupported},
        {"error character", [](DCB& d) { d.fErrorChar = 1; }, kUnsupported},
        {"null stripping", [](DCB& d) { d.fNull = 1; }, kUnsupported},
        {"abort on error", [](DCB& d) { d.fAbortOnError = 1; }, kUnsupported},
        {"same XON and XOFF character with XON/XOFF on output",
         [](DCB& d) {
             // Equal characters conflict only while XON/XOFF is in use, so the row switches it on
             // for output.
             d.fOutX = 1;
             d.XoffChar = d.XonChar;
         },
         kRefused},
        {"XOFF character 0 with XON/XOFF on input",
         [](DCB& d) {
             d.fInX = 1;
             d.XoffChar = 0;
         },
         kUnsupported},
    };
    // The rows share one port. This works because a refused row leaves the terminal as it was, so
    // the order of the rows does not matter.
    for (const Refused& row : rows) ExpectRefusedWithoutChange(*port, pty.Slave(), row);
}

// A pseudo-terminal keeps 8 data bits and no parity bit (PARENB) whatever it
// is asked for; depending on the call and the kernel it drops the request
// silently (the read-back catches that) or answers EINVAL.
TEST_F(TtyPortSettings, RefusesWhatThisPseudoTerminalDrops) {
    const Refused rows[] = {
        {"5 data bits", [](DCB& d) { d.ByteSize = 5; }, std::nullopt},
        {"1.5 stop bits with 5 data bits",
         [](DCB& d) {
             // 1.5 stop bits are tried with 5 data bits here; with 6 or 8 the test above demands
             // Unsupported, while this row may also end in the kernel's EINVAL.
             d.ByteSize = 5;
             d.StopBits = ONE5STOPBITS;
         },
         std::nullopt},
        {"odd parity", [](DCB& d) { d.Parity = ODDPARITY; }, std::nullopt},
        {"even parity", [](DCB& d) { d.Parity = EVENPARITY; }, std::nullopt},
        {"mark parity", [](DCB& d) { d.Parity = MARKPARITY; }, std::nullopt},
        {"space parity", [](DCB& d) { d.Parity = SPACEPARITY; }, std::nullopt},
        {"6 data bits", [](DCB& d) { d.ByteSize = 6; }, std::nullopt},
        {"7 data bits", [](DCB& d) { d.ByteSize = 7; }, std::nullopt},
    };
    for (const Refused& row : rows) ExpectRefusedWithoutChange(*port, pty.Slave(), row);
}

TEST_F(TtyPortSettings, TakesEverySpeedOfTheListWithWhatThisTtyKeeps) {
    // 14400, 56000, 128000 and 256000 have no standard Bxxx constant on Linux, so they pass only
    // if the backend can set a speed by its number.
    const DWORD speeds[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                            19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const BYTE stops[] = {ONESTOPBIT, TWOSTOPBITS};
    for (const DWORD speed : speeds) {
        for (const BYTE stop : stops) {
            SCOPED_TRACE(::testing::Message() << speed << " stop " << int{stop});
            // Starts from what the port now reports, so each round also sets a new speed over the
            // one left by the round before.
            DCB dcb = State();
            ApplyLine(dcb, speed, NOPARITY, 8, stop);
            ASSERT_TRUE(port->SetCommState(dcb)) << LastErrorText().value_or("");
            const DCB kept = State();
            // Compared exactly: a speed rounded to a neighbour, say 56000 to 57600, fails.
            EXPECT_EQ(kept.BaudRate, speed);
            EXPECT_EQ(kept.Parity, NOPARITY);
            EXPECT_EQ(kept.ByteSize, 8);
            EXPECT_EQ(kept.StopBits, stop);
        }
    }
}

TEST_F(TtyPortSettings, SettingWhatWasReadChangesNothing) {
    // Read after SetUp has opened the port, so what opening itself changes is not part of this
    // comparison.
    const termios before = TtySettings(pty.Slave());
    ASSERT_TRUE(port->SetCommState(State()));
    EXPECT_TRUE(SameSettings(TtySettings(pty.Slave()), before));
}

// The kernel never interprets XON/XOFF: whatever the tty's IXON and IXOFF
// were, XON/XOFF starts off, as on a Windows driver, and the tty's flow
// characters are inherited. Parity checking is inherited as it was.
TEST(TtyPortInheritance, EngineSettingsKeepParityCheckingAndStartWithoutXonXoff) {
    // A plain TEST, not the fixture: the terminal must be altered before the port opens, and the
    // fixture's SetUp would open it first.
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    termios tty = TtySettings(pty.Slave());
    tty.c_iflag |= IXON | IXOFF | IXANY | INPCK;
    // 0x01 and 0x02 differ from the usual 0x11 and 0x13, so an inherited character cannot be
    // mistaken for a default.
    tty.c_cc[VSTART] = 0x01;
    tty.c_cc[VSTOP] = 0x02;
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &tty), 0);

    // What the port keeps of the tty's own settings, before and after the
    // engine's settings.
    const auto expectInherited = [](const DCB& dcb) {
        EXPECT_EQ(dcb.fOutX, 0u);
        EXPECT_EQ(dcb.fInX, 0u);
        EXPECT_EQ(dcb.fParity, 1u);
        EXPECT_EQ(dcb.XonChar, 0x01);
        EXPECT_EQ(dcb.XoffChar, 0x02);
    };
    auto port = posix::OpenTtyPort(pty.SlavePath());
    ASSERT_TRUE(port);
    // Opening alone already clears the kernel's flow control; no SetCommState has been made yet.
    EXPECT_EQ(TtySettings(pty.Slave()).c_iflag & (IXON | IXOFF | IXANY), 0u);
    DCB dcb;
    ASSERT_TRUE(port->GetCommState(dcb));
    expectInherited(dcb);

    // The speed, stop bits and line modes change on the DCB just read, while its XON/XOFF fields
    // and fParity go back as they came.
    ApplyLine(dcb, 56000, NOPARITY, 8, TWOSTOPBITS);
    dcb.fOutxCtsFlow = 1;
    dcb.fOutxDsrFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    ASSERT_TRUE(port->SetCommState(dcb)) << LastErrorUtf8();

    const termios after = TtySettings(pty.Slave());
    // Masking four flags and expecting INPCK alone proves two things at once: the three XON/XOFF
    // flags are still off, and parity checking survived NOPARITY.
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY | INPCK), INPCK);
    // CTS output flow together with RTS handshake shows up as CRTSCTS, and two stop bits as
    // CSTOPB.
    EXPECT_EQ(after.c_cflag & (CRTSCTS | CSTOPB), CRTSCTS | CSTOPB);
    DCB kept;
    ASSERT_TRUE(port->GetCommState(kept));
    expectInherited(kept);
    EXPECT_EQ(kept.fOutxCtsFlow, 1u);
    EXPECT_EQ(kept.fOutxDsrFlow, 1u);
    EXPECT_EQ(kept.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(kept.fDtrControl, DTR_CONTROL_DISABLE);
    EXPECT_EQ(kept.BaudRate, 56000u);
}

// Flow characters another program left unusable (equal, or 0) give way to
// 0x11/0x13, and such a tty is monitored like any other.
TEST(TtyPortInheritance, UnusableFlowCharactersBecomeTheDefaults) {
    // The pairs are equal characters, 0 as start, 0 as stop, and both 0. On Linux 0 in c_cc means
    // the character is disabled. One bad character is enough to replace both.
    const std::pair<cc_t, cc_t> found[] = {{0x11, 0x11}, {0, 0x13}, {0x11, 0}, {0, 0}};
    for (const auto& [start, stop] : found) {
        SCOPED_TRACE(::testing::Message() << int{start} << "/" << int{stop});
        PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
        termios tty = TtySettings(pty.Slave());
        tty.c_cc[VSTART] = start;
        tty.c_cc[VSTOP] = stop;
        ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &tty), 0);
        auto port = posix::OpenTtyPort(pty.SlavePath());
        ASSERT_TRUE(port);
        DCB dcb;
        ASSERT_TRUE(port->GetCommState(dcb));
        EXPECT_EQ(dcb.XonChar, 0x11);
        EXPECT_EQ(dcb.XoffChar, 0x13);
        EXPECT_TRUE(ConfigureLikeEngine(*port)) << LastErrorUtf8();
    }
}

TEST_F(TtyPortSettings, WithoutModemLinesEveryLineModeIsDoneAndLineEscapesFail) {
    // Four RTS modes times three DTR modes give 12 combinations. DTR value 3 is left out because
    // it is refused as a bad code.
    for (DWORD rts = 0; rts <= RTS_CONTROL_TOGGLE; ++rts) {
        for (DWORD dtr = 0; dtr <= DTR_CONTROL_HANDSHAKE; ++dtr) {
            DCB dcb = State();
            // The mask keeps the value within the two-bit field.
            dcb.fRtsControl = rts & 3u;
            dcb.fDtrControl = dtr & 3u;
            EXPECT_TRUE(port->SetCommState(dcb)) << rts << " " << dtr;
        }
    }
    // The loop ends with RTS on toggle and DTR on handshake. Both lines are set to plain enable
    // here, because under handshake the escapes fail with ERROR_INVALID_PARAMETER and the ENOTTY
    // of a terminal without lines would not be seen.
    DCB dcb = State();
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    ASSERT_TRUE(port->SetCommState(dcb));
    for (const DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS}) {
        EXPECT_FALSE(port->EscapeCommFunction(function)) << function;
        EXPECT_TRUE(LastErrorIsErrno(ENOTTY));
        EXPECT_EQ(LastErrorUtf8(), "シリアルポートではありません (ENOTTY)");
    }
    // Break, the XON/XOFF hold and the reset need no modem lines, so they succeed on a bare
    // pseudo-terminal.
    for (const DWORD function : {SETBREAK, CLRBREAK, SETXOFF, SETXON, RESETDEV}) {
        EXPECT_TRUE(port->EscapeCommFunction(function))
            << function << ": " << LastErrorText().value_or("");
    }
    // Windows numbers its escape functions 1 to 9; 0 and 10 are the values just outside.
    for (const DWORD function : {0u, 10u}) {
        EXPECT_FALSE(port->EscapeCommFunction(function));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(TtyPortSettings, TimeoutsOtherThanTheEnginesAreRefused) {
    COMMTIMEOUTS engine;
    // In Windows terms, a read interval of MAXDWORD with zero read totals makes a read return at
    // once with whatever is queued.
    engine.ReadIntervalTimeout = MAXDWORD;
    EXPECT_TRUE(port->SetCommTimeouts(engine));
    COMMTIMEOUTS blocking;
    EXPECT_FALSE(port->SetCommTimeouts(blocking));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    COMMTIMEOUTS limitedWrites = engine;
    // Differs from the accepted set in this one field, so the refusal must come from the time
    // limit on writes.
    limitedWrites.WriteTotalTimeoutConstant = 100;
    EXPECT_FALSE(port->SetCommTimeouts(limitedWrites));
}

// A pseudo-terminal with modem-control lines of the test's own.
class TtyPortLines : public TtyPortSettings {
  protected:
    // Replaces the base SetUp without calling it, so the port is opened once, with the fake lines
    // in place. The test keeps a share of the line state, to move the far end's lines and read
    // ours while the port uses them.
    void SetUp() override {
        lines = std::make_shared<FakeLineState>();
        Open(WithFakeLines(lines));
    }
    // Sets both output flow flags on every call, so leaving out the last two arguments switches
    // CTS and DSR flow off again.
    void SetLines(DWORD rts, DWORD dtr, bool ctsFlow = false, bool dsrFlow = false) {
        DCB dcb = State();
        dcb.fRtsControl = rts & 3u;
        dcb.fDtrControl = dtr & 3u;
        dcb.fOutxCtsFlow = ctsFlow;
        dcb.fOutxDsrFlow = dsrFlow;
        ASSERT_TRUE(port->SetCommState(dcb)) << LastErrorText().value_or("");
    }
    bool LineOn(unsigned line) const { return (lines->Lines() & line) != 0; }

    std::shared_ptr<FakeLineState> lines;
};

TEST_F(TtyPortLines, LineModesDriveRtsAndDtr) {
    struct Case {
        DWORD rts, dtr;
        bool rtsOn, dtrOn;
    };
    // Handshake is expected to raise the line because the input queue is empty. RTS toggle is
    // absent: it needs the driver's RS-485 mode and has its own test.
    const Case cases[] = {
        {RTS_CONTROL_DISABLE, DTR_CONTROL_DISABLE, false, false},
        {RTS_CONTROL_ENABLE, DTR_CONTROL_DISABLE, true, false},
        {RTS_CONTROL_DISABLE, DTR_CONTROL_ENABLE, false, true},
        {RTS_CONTROL_HANDSHAKE, DTR_CONTROL_HANDSHAKE, true, true},
    };
    for (const Case& c : cases) {
        SetLines(c.rts, c.dtr);
        EXPECT_EQ(LineOn(kLineRts), c.rtsOn) << c.rts;
        EXPECT_EQ(LineOn(kLineDtr), c.dtrOn) << c.dtr;
        const DCB kept = State();
        EXPECT_EQ(kept.fRtsControl, c.rts);
        EXPECT_EQ(kept.fDtrControl, c.dtr);
    }
}

TEST_F(TtyPortLines, RtsToggleNeedsTheDriversRs485Mode) {
    DCB dcb = State();
    dcb.fRtsControl = RTS_CONTROL_TOGGLE;
    const termios before = TtySettings(pty.Slave());
    EXPECT_FALSE(port->SetCommState(dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(SameSettings(TtySettings(pty.Slave()), before));

    // Only the driver's ability changes; the same DCB is then accepted, so the first refusal was
    // due to the driver and not to the block.
    lines->rs485 = true;
    ASSERT_TRUE(port->SetCommState(dcb));
    EXPECT_TRUE(lines->Toggling());
    EXPECT_EQ(State().fRtsControl, RTS_CONTROL_TOGGLE);
    // Leaving toggle mode must also switch the driver's own toggling off, or it would go on moving
    // RTS.
    SetLines(RTS_CONTROL_ENABLE, DTR_CONTROL_ENABLE);
    EXPECT_FALSE(lines->Toggling());
}

TEST_F(TtyPortLines, EscapeFunctionsMoveFreeLinesOnly) {
    SetLines(RTS_CONTROL_ENABLE, DTR_CONTROL_ENABLE);
    // Both lines start on, so each clear comes before its set and every step makes a visible
    // change.
    const std::pair<DWORD, std::pair<unsigned, bool>> moves[] = {
        {CLRDTR, {kLineDtr, false}},
        {SETDTR, {kLineDtr, true}},
        {CLRRTS, {kLineRts, false}},
        {SETRTS, {kLineRts, true}},
    };
    for (const auto& [function, effect] : moves) {
        ASSERT_TRUE(port->EscapeCommFunction(function)) << function;
        EXPECT_EQ(LineOn(effect.first), effect.second) << function;
    }

    // Under handshake the backend moves the lines itself, so the escapes are refused. The checks
    // after the loop show that the refused clears left both lines on.
    SetLines(RTS_CONTROL_HANDSHAKE, DTR_CONTROL_HANDSHAKE);
    for (const DWORD function : {SETDTR, CLRDTR, SETRTS, CLRRTS}) {
        EXPECT_FALSE(port->EscapeCommFunction(function)) << function;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_TRUE(LineOn(kLineRts));
    EXPECT_TRUE(LineOn(kLineDtr));
}

TEST_F(TtyPortLines, OutputWaitsWithoutTimeLimitWhileCtsOrDsrHoldsIt) {
    struct Case {
        bool ctsFlow, dsrFlow;
        unsigned line;
    };
    const Case cases[] = {{true, false, kLineCts}, {false, true, kLineDsr}};
    COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = MAXDWORD;
    ASSERT_TRUE(port->SetCommTimeouts(timeouts));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctsFlow ? "CTS" : "DSR");
        SetLines(RTS_CONTROL_ENABLE, DTR_CONTROL_ENABLE, c.ctsFlow, c.dsrFlow);
        // The line drops before the write; otherwise bytes could leave before the hold takes
        // effect.
        lines->SetFarEndLine(c.line, false);
        const auto bytes = Pattern(1000, 4);
        OVERLAPPED ov = NewRecord();
        DWORD transferred = 0;
        ASSERT_FALSE(port->WriteFile(bytes.data(), 1000, transferred, ov));
        ASSERT_EQ(GetLastError(), ERROR_IO_PENDING);
        const Status held = ReadStatus(*port);
        EXPECT_EQ(held.stat.fCtsHold, c.ctsFlow ? 1u : 0u);
        EXPECT_EQ(held.stat.fDsrHold, c.dsrFlow ? 1u : 0u);
        EXPECT_EQ(held.stat.cbOutQue, 1000u);
        // Without a full round of the I/O thread, an untouched queue might only mean that the
        // thread had not run yet.
        LetIoThreadGoRound(*port, pty);
        EXPECT_EQ(ReadStatus(*port).stat.cbOutQue, 1000u) << "nothing goes out while held";
        EXPECT_FALSE(ov.hEvent->IsSet());
        // Empties the input queue of the bytes the round left there, so they do not carry over
        // into the next steps.
        ReadQueued(*port);  // the markers

        lines->SetFarEndLine(c.line, true);
        ASSERT_NO_FATAL_FAILURE(ExpectReleasedWriteArrives(*port, ov, pty, bytes));
        const Status free = ReadStatus(*port);
        EXPECT_EQ(free.stat.fCtsHold, 0u);
        EXPECT_EQ(free.stat.fDsrHold, 0u);
    }
}

// A port set up as the engine sets it, whose input queue a few kilobytes
// fill; null when the open or the set-up fails.
std::unique_ptr<posix::TtyPort> OpenWithSmallInputQueue(const PseudoTerminal& pty,
                                                        posix::TtyPortOptions options) {
    // Overrides any limit in the caller's options, so the limits in the tests below can be worked
    // out from 4096.
    options.inputQueueLimit = 4096;
    auto port = posix::OpenTtyPort(pty.SlavePath(), std::move(options));
    if (port && !ConfigureLikeEngine(*port)) return nullptr;
    return port;
}

// Input handshake carried out by the backend: the line drops while less
// than XoffLim bytes of the input queue are free and comes back once the
// queue holds no more than XonLim.
TEST(TtyPortHandshake, BackendDropsHandshakeLineWhileInputQueueIsNearlyFull) {
    struct Case {
        DWORD rts, dtr;
        unsigned line;
    };
    // The line not under test stays on plain enable, so only the handshake line should react to
    // the queue.
    const Case cases[] = {{RTS_CONTROL_HANDSHAKE, DTR_CONTROL_ENABLE, kLineRts},
                          {RTS_CONTROL_ENABLE, DTR_CONTROL_HANDSHAKE, kLineDtr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line == kLineRts ? "RTS" : "DTR");
        PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
        const auto lines = std::make_shared<FakeLineState>();
        auto port = OpenWithSmallInputQueue(pty, WithFakeLines(lines));
        ASSERT_TRUE(port);
        DCB dcb;
        ASSERT_TRUE(port->GetCommState(dcb));
        dcb.fRtsControl = c.rts & 3u;
        dcb.fDtrControl = c.dtr & 3u;
        // XoffLim counts free bytes and XonLim queued ones. With a queue of 4096 the line drops
        // above 4096 - 1024 = 3072 queued bytes and returns at 512 or fewer.
        dcb.XoffLim = 1024;
        dcb.XonLim = 512;
        ASSERT_TRUE(port->SetCommState(dcb));
        EXPECT_TRUE((lines->Lines() & c.line) != 0);

        pty.Send(Pattern(3000, 1));
        ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue == 3000; }));
        EXPECT_TRUE((lines->Lines() & c.line) != 0) << "1096 bytes are still free";
        // 3100 bytes queued leave 996 free, below 1024. The drop follows the arrival of the bytes,
        // not a call by the test, so it has to be waited for.
        pty.Send(Pattern(100, 2));
        ASSERT_TRUE(WaitUntil([&] { return (lines->Lines() & c.line) == 0; }));

        std::vector<std::uint8_t> part(2500);
        OVERLAPPED ov = NewRecord();
        DWORD transferred = 0;
        // 3100 - 2500 leaves 600, still above 512, so the line must stay down: the gap between the
        // two limits keeps it from flickering.
        ASSERT_TRUE(port->ReadFile(part.data(), 2500, transferred, ov));
        EXPECT_FALSE((lines->Lines() & c.line) != 0) << "600 bytes still queued";
        ASSERT_TRUE(port->ReadFile(part.data(), 100, transferred, ov));
        // Checked without waiting: the read that brings the queue down to 500 must have raised the
        // line by the time it returns.
        EXPECT_TRUE((lines->Lines() & c.line) != 0) << "500 bytes queued";
    }
}

// CTS output flow control with RTS handshake is the kernel's CRTSCTS: the
// backend then stops draining the tty while its queue is nearly full, so
// the kernel's buffer fills and the kernel drops RTS; nothing is lost.
TEST(TtyPortHandshake, KernelHandshakeHoldsTheFarEndInsteadOfLosingBytes) {
    PseudoTerminal pty{SlaveMode::AsTheKernelMakesIt};
    auto port = OpenWithSmallInputQueue(pty, {});
    ASSERT_TRUE(port);
    DCB dcb;
    ASSERT_TRUE(port->GetCommState(dcb));
    // Both settings are needed: CTS flow and RTS handshake together are what the backend hands to
    // the kernel as CRTSCTS.
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(port->SetCommState(dcb));

    const auto burst = Pattern(20000, 8);
    // The burst is nearly five times the queue limit, so Send may block until the port is read; it
    // needs its own thread while this one receives.
    std::thread farEnd([&] { pty.Send(burst); });
    // Waits until the queue has passed its limit, so that reading starts only after the backend
    // has had cause to stop draining. The limit is therefore no hard cap in this mode.
    ASSERT_TRUE(WaitUntil([&] { return ReadStatus(*port).stat.cbInQue > 4096; }));
    const auto received = ReceiveFromPort(*port, burst.size());
    farEnd.join();
    // Compared as a bool, so a failure prints the byte count and not 20000 values.
    EXPECT_TRUE(received == burst) << received.size() << " bytes";
    EXPECT_EQ(ReadStatus(*port).errors, 0u);
}

}  // namespace
}  // namespace tarvik::comm::testing
