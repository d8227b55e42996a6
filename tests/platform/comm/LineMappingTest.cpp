// The mapping between the device control block and a tty's settings, without
// a tty: each RTS/DTR mode round trip, and the reason the read-back gives for
// each setting a driver may drop.

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <variant>

#include "platform/comm/CommConstants.h"
#include "platform/comm/posix/LineMapping.h"

namespace tarvik::comm::posix {
namespace {

using Flags = std::uint32_t;

// Builds a 9600 bit/s block in which the cases vary only the RTS, DTR and CTS flow fields. The
// masks keep the two control codes within two bits, 0 to 3.
DCB Block(DWORD rts, DWORD dtr, bool ctsFlow) {
    DCB dcb;
    dcb.BaudRate = 9600;
    dcb.fTXContinueOnXoff = 1;
    dcb.fRtsControl = rts & 3u;
    dcb.fDtrControl = dtr & 3u;
    dcb.fOutxCtsFlow = ctsFlow;
    return dcb;
}

// Plans from attributes already made binary, as a base for the block's settings. If the block is
// refused, the EXPECT records it and std::get then throws, so no caller goes on without a plan.
LinePlan Plan(const DCB& dcb) {
    TtyAttributes tty;
    MakeBinary(tty);
    auto planned = PlanLine(dcb, tty);
    EXPECT_TRUE(std::holds_alternative<LinePlan>(planned));
    return std::get<LinePlan>(planned);
}

TEST(LineMapping, EachRtsAndDtrModeIsPlannedAndDescribedBackAsItsCode) {
    // CRTSCTS is one flag for both directions, so it is expected only when RTS handshake and CTS
    // flow are asked for together. Handshake without CTS flow, or CTS flow with RTS simply on,
    // must leave it clear and be told apart by the mode.
    const struct {
        DWORD rts;
        bool ctsFlow;
        LineControl mode;
        bool crtscts;
    } rtsCases[] = {
        {RTS_CONTROL_DISABLE, false, LineControl::Off, false},
        {RTS_CONTROL_ENABLE, false, LineControl::On, false},
        {RTS_CONTROL_HANDSHAKE, false, LineControl::Handshake, false},
        {RTS_CONTROL_HANDSHAKE, true, LineControl::KernelHandshake, true},
        {RTS_CONTROL_TOGGLE, false, LineControl::Toggle, false},
        {RTS_CONTROL_ENABLE, true, LineControl::On, false},
    };
    for (const auto& c : rtsCases) {
        const LinePlan plan = Plan(Block(c.rts, DTR_CONTROL_ENABLE, c.ctsFlow));
        EXPECT_EQ(plan.modes.rts, c.mode) << c.rts << " " << c.ctsFlow;
        EXPECT_EQ((plan.attributes.controlFlags & CRTSCTS) != 0, c.crtscts) << c.rts;
        // CRTSCTS is clear both for handshake without CTS flow and for RTS on with CTS flow, so
        // that flag alone cannot give the block back. This is why the modes are passed along with
        // the attributes.
        const DCB back = DescribeLine(plan.attributes, plan.modes);
        EXPECT_EQ(back.fRtsControl, c.rts) << c.rts << " " << c.ctsFlow;
        EXPECT_EQ(back.fOutxCtsFlow, c.ctsFlow ? 1u : 0u) << c.rts;
    }
    const struct {
        DWORD dtr;
        LineControl mode;
    } dtrCases[] = {
        {DTR_CONTROL_DISABLE, LineControl::Off},
        {DTR_CONTROL_ENABLE, LineControl::On},
        {DTR_CONTROL_HANDSHAKE, LineControl::Handshake},
    };
    for (const auto& c : dtrCases) {
        const LinePlan plan = Plan(Block(RTS_CONTROL_ENABLE, c.dtr, false));
        EXPECT_EQ(plan.modes.dtr, c.mode) << c.dtr;
        EXPECT_EQ(DescribeLine(plan.attributes, plan.modes).fDtrControl, c.dtr) << c.dtr;
    }
    // DTR has codes 0 to 2; 3 fits the field but names no DTR mode, although for RTS the same
    // value means toggle.
    EXPECT_TRUE(std::holds_alternative<RefusedSetting>(PlanLine(Block(0, 3, false), {})));
}

TEST(LineMapping, TheReadBackNamesTheFirstSettingTheDriverDidNotKeep) {
    // Seven data bits, even parity, two stop bits and RTS/CTS flow control are asked for so that
    // each change in the cases below is a real difference from what was wanted.
    DCB asked = Block(RTS_CONTROL_HANDSHAKE, DTR_CONTROL_ENABLE, true);
    asked.ByteSize = 7;
    asked.Parity = EVENPARITY;
    asked.StopBits = TWOSTOPBITS;
    asked.fParity = 1;
    const TtyAttributes wanted = Plan(asked).attributes;
    EXPECT_EQ(FindDroppedSetting(wanted, wanted), std::nullopt);

    const struct {
        // A plain function pointer, so the lambdas can capture nothing; each one edits the
        // attributes it is given the way a driver's read-back might differ.
        void (*drop)(TtyAttributes&);
        const char* reason;
    } cases[] = {
        {[](TtyAttributes& t) { t.controlFlags = (t.controlFlags & ~Flags{CSIZE}) | CS8; },
         "このデバイスはデータビット 7 を使えません"},
        {[](TtyAttributes& t) { t.controlFlags |= PARODD; },
         "このデバイスはパリティ「偶数」を使えません"},
        {[](TtyAttributes& t) { t.controlFlags &= ~Flags{CSTOPB}; },
         "このデバイスはストップビット 2 を使えません"},
        {[](TtyAttributes& t) { t.controlFlags &= ~Flags{CRTSCTS}; },
         "このデバイスは CTS/RTS フロー制御を使えません"},
        {[](TtyAttributes& t) { t.inputFlags &= ~Flags{INPCK}; },
         "このデバイスは受信パリティチェックの設定を保てません"},
        {[](TtyAttributes& t) { t.controlChars[VSTOP] = 0x14; },
         "このデバイスは XON/XOFF 文字を保てません"},
        {[](TtyAttributes& t) { t.outputSpeed = 9000; },
         "このデバイスは速度 9600 bit/s を使えません（9000 bit/s になります）"},
    };
    for (const auto& c : cases) {
        // Each case starts from a new copy, so a loss from one case cannot carry over and supply
        // the reason for the next.
        TtyAttributes kept = wanted;
        c.drop(kept);
        EXPECT_EQ(FindDroppedSetting(wanted, kept), c.reason);
    }
    // A speed rounded within what a UART frame tolerates is kept.
    TtyAttributes rounded = wanted;
    // 9615 is about 0.16 percent above 9600 and passes, while the 9000 of the last case is 6.25
    // percent below and is reported. Demanding equal speeds would turn down devices that can only
    // come close.
    rounded.outputSpeed = 9615;
    EXPECT_EQ(FindDroppedSetting(wanted, rounded), std::nullopt);
}

}  // namespace
}  // namespace tarvik::comm::posix
