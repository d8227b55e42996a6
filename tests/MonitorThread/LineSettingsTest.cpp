/*
 * Checks the tables that turn a list position into a driver code and its name, the building of a
 * port name, and the writing of line settings into a port. The settings tests load a simulated
 * line with a known driver state, apply the settings through an opened port and read the state
 * back from the line.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "MonitorThread/ApplyLineSettings.h"
#include "MonitorThread/LineSettings.h"
#include "TestTexts.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/LineSettingNames.h"
#include "platform/comm/sim/SimulatedLine.h"

namespace tarvik {
namespace {

using comm::sim::Call;

// A list holds `codes` in this order, each under its name.
template <std::size_t N, std::size_t M>
void ExpectList(const LineSettingTable<N>& table, const std::array<comm::CodeName, M>& names,
                const std::vector<std::uint32_t>& codes) {
    // The loop indexes codes up to N, so a list of another length has to stop here; the ASSERT
    // leaves this helper, not the test that called it.
    ASSERT_EQ(codes.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(table.codes[i], codes[i]) << "index " << i;
        EXPECT_EQ(table.items[i], comm::NameOf(names, codes[i])) << "index " << i;
    }
}

TEST(LineSettingTables, EachSpeedItemIsItsOwnRate) {
    for (std::size_t i = 0; i < kBaudRateTable.items.size(); ++i) {
        EXPECT_EQ(kBaudRateTable.items[i], std::to_string(kBaudRateTable.codes[i])) << i;
    }
}

TEST(LineSettingTables, EvenAndOddMapCrosswise) {
    // Win32 numbers odd parity 1 and even parity 2, while the list has even at index 1 and odd at
    // index 2, so an index cannot stand in for a code.
    ExpectList(
        kParityTable, comm::kParityNames,
        {comm::NOPARITY, comm::EVENPARITY, comm::ODDPARITY, comm::MARKPARITY, comm::SPACEPARITY});
    // ExpectList would accept names swapped in both the table and the lookup; the literal texts
    // pin which is which.
    EXPECT_EQ(comm::NameOf(comm::kParityNames, comm::EVENPARITY), "偶数");
    EXPECT_EQ(comm::NameOf(comm::kParityNames, comm::ODDPARITY), "奇数");
}

TEST(LineSettingTables, RtsAndDtrListsAreNotInTheDriversOrder) {
    // In Win32 codes this list reads 2, 3, 1, 0 and the DTR list below 2, 1, 0: both start with
    // handshake and end with disable.
    ExpectList(kRtsControlTable, comm::kRtsControlNames,
               {comm::RTS_CONTROL_HANDSHAKE, comm::RTS_CONTROL_TOGGLE, comm::RTS_CONTROL_ENABLE,
                comm::RTS_CONTROL_DISABLE});
    ExpectList(kDtrControlTable, comm::kDtrControlNames,
               {comm::DTR_CONTROL_HANDSHAKE, comm::DTR_CONTROL_ENABLE, comm::DTR_CONTROL_DISABLE});
    ExpectList(kStopBitsTable, comm::kStopBitsNames,
               {comm::ONESTOPBIT, comm::ONE5STOPBITS, comm::TWOSTOPBITS});
}

// Every code of every list has a name of its own.
TEST(LineSettingTables, NoCodeGoesUnnamed) {
    const auto expectNamed = [](const auto& table) {
        // An item "?" would pass ExpectList if the lookup gave "?" as well, so it is ruled out
        // here. The speed items are compared with their own numbers instead.
        for (const std::string_view item : table.items) EXPECT_NE(item, "?");
    };
    expectNamed(kParityTable);
    expectNamed(kStopBitsTable);
    expectNamed(kRtsControlTable);
    expectNamed(kDtrControlTable);
}

TEST(BuildPortName, IsComAndTheDecimalNumber) {
    EXPECT_EQ(BuildPortName(1), "COM1");
    EXPECT_EQ(BuildPortName(9), "COM9");
    EXPECT_EQ(BuildPortName(10), "COM10");
}

// A driver state in which every member the settings do not name differs
// from its default, so an overwritten member shows.
comm::DCB DriverState() {
    comm::DCB dcb;
    dcb.BaudRate = 1200;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutxDsrFlow = 1;
    // Both bits of the two-bit field are set, so a new value that was merely ORed in would leave 3
    // where 1 is wanted.
    dcb.fDtrControl = 3;
    dcb.fDsrSensitivity = 1;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.fErrorChar = 1;
    dcb.fNull = 1;
    dcb.fRtsControl = 3;
    dcb.fAbortOnError = 1;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ByteSize = 7;
    dcb.Parity = comm::MARKPARITY;
    dcb.StopBits = comm::TWOSTOPBITS;
    dcb.XonChar = 0x21;
    dcb.XoffChar = 0x23;
    dcb.ErrorChar = 0x3F;
    dcb.EofChar = 0x1A;
    dcb.EvtChar = 0x0D;
    return dcb;
}

class ApplyLineSettingsTest : public ::testing::TestWithParam<LineSettings> {};

TEST_P(ApplyLineSettingsTest, SetsTheNamedMembersAndInheritsTheRest) {
    const LineSettings& s = GetParam();
    comm::sim::SimulatedLine line;
    const comm::DCB before = DriverState();
    line.SetDeviceControlBlock(before);
    auto port = line.Open();
    ASSERT_TRUE(port);

    ApplyLineSettings(*port, s);

    const comm::DCB after = line.DeviceControlBlock();
    EXPECT_EQ(after.BaudRate, s.BaudRate);
    EXPECT_EQ(after.Parity, s.Parity);
    EXPECT_EQ(after.ByteSize, s.ByteSize);
    EXPECT_EQ(after.StopBits, s.StopBits);
    // The masks follow the widths of the bit fields: a truth value of 2 is stored as 0 and 3 as 1,
    // a line control of 5 as 1 and 6 as 2.
    EXPECT_EQ(after.fOutxCtsFlow, static_cast<comm::DWORD>(s.OutxCtsFlow) & 1u);
    EXPECT_EQ(after.fOutxDsrFlow, static_cast<comm::DWORD>(s.OutxDsrFlow) & 1u);
    EXPECT_EQ(after.fRtsControl, s.RtsControl & 3u);
    EXPECT_EQ(after.fDtrControl, s.DtrControl & 3u);

    EXPECT_EQ(after.DCBlength, before.DCBlength);
    EXPECT_EQ(after.fBinary, before.fBinary);
    EXPECT_EQ(after.fParity, before.fParity);
    EXPECT_EQ(after.fDsrSensitivity, before.fDsrSensitivity);
    EXPECT_EQ(after.fTXContinueOnXoff, before.fTXContinueOnXoff);
    EXPECT_EQ(after.fOutX, before.fOutX);
    EXPECT_EQ(after.fInX, before.fInX);
    EXPECT_EQ(after.fErrorChar, before.fErrorChar);
    EXPECT_EQ(after.fNull, before.fNull);
    EXPECT_EQ(after.fAbortOnError, before.fAbortOnError);
    EXPECT_EQ(after.XonLim, before.XonLim);
    EXPECT_EQ(after.XoffLim, before.XoffLim);
    EXPECT_EQ(after.XonChar, before.XonChar);
    EXPECT_EQ(after.XoffChar, before.XoffChar);
    EXPECT_EQ(after.ErrorChar, before.ErrorChar);
    EXPECT_EQ(after.EofChar, before.EofChar);
    EXPECT_EQ(after.EvtChar, before.EvtChar);

    const auto journal = line.Journal();
    // One entry for the opening and two for the settings. The state is read before it is written,
    // since the members the settings do not name come from that read.
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].call, Call::GetCommState);
    EXPECT_EQ(journal[2].call, Call::SetCommState);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ApplyLineSettingsTest,
    ::testing::Values(LineSettings{9600, 0, 8, 0, 0, 0, 1, 1},
                      LineSettings{110, 2, 4, 1, 1, 0, 2, 2},
                      LineSettings{256000, 1, 5, 1, 0, 1, 3, 0},
                      LineSettings{14400, 4, 6, 2, 1, 1, 0, 0},
                      // Only the low bits of the truth values and the line controls count.
                      LineSettings{56000, 3, 7, 2, 2, 3, 5, 6}));

TEST(ApplyLineSettings, FailuresCarryTheWindowsTexts) {
    struct Case {
        Call call;
        const char* text;
    };
    for (const Case& c : {Case{Call::GetCommState, "デバイス設定の取得に失敗しました"},
                          Case{Call::SetCommState, "デバイスの設定に失敗しました"}}) {
        // A new line for each case keeps the failure set for GetCommState out of the SetCommState
        // case, which has to get past the read.
        comm::sim::SimulatedLine line;
        auto port = line.Open();
        ASSERT_TRUE(port);
        line.FailCall(c.call, 87, "The parameter is incorrect.\r\n");
        try {
            ApplyLineSettings(*port, LineSettings{9600, 0, 8, 0, 0, 0, 1, 1});
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), test::Cp932(c.text) + test::Cp932("（") +
                                                 "The parameter is incorrect." + test::Cp932("）"));
        }
    }
}

}  // namespace
}  // namespace tarvik
