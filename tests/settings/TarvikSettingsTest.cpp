// The settings model and its file: how each key reads (defaults, bounds,
// the private-profile rules), which keys are written, and that what is
// written reads back.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/profile/IniFile.h"
#include "settings/TarvikSettings.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The file a first close writes: every key of [Device] and [Memory], in order.
constexpr const char* kDefaultFile =
    "[Device]\r\nPort=1\r\nBaudRate=-1\r\nParity=-1\r\nByteSize=8\r\nStopBits=-1\r\n"
    "CTSFlow=0\r\nDSRFlow=0\r\nRTSControl=-1\r\nDTRControl=-1\r\n"
    "[Memory]\r\nMemory1=\r\nMemory2=\r\nMemory3=\r\nMemory4=\r\n";

// Googletest builds a new fixture for each test, so every test starts in an empty folder with no
// settings file.
class TarvikSettingsTest : public testing::Test {
  protected:
    fs::path File() const { return temp_.path() / "Tarvik.ini"; }
    // Replaces the whole file before reading it, so one row of a table leaves nothing behind for
    // the next.
    TarvikSettings Read(const std::string& content) const {
        testutil::WriteBytes(File(), content);
        return ReadSettings(File());
    }

    testutil::TempFolder temp_;
};

struct ReadCase {
    const char* content;
    std::function<void(TarvikSettings&)> expected;  // applied to the defaults
};

