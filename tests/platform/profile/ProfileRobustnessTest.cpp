// Settings files that no program wrote: whatever their bytes, reading gives
// values or defaults and never fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "platform/profile/IniFile.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;

// The seed is fixed, so each run sees the same bytes and a failure can be repeated. A shorter
// result is the beginning of a longer one.
std::string RandomBytes(std::size_t size) {
    std::mt19937_64 random(20240611);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += sizeof(std::uint64_t)) {
        const std::uint64_t word = random();
        // The last word is cut to what is left: for size 10 the second round copies 2 bytes, not
        // 8.
        std::memcpy(bytes.data() + i, &word, std::min(sizeof word, size - i));
    }
    return bytes;
}

class ProfileRobustness : public ::testing::Test {
  protected:
    // The defaults of the settings the window reads.
    void ExpectDefaults() const {
        const TIniFile ini(path_);
        EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 1);
        EXPECT_EQ(ini.ReadInteger("Device", "BaudRate", -1), -1);
        EXPECT_EQ(ini.ReadInteger("Device", "ByteSize", 8), 8);
        EXPECT_FALSE(ini.ReadBool("Device", "CTSFlow", false));
        EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), "");
    }

    testutil::TempFolder folder_;
    // Declared after folder_, because its initial value is built from that folder's path.
    std::filesystem::path path_ = folder_.path() / "Tarvik.ini";
};

TEST_F(ProfileRobustness, TenMegabytesOfRandomBytes) {
    testutil::WriteBytes(path_, RandomBytes(10 * 1024 * 1024));
    ExpectDefaults();
}

TEST_F(ProfileRobustness, RandomBytesAroundRealKeys) {
    const std::string noise = RandomBytes(100000);
    // The line feed before [Device] ends whatever line the noise stopped in, so that the header
    // starts a line of its own.
    testutil::WriteBytes(path_, noise + "\n[Device]\r\nPort=4\r\n" + noise);
    EXPECT_EQ(TIniFile(path_).ReadInteger("Device", "Port", 1), 4);
}

TEST_F(ProfileRobustness, NulBytes) {
    // The sv suffix keeps the length of the literal; as a plain C string the text would end at its
    // first NUL. The key with a NUL inside is not Port, so its 3 must not turn up below.
    testutil::WriteBytes(path_,
                         "\0\0\0\r\n[Device]\0\r\nPo\0rt=3\r\nPort=5\0\r\n"
                         "ByteSize=7\r\n[Memory]\r\nMemory1=a\0b\r\n"sv);
    const TIniFile ini(path_);
    // Text after the closing bracket is ignored, so the section holds.
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 1);  // "5\0" does not convert
    EXPECT_EQ(ini.ReadInteger("Device", "ByteSize", 8), 7);
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), "a\0b"sv);

    testutil::WriteBytes(path_, std::string(4096, '\0'));
    ExpectDefaults();
}

TEST_F(ProfileRobustness, NoFinalLineEnd) {
    testutil::WriteBytes(path_, "[Device]\r\nPort=6");
    EXPECT_EQ(TIniFile(path_).ReadInteger("Device", "Port", 1), 6);
    // Here the file stops inside a section header.
    testutil::WriteBytes(path_, "[Device");
    ExpectDefaults();
}

TEST_F(ProfileRobustness, OneMegabyteLines) {
    const std::string huge(1024 * 1024, 'x');
    testutil::WriteBytes(path_, huge + "\r\n[Memory]\r\nMemory1=" + huge + "\r\nMemory2=ok\r\n[" +
                                    huge + "]\r\nPort=9\r\n" + huge + "=1\r\n");
    const TIniFile ini(path_);
    // A value is cut to 2047 characters. Memory2 on the next line must still be read whole, and
    // Port=9 belongs to the section with the huge name, so Device keeps its default.
    EXPECT_EQ(ini.ReadString("Memory", "Memory1", ""), huge.substr(0, 2047));
    EXPECT_EQ(ini.ReadString("Memory", "Memory2", ""), "ok");
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 1);

    testutil::WriteBytes(path_, huge);
    ExpectDefaults();
}

TEST_F(ProfileRobustness, WritingKeepsEveryOtherByte) {
    const std::string noise = RandomBytes(1024 * 1024);
    testutil::WriteBytes(path_, noise);
    TIniFile ini(path_);
    ini.WriteInteger("Device", "Port", 2);
    ini.UpdateFile();
    EXPECT_EQ(ini.ReadInteger("Device", "Port", 1), 2);
    // Line ends become CRLF; the bytes between them are the old ones.
    std::string expected;
    // Only a line feed without a carriage return before it gains one: "a\nb\r\n" becomes
    // "a\r\nb\r\n". A carriage return standing alone stays as it is.
    for (char c : noise) {
        if (c == '\n' && (expected.empty() || expected.back() != '\r')) expected += '\r';
        expected += c;
    }
    const std::string written = testutil::ReadBytes(path_);
    // Only the beginning is compared, since the new Port setting adds bytes that the noise did not
    // have.
    EXPECT_EQ(written.substr(0, expected.size()), expected);
}

}  // namespace
}  // namespace tarvik
