// The defaults a sequence starts from come from the window's settings file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/comm/CommConstants.h"
#include "run/SequenceDefaults.h"
#include "support/TempFolder.h"

namespace tarvik::run {
namespace {

namespace fs = std::filesystem;

// Writes a settings file into a folder of the test's own and reads it back through
// ReadSequenceDefaults.
class SequenceDefaultsTest : public testing::Test {
  protected:
    // Replaces the file on each call and returns its path. The temporary stream is closed before
    // the return, and binary mode keeps the line ends and CP932 bytes unchanged.
    fs::path Write(const std::string& content) {
        const fs::path path = dir_ / "Tarvik.ini";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    testutil::TempFolder temp_;
    // Depends on temp_, which has to be declared first.
    const fs::path dir_ = temp_.path();
};

TEST_F(SequenceDefaultsTest, ListPositionsOfTheWindowBecomeDriverCodes) {
    // Positions as the window stores them: speed 12 is 115200, parity 1 is
    // even (driver code 2), RTS 3 is off, DTR 0 is handshake.
    const SequenceDefaults defaults = ReadSequenceDefaults(
        Write("[Device]\r\nPort=4\r\nBaudRate=12\r\nParity=1\r\nByteSize=7\r\nStopBits=2\r\n"
              "CTSFlow=1\r\nDSRFlow=0\r\nRTSControl=3\r\nDTRControl=0\r\n"
              "[Memory]\r\nMemory1=AT\\r\r\nMemory4=\x95\x5C\r\n"));
    EXPECT_EQ(defaults.port, 4);
    EXPECT_EQ(defaults.settings.BaudRate, 115200u);
    EXPECT_EQ(defaults.settings.Parity, comm::EVENPARITY);
    EXPECT_EQ(defaults.settings.ByteSize, 7);
    EXPECT_EQ(defaults.settings.StopBits, comm::TWOSTOPBITS);
    EXPECT_EQ(defaults.settings.OutxCtsFlow, 1);
    EXPECT_EQ(defaults.settings.OutxDsrFlow, 0);
    EXPECT_EQ(defaults.settings.RtsControl, comm::RTS_CONTROL_DISABLE);
    EXPECT_EQ(defaults.settings.DtrControl, comm::DTR_CONTROL_HANDSHAKE);
    // Escapes are kept as typed: the result holds a backslash and an r, not a carriage return.
    EXPECT_EQ(defaults.memories[0], "AT\\r");
    // Memory2 is not in the file, and a missing text reads as empty. The array counts from 0, so
    // Memory4 is at index 3.
    EXPECT_EQ(defaults.memories[1], "");
    EXPECT_EQ(defaults.memories[3], "\x95\x5C");
}

TEST_F(SequenceDefaultsTest, MissingFileAndPositionsOutsideTheListsKeepTheBuiltInValues) {
    const SequenceDefaults builtIn = BuiltInDefaults();
    // The first path names no file, and reading it must not throw. The second has a position past
    // the end of a list (15), one before its start (-1) and a byte size of 9.
    for (const fs::path& path :
         {dir_ / "none.ini", Write("[Device]\r\nBaudRate=15\r\nParity=-1\r\nByteSize=9\r\n")}) {
        const SequenceDefaults defaults = ReadSequenceDefaults(path);
        // The path printed on failure tells which of the two inputs went wrong.
        EXPECT_EQ(defaults.settings.BaudRate, builtIn.settings.BaudRate) << path;
        EXPECT_EQ(defaults.settings.Parity, builtIn.settings.Parity) << path;
        EXPECT_EQ(defaults.settings.ByteSize, builtIn.settings.ByteSize) << path;
    }
}

}  // namespace
}  // namespace tarvik::run