TEST_F(TarvikSettingsTest, EachKeyReadsWithItsDefaultAndBounds) {
    // Out-of-range numbers go two ways. Port and ByteSize are pulled to the nearest bound: port 12
    // reads as 9, size 3 as 4. The list positions fall back to their default instead, so
    // BaudRate=15 or StopBits=3 reads as if the key were absent. Text that is no number gives the
    // default too, CTSFlow=2 counts as on, and 0x3 is read as hexadecimal.
    const ReadCase cases[] = {
        {"", [](TarvikSettings&) {}},
        {"not a settings file\x01\xFF\r\n=\r\n[", [](TarvikSettings&) {}},
        {"[Device]\r\nPort=5\r\n", [](TarvikSettings& s) { s.device.port = 5; }},
        {"[Device]\r\nPort=12\r\n", [](TarvikSettings& s) { s.device.port = 9; }},
        {"[Device]\r\nPort=0\r\n", [](TarvikSettings& s) { s.device.port = 1; }},
        {"[Device]\r\nPort=COM3\r\n", [](TarvikSettings&) {}},
        // Sections and keys are found whatever their case.
        {"[device]\r\nPORT=3\r\n", [](TarvikSettings& s) { s.device.port = 3; }},
        {"[Device]\r\nBaudRate=14\r\n", [](TarvikSettings& s) { s.device.baudRate = 14; }},
        {"[Device]\r\nBaudRate=15\r\n", [](TarvikSettings&) {}},
        {"[Device]\r\nParity=-2\r\n", [](TarvikSettings&) {}},
        {"[Device]\r\nParity=4\r\n", [](TarvikSettings& s) { s.device.parity = 4; }},
        {"[Device]\r\nByteSize=3\r\n", [](TarvikSettings& s) { s.device.byteSize = 4; }},
        {"[Device]\r\nByteSize=9\r\n", [](TarvikSettings& s) { s.device.byteSize = 8; }},
        {"[Device]\r\nByteSize=7\r\n", [](TarvikSettings& s) { s.device.byteSize = 7; }},
        {"[Device]\r\nStopBits=2\r\n", [](TarvikSettings& s) { s.device.stopBits = 2; }},
        {"[Device]\r\nStopBits=3\r\n", [](TarvikSettings&) {}},
        {"[Device]\r\nCTSFlow=2\r\nDSRFlow=yes\r\n",
         [](TarvikSettings& s) { s.device.ctsFlow = true; }},
        {"[Device]\r\nRTSControl=0x3\r\n", [](TarvikSettings& s) { s.device.rtsControl = 3; }},
        {"[Device]\r\nDTRControl=3\r\n", [](TarvikSettings&) {}},
        {"[Device]\r\nDTRControl=2\r\n", [](TarvikSettings& s) { s.device.dtrControl = 2; }},
        // Blanks around a value go, and then one pair of quotes around it.
        {"[Memory]\r\nMemory1=  \"AT\\r\\n\"  \r\nMemory4=\x95\x5c\x8e\xa6\r\n",
         [](TarvikSettings& s) {
             s.memories[0] = "AT\\r\\n";
             // The byte 5C is the second half of a CP932 character here, so it must be kept and
             // not taken for a backslash.
             s.memories[3] = "\x95\x5c\x8e\xa6";
         }},
        {"[Timeline]\r\nIdleGap=250\r\n",
         [](TarvikSettings& s) {
             // `held` records that the file has the key with a value, apart from what the value
             // is; WriteSettings uses it to decide whether the key is written back.
             s.idleGap = 250ms;
             s.held.idleGap = true;
         }},
        {"[Timeline]\r\nIdleGap=20000\r\n",
         [](TarvikSettings& s) {
             // The gap is limited to 0 to 10000 ms, and a value pulled to a bound still counts as
             // held.
             s.idleGap = 10000ms;
             s.held.idleGap = true;
         }},
        {"[Timeline]\r\nIdleGap=-5\r\n",
         [](TarvikSettings& s) {
             s.idleGap = 0ms;
             s.held.idleGap = true;
         }},
        {"[Timeline]\r\nIdleGap=soon\r\n", [](TarvikSettings& s) { s.held.idleGap = true; }},
        {"[Timeline]\r\nIdleGap=\r\n", [](TarvikSettings&) {}},
        {"[Text]\r\nEncoding=utf-8\r\n",
         [](TarvikSettings& s) {
             // Names match whatever their case. An unknown name such as Latin-1 leaves the default
             // and yet is held, while an empty value is not.
             s.encoding = TextEncoding::Utf8;
             s.held.encoding = true;
         }},
        {"[Text]\r\nEncoding=EUC-JP\r\n",
         [](TarvikSettings& s) {
             s.encoding = TextEncoding::EucJp;
             s.held.encoding = true;
         }},
        {"[Text]\r\nEncoding=Latin-1\r\n", [](TarvikSettings& s) { s.held.encoding = true; }},
        {"[Text]\r\nEncoding=\r\n", [](TarvikSettings&) {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.content);
        // Each row sets just what differs from the defaults, and comparing the whole structure
        // catches a key that disturbs another field.
        TarvikSettings expected;
        c.expected(expected);
        EXPECT_EQ(Read(c.content), expected);
    }
}

// Reading must not throw when there is nothing to read, and it leaves both held flags unset, so a
// later write adds no optional key by itself.
TEST_F(TarvikSettingsTest, AMissingFileOrFolderReadsAsTheDefaults) {
    EXPECT_EQ(ReadSettings(File()), TarvikSettings{});
    EXPECT_EQ(ReadSettings(temp_.path() / "none" / "Tarvik.ini"), TarvikSettings{});
    // A folder where the file should be is no file either.
    fs::create_directory(File());
    EXPECT_EQ(ReadSettings(File()), TarvikSettings{});
}

struct WriteCase {
    const char* name;
    const char* before;                           // the file's content before the write
    std::function<void(TarvikSettings&)> change;  // applied to what was read
    std::string after;
};

TEST_F(TarvikSettingsTest, OptionalKeysAreWrittenWhenHeldOrChanged) {
    const std::string defaults = kDefaultFile;
    // Sections already in the file keep their place and new ones are appended, which is why a row
    // that starts with [Timeline] has the defaults after it. A held key is written even when its
    // value is the default; an empty one is left as it stands.
    const WriteCase cases[] = {
        {"nothing changed", "", [](TarvikSettings&) {}, defaults},
        {"idle gap changed", "", [](TarvikSettings& s) { s.idleGap = 250ms; },
         defaults + "[Timeline]\r\nIdleGap=250\r\n"},
        {"encoding changed", "", [](TarvikSettings& s) { s.encoding = TextEncoding::Utf8; },
         defaults + "[Text]\r\nEncoding=UTF-8\r\n"},
        {"idle gap held at its default", "[Timeline]\r\nIdleGap=250\r\n",
         [](TarvikSettings& s) { s.idleGap = 10ms; }, "[Timeline]\r\nIdleGap=10\r\n" + defaults},
        {"encoding held at its default", "[Text]\r\nEncoding=euc-jp\r\n",
         [](TarvikSettings& s) { s.encoding = TextEncoding::Cp932; },
         "[Text]\r\nEncoding=CP932\r\n" + defaults},
        {"unknown encoding held", "[Text]\r\nEncoding=Latin-1\r\n", [](TarvikSettings&) {},
         "[Text]\r\nEncoding=CP932\r\n" + defaults},
        {"empty keys are not held", "[Timeline]\r\nIdleGap=\r\n[Text]\r\nEncoding=\r\n",
         [](TarvikSettings&) {}, "[Timeline]\r\nIdleGap=\r\n[Text]\r\nEncoding=\r\n" + defaults},
        {"typed numbers beyond their bounds", "",
         [](TarvikSettings& s) {
             // Writing does not apply the bounds: 15 and 2 go to the file as given, though reading
             // them back would give 9 and 4.
             s.device.port = 15;
             s.device.byteSize = 2;
         },
         "[Device]\r\nPort=15\r\nBaudRate=-1\r\nParity=-1\r\nByteSize=2\r\nStopBits=-1\r\n"
         "CTSFlow=0\r\nDSRFlow=0\r\nRTSControl=-1\r\nDTRControl=-1\r\n"
         "[Memory]\r\nMemory1=\r\nMemory2=\r\nMemory3=\r\nMemory4=\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings must come from this same file, as the read fills `held`, which the write
        // depends on.
        TarvikSettings settings = Read(c.before);
        c.change(settings);
        WriteSettings(File(), settings);
        EXPECT_EQ(testutil::ReadBytes(File()), c.after);
    }
}

TEST_F(TarvikSettingsTest, WhatIsWrittenReadsBack) {
    TarvikSettings written;
    // In order: port, speed, parity, byte size, stop bits, CTS, DSR, RTS, DTR. All lie within
    // their bounds, so the read changes none of them.
    written.device = {3, 12, 1, 7, 1, true, false, 2, 0};
    written.memories = {"AT\\r", "", "\x95\x5c\\r\\n", "\x8e\xa6"};
    written.encoding = TextEncoding::EucJp;
    written.idleGap = 1500ms;
    WriteSettings(File(), written);
    TarvikSettings expected = written;
    // Both values differ from the defaults, so both keys were written and the read finds them;
    // `written` itself had neither flag set.
    expected.held = {true, true};
    EXPECT_EQ(ReadSettings(File()), expected);
}

TEST_F(TarvikSettingsTest, AWriteThatFailsThrowsWithThePath) {
    // A plain file in the place of a folder makes the write fail for root too, which missing
    // permissions would not.
    const fs::path blocker = temp_.path() / "blocker";
    testutil::WriteBytes(blocker, "x");
    try {
        WriteSettings(blocker / "Tarvik.ini", TarvikSettings{});
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), (blocker / "Tarvik.ini").string() + " に書き込めません");
    }
}

