/*
 * Checks TIniFile against real files, comparing what it leaves on disk byte for byte. An object is
 * built from a path, collects writes in memory and puts them into the file when UpdateFile is
 * called; reads see the collected values before that. Two parameterised suites widen this: one
 * compares a batch of writes with the same writes made singly through WritePrivateProfileString,
 * the other feeds stored text to the integer and bool conversions. The last tests cover updates
 * that fail and what the exception says.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/IniFile.h"
#include "platform/profile/PrivateProfile.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    testutil::TempFolder folder_;
    // Built from folder_, so it has to stay declared after it: members are initialised in order of
    // declaration. Nothing creates the file here, so a test that does not write it starts without
    // one.
    fs::path path_ = folder_.path() / "Tarvik.ini";
};

TEST_F(IniFileTest, FirstRunGivesTheDefaultsAndWritesTheKeysInOrder) {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 1);
    EXPECT_EQ(ini.ReadInteger("Device", "BaudRate", -1), -1);
    EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", false));
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), "");

    // The values written equal the defaults read above, and they still have to reach the file: a
    // write is not dropped for matching a default.
    ini.WriteInteger("Device", "Port", 1);
    ini.WriteInteger("Device", "BaudRate", -1);
    ini.WriteInteger("Device", "ByteSize", 8);
    ini.WriteBool("Device", "CTSFlow", false);
    ini.WriteBool("Device", "DSRFlow", true);
    // The doubled backslashes make this the six characters AT\r\n, not a line end. A real line
    // break in a value is refused.
    ini.WriteString("Memory", "Memory1", "AT\\r\\n");
    // Blanks and quotes go into the file as given and are taken off on reading, so this is stored
    // as " 'quoted' " and read as "quoted".
    ini.WriteString("Memory", "Memory2", " 'quoted' ");
    EXPECT_FALSE(fs::exists(path_)) << "written before UpdateFile";
    ini.UpdateFile();
    EXPECT_EQ(testutil::ReadBytes(path_),
              "[Device]\r\nPort=1\r\nBaudRate=-1\r\nByteSize=8\r\nCTSFlow=0\r\nDSRFlow=1\r\n"
              "[Memory]\r\nMemory1=AT\\r\\n\r\nMemory2= 'quoted' \r\n");

    // The list holds a copy of the object that wrote and a new one that has to load the file; both
    // must give the same answers.
    for (const TIniFile& reader : {ini, TIniFile(path_)}) {
        // The defaults in this loop differ from the stored values, so a key that is not found
        // cannot pass as a correct read.
        EXPECT_EQ(reader.ReadInteger("Device", "BaudRate", 0), -1);
        EXPECT_TRUE(reader.ReadBool("Device", "DSRFlow", false));
        EXPECT_FALSE(reader.ReadBool("Device", "CTSFlow", true));
        EXPECT_EQ(reader.ReadString("Memory", "Memory1", "x"), "AT\\r\\n");
        EXPECT_EQ(reader.ReadString("Memory", "Memory2", "x"), "quoted");
    }
}

TEST_F(IniFileTest, WrittenValuesReadBackBeforeTheUpdateAsTheyWillFromTheFile) {
    testutil::WriteBytes(path_, "[Device]\r\nPort=2\r\n");
    TIniFile ini(path_);
    // Names ignore ASCII case, so this and the next write set one key and the later value, 5,
    // wins.
    ini.WriteInteger("device", "PORT", 4);
    ini.WriteInteger("Device", "Port", 5);
    ini.WriteString("Memory", "Memory1", "  \"x\"  ");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 5);
    // A pending value is trimmed and unquoted just as one loaded from the file would be.
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), "x");
    EXPECT_EQ(testutil::ReadBytes(path_), "[Device]\r\nPort=2\r\n");
}

// The file is read once, by the first read; a later change of the file is
// not seen by the same object.
TEST_F(IniFileTest, ReadsTheFileOnce) {
    testutil::WriteBytes(path_, "[Device]\r\nPort=2\r\n");
    const TIniFile ini(path_);
    // This read does the loading, so it has to come before the file is changed below.
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 2);
    testutil::WriteBytes(path_, "[Device]\r\nPort=7\r\nByteSize=5\r\n");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 2);
    // The file now holds ByteSize=5, but the text loaded earlier has no such key, so the default 8
    // comes back.
    EXPECT_EQ(ini.ReadInteger("Device", "ByteSize", 8), 8);
}

// Setting several keys in one update gives the file that setting them one
// after the other gives.
struct UpdateCase {
    // Becomes part of the test's name, so it must be unique in the suite and made of characters
    // GoogleTest accepts there.
    std::string_view name;
    std::string_view before;
};

// Takes folder_ and path_ from the plain fixture; WithParamInterface adds the parameter without a
// second ::testing::Test base.
class IniFileUpdate : public IniFileTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(IniFileUpdate, EqualsTheKeysWrittenOneByOne) {
    // The order matters: sections alternate, and Port and Memory1 come twice in different case.
    // From an empty file, Port=3 is added first and "port" then changes its value but not its
    // spelling, giving Port=4, BaudRate=6, ByteSize=7 under [Device], Memory1=c, Memory2=b under
    // [Memory] and an empty x under [Other].
    const std::vector<std::array<std::string_view, 3>> writes{
        {"Device", "Port", "3"},     {"Memory", "Memory1", "a"}, {"device", "BaudRate", "6"},
        {"Device", "port", "4"},     {"Other", "x", ""},         {"Memory", "Memory2", "b"},
        {"Device", "ByteSize", "7"}, {"Memory", "memory1", "c"},
    };
    const fs::path oneByOne = folder_.path() / "one-by-one.ini";
    testutil::WriteBytes(oneByOne, GetParam().before);
    testutil::WriteBytes(path_, GetParam().before);
    TIniFile ini(path_);
    for (const auto& [section, key, value] : writes) {
        // This file is the reference, rewritten at each step. A failed step ends the test, as the
        // comparison would then mean nothing.
        ASSERT_TRUE(WritePrivateProfileString(section, key, value, oneByOne));
        ini.WriteString(section, key, value);
    }
    ini.UpdateFile();
    EXPECT_EQ(testutil::ReadBytes(path_), testutil::ReadBytes(oneByOne));
}

// The starting files vary where a key is found or added. In RepeatedSectionsAndKeys, Port is
// replaced in the second [Device], at the first of its two lines, while BaudRate is new and goes
// to the end of the first [Device], after x=1.
INSTANTIATE_TEST_SUITE_P(
    Files, IniFileUpdate,
    ::testing::Values(
        UpdateCase{"Empty", ""},
        UpdateCase{"AllKeysThere",
                   "[Device]\r\nPort=1\r\nBaudRate=2\r\nByteSize=8\r\n[Memory]\r\nMemory1=x\r\n"
                   "Memory2=y\r\n[Other]\r\nx=1\r\n"},
        UpdateCase{"SomeKeysAndCommentsAndLf",
                   "; top\n[memory]\nmemory2 = old\n; about device\n\n[DEVICE]\nbyte=1\njunk\n"},
        UpdateCase{"RepeatedSectionsAndKeys",
                   "[Device]\r\nx=1\r\n[Memory]\r\n[Device]\r\nPort=1\r\nPort=2\r\n[Memory]\r\n"
                   "Memory1=z"},
        UpdateCase{"NoSectionOfOurs", "[A]\r\nk=v\r\n\r\n"},
        UpdateCase{"EmptySectionsLast", "[A]\r\n[Other]\r\n[Device]"}),
    [](const ::testing::TestParamInfo<UpdateCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(IniFileTest, WhatWouldNotReadBackIsRefusedAtOnce) {
    TIniFile ini(path_);
    // The exception comes from the write itself, not from UpdateFile. Stored as it is, "b" would
    // become a line of its own.
    EXPECT_THROW(ini.WriteString("Memory", "Memory1", "a\r\nb"), EIniFileException);
    EXPECT_THROW(ini.WriteString("Memory", "", "a"), EIniFileException);
    ini.WriteString("Memory", "Memory2", "ok");
    // A refused write leaves nothing pending, so the update succeeds and the file holds just the
    // accepted key.
    ini.UpdateFile();
    EXPECT_EQ(testutil::ReadBytes(path_), "[Memory]\r\nMemory2=ok\r\n");
}

struct StoredCase {
    // Raw text put after "Value=", with its blanks and quotes.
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

// Blanks and quotes come off before conversion, so " 12 " gives 12. "0x0A" is read as hexadecimal,
// 10. Text that is not a whole number, such as "1.5" or an empty value, gives the default 42,
// which no case stores. A bool is true for a number other than 0, negative ones included.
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
    // Both defaults are tried, since with one alone a conversion of "yes" to that same value would
    // go unnoticed.
    EXPECT_TRUE(ini.ReadBool("Device", "CTSFlow", true));
    EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", false));
}

TEST_F(IniFileTest, FailedWriteThrowsWithTheFullPath) {
    // A plain file stands where a folder is needed, so the write fails whatever rights the user
    // has.
    testutil::WriteBytes(folder_.path() / "plain", "x");
    const fs::path path = folder_.path() / "plain" / "Tarvik.ini";
    TIniFile ini(path);
    ini.WriteInteger("Device", "Port", 1);
    try {
        ini.UpdateFile();
        // Reached when UpdateFile returns normally; without it a silent failure would pass.
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        // u8string gives UTF-8 on each platform, but its element type is char8_t, so the text is
        // copied into a std::string to be compared with what().
        const std::u8string text = path.u8string();
        EXPECT_EQ(std::string(e.what()),
                  std::string(text.begin(), text.end()) + " に書き込めません");
    }
}

TEST_F(IniFileTest, RelativePathIsShownAsFullPath) {
    // The current folder belongs to the whole process, so it is saved here and put back before the
    // result is checked.
    const fs::path previous = fs::current_path();
    testutil::WriteBytes(folder_.path() / "plain", "x");
    fs::current_path(folder_.path());
    TIniFile ini(fs::path("plain") / "Tarvik.ini");
    // Stays empty if nothing is thrown, which makes the comparison at the end fail.
    std::string message;
    ini.WriteBool("Device", "CTSFlow", true);
    try {
        ini.UpdateFile();
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    fs::current_path(previous);
    const std::u8string full = (folder_.path() / "plain" / "Tarvik.ini").u8string();
    EXPECT_EQ(message, std::string(full.begin(), full.end()) + " に書き込めません");
}

TEST_F(IniFileTest, ReadOnlyFileUpdateThrowsAndChangesNothing) {
    testutil::WriteBytes(path_, "[Device]\r\nPort=3\r\n");
    // Replaces the whole permission set, so no write bit is left for anyone.
    fs::permissions(path_, fs::perms::owner_read);
    TIniFile ini(path_);
    ini.WriteInteger("Device", "Port", 5);
    ini.WriteInteger("Device", "BaudRate", 6);
    // Two writes are pending, a changed key and a new one; neither may reach the file.
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(testutil::ReadBytes(path_), "[Device]\r\nPort=3\r\n");
}

}  // namespace
}  // namespace tarvik
