#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "TempFolder.h"
#include "platform/profile/IniFile.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    testutil::TempFolder folder_;
    fs::path path_ = folder_.path() / "Tarvik.ini";
};

TEST_F(IniFileTest, FirstRunGivesTheDefaultsAndWritesTheKeysInOrder) {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 1);
    EXPECT_EQ(ini.ReadInteger("Device", "BaudRate", -1), -1);
    EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", false));
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), "");

    ini.WriteInteger("Device", "Port", 1);
    ini.WriteInteger("Device", "BaudRate", -1);
    ini.WriteInteger("Device", "ByteSize", 8);
    ini.WriteBool("Device", "CTSFlow", false);
    ini.WriteBool("Device", "DSRFlow", true);
    ini.WriteString("Memory", "Memory1", "AT\\r\\n");
    ini.WriteString("Memory", "Memory2", "");
    EXPECT_EQ(testutil::ReadBytes(path_),
              "[Device]\r\nPort=1\r\nBaudRate=-1\r\nByteSize=8\r\nCTSFlow=0\r\nDSRFlow=1\r\n"
              "[Memory]\r\nMemory1=AT\\r\\n\r\nMemory2=\r\n");

    EXPECT_EQ(ini.ReadInteger("Device", "BaudRate", 0), -1);
    EXPECT_TRUE(ini.ReadBool("Device", "DSRFlow", false));
    EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", true));
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", "x"), "AT\\r\\n");
    EXPECT_EQ(ini.ReadString("Memory", "Memory2", "x"), "");
}

struct StoredCase {
    std::string_view stored;
    int integer;   // read with default 42
    bool boolean;  // read with default false
};

class IniFileReadsStoredText : public IniFileTest,
                               public ::testing::WithParamInterface<StoredCase> {};

TEST_P(IniFileReadsStoredText, AsIntegerAndBool) {
    testutil::WriteBytes(path_, "[Device]\r\nValue=" + std::string(GetParam().stored) + "\r\n");
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Device", "Value", 42), GetParam().integer);
    EXPECT_EQ(ini.ReadBool("Device", "Value", false), GetParam().boolean);
}

INSTANTIATE_TEST_SUITE_P(Values, IniFileReadsStoredText,
                         ::testing::Values(StoredCase{"6", 6, true}, StoredCase{"0", 0, false},
                                           StoredCase{"2", 2, true}, StoredCase{"-1", -1, true},
                                           StoredCase{"15", 15, true}, StoredCase{" 12 ", 12, true},
                                           StoredCase{"\"7\"", 7, true},
                                           StoredCase{"0x0A", 10, true}, StoredCase{"$0", 0, false},
                                           StoredCase{"", 42, false}, StoredCase{"word", 42, false},
                                           StoredCase{"1.5", 42, false}));

TEST_F(IniFileTest, BoolThatDoesNotConvertGivesItsDefault) {
    testutil::WriteBytes(path_, "[Device]\r\nCTSFlow=yes\r\n");
    const TIniFile ini(path_);
    EXPECT_TRUE(ini.ReadBool("Device", "CTSFlow", true));
    EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", false));
}

TEST_F(IniFileTest, FailedWriteThrowsWithTheFullPath) {
    testutil::WriteBytes(folder_.path() / "plain", "x");
    const fs::path path = folder_.path() / "plain" / "Tarvik.ini";
    TIniFile ini(path);
    try {
        ini.WriteInteger("Device", "Port", 1);
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        const std::u8string text = path.u8string();
        EXPECT_EQ(std::string(e.what()),
                  std::string(text.begin(), text.end()) + " に書き込めません");
    }
}

TEST_F(IniFileTest, RelativePathIsShownAsFullPath) {
    const fs::path previous = fs::current_path();
    testutil::WriteBytes(folder_.path() / "plain", "x");
    fs::current_path(folder_.path());
    TIniFile ini(fs::path("plain") / "Tarvik.ini");
    std::string message;
    try {
        ini.WriteBool("Device", "CTSFlow", true);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    fs::current_path(previous);
    const std::u8string full = (folder_.path() / "plain" / "Tarvik.ini").u8string();
    EXPECT_EQ(message, std::string(full.begin(), full.end()) + " に書き込めません");
}

TEST_F(IniFileTest, ReadOnlyFileWriteThrowsAndKeepsKeysWrittenBefore) {
    TIniFile ini(path_);
    ini.WriteInteger("Device", "Port", 3);
    fs::permissions(path_, fs::perms::owner_read);
    EXPECT_THROW(ini.WriteInteger("Device", "BaudRate", 6), EIniFileException);
    EXPECT_EQ(testutil::ReadBytes(path_), "[Device]\r\nPort=3\r\n");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 3);
}

}  // namespace
}  // namespace tarvik