struct LineCase {
    DeviceSettings device;
    bool allSelected;
    LineSettings expected;
};

TEST(DeviceSettingsTest, ListPositionsBecomeDriverCodesAndNoSelectionTakesTheFallback) {
    const LineSettings fallback{9600, 0, 8, 0, 0, 0, 1, 1};
    // Positions outside a list, such as speed 15 or parity 5, take the fallback just as -1 does.
    // The byte size is no list: it is limited to 4 to 8, so 9 gives 8 and 3 gives 4. The two flow
    // flags come from the device settings, not from the fallback.
    const LineCase cases[] = {
        // Speed 12 is 115200; parity 1 is even (2); stop bits 2 are two (2);
        // RTS 3 is off (0); DTR 0 is handshake (2).
        {{3, 12, 1, 7, 2, true, false, 3, 0}, true, {115200, 2, 7, 2, 1, 0, 0, 2}},
        {{3, -1, 0, 9, -1, false, true, -1, 2}, false, {9600, 0, 8, 0, 0, 1, 1, 0}},
        {{3, 15, 5, 3, 3, false, false, 4, 3}, false, {9600, 0, 4, 0, 0, 0, 1, 1}},
    };
    for (const LineCase& c : cases) {
        const LineSettings line = LineSettingsOf(c.device, fallback);
        EXPECT_EQ(AllListsSelected(c.device), c.allSelected);
        EXPECT_EQ(line.BaudRate, c.expected.BaudRate);
        EXPECT_EQ(line.Parity, c.expected.Parity);
        EXPECT_EQ(line.ByteSize, c.expected.ByteSize);
        EXPECT_EQ(line.StopBits, c.expected.StopBits);
        EXPECT_EQ(line.OutxCtsFlow, c.expected.OutxCtsFlow);
        EXPECT_EQ(line.OutxDsrFlow, c.expected.OutxDsrFlow);
        EXPECT_EQ(line.RtsControl, c.expected.RtsControl);
        EXPECT_EQ(line.DtrControl, c.expected.DtrControl);
    }
}

}  // namespace
}  // namespace tarvik
