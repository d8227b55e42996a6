/*
 * Checks how GetPrivateProfileString finds one value by section and key in a file's raw bytes. The
 * parameterised suite writes each case's content to a file in its own temporary folder, asks for
 * one key and compares the answer, with a marker text standing for "not found". A second fixture
 * covers what needs its own setup: no file, a folder in its place, and values longer than the
 * limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/profile/PrivateProfile.h"
#include "support/TempFolder.h"

namespace tarvik {
namespace {

using namespace std::string_view_literals;

struct ReadCase {
    std::string_view name;
    std::string_view content;
    std::string_view section;
    // Section and key are passed as the caller would give them; blanks around them are ignored, as
    // are those in the file.
    std::string_view key;
    std::string_view expected;  // kDefault when the default is expected
};

// No case stores this text, so getting it back means the lookup failed. That is how an entry with
// an empty value is told from a missing one.
constexpr std::string_view kDefault = "<default>";

class PrivateProfileRead : public ::testing::TestWithParam<ReadCase> {
  protected:
    testutil::TempFolder folder_;
};

TEST_P(PrivateProfileRead, FindsTheValue) {
    const ReadCase& c = GetParam();
    const auto file = folder_.path() / "Tarvik.ini";
    // Written as bytes, so line ends, NUL and bytes above 0x7F reach the file unchanged.
    testutil::WriteBytes(file, c.content);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, kDefault, file), c.expected);
}

// Blanks around a value go first, then one matching pair of quotes: "  a b  " in quotes keeps its
// inner blanks, and ""x"" becomes "x" with one pair left. Sections whose names match apart from
// case are searched in turn, so x is found in [a] when [A] lacks it. The sv suffix on the NUL case
// keeps the literal's full length; a conversion from a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Rules, PrivateProfileRead,
    ::testing::Values(
        ReadCase{"LfLineEnds", "[Device]\nPort=5\nByteSize=7\n", "Device", "ByteSize", "7"},
        ReadCase{"CrlfLineEnds", "[Device]\r\nPort=5\r\nByteSize=7\r\n", "Device", "Port", "5"},
        ReadCase{"MixedLineEnds", "[A]\r\nx=1\ny=2\r\n", "A", "y", "2"},
        ReadCase{"NoFinalLineEnd", "[A]\r\nx=1", "A", "x", "1"},
        ReadCase{"CrAtTheVeryEnd", "[A]\r\nx=1\r", "A", "x", "1"},
        ReadCase{"NamesIgnoreCase", "[dEvIcE]\r\nPORT=5\r\n", "Device", "port", "5"},
        ReadCase{"BlanksAroundNamesAndValue", " \t[ Device ] \r\n \tPort \t= \t5 \t\r\n", "Device",
                 "Port", "5"},
        ReadCase{"BlanksAroundRequestedNames", "[Device]\r\nPort=5\r\n", " Device ", "\tPort", "5"},
        ReadCase{"DoubleQuotesDropped", "[M]\r\nm=\"  a b  \"\r\n", "M", "m", "  a b  "},
        ReadCase{"SingleQuotesDropped", "[M]\r\nm='x'\r\n", "M", "m", "x"},
        ReadCase{"OnlyOnePairOfQuotes", "[M]\r\nm=\"\"x\"\"\r\n", "M", "m", "\"x\""},
        ReadCase{"MismatchedQuotesKept", "[M]\r\nm=\"x'\r\n", "M", "m", "\"x'"},
        ReadCase{"LoneQuoteKept", "[M]\r\nm=\"\r\n", "M", "m", "\""},
        ReadCase{"EmptyQuotes", "[M]\r\nm=''\r\n", "M", "m", ""},
        ReadCase{"InnerQuotesKept", "[M]\r\nm=a\"b\"\r\n", "M", "m", "a\"b\""},
        ReadCase{"EmptyValueIsNotTheDefault", "[A]\r\nx=\r\n", "A", "x", ""},
        ReadCase{"EqualsInValue", "[A]\r\nx=a=b\r\n", "A", "x", "a=b"},
        ReadCase{"FirstOfRepeatedKeysWins", "[A]\r\nx=1\r\nx=2\r\n", "A", "x", "1"},
        ReadCase{"RepeatedSectionIsSearchedToo", "[A]\r\ny=1\r\n[B]\r\nx=2\r\n[a]\r\nx=3\r\n", "A",
                 "x", "3"},
        ReadCase{"KeyOfAnotherSection", "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "B", "x", kDefault},
        ReadCase{"KeyBeforeAnySection", "x=1\r\n[A]\r\n", "A", "x", kDefault},
        ReadCase{"MissingSection", "[A]\r\nx=1\r\n", "B", "x", kDefault},
        ReadCase{"MissingKey", "[A]\r\nx=1\r\n", "A", "y", kDefault},
        ReadCase{"CommentIsNoEntry", "[A]\r\n;x=1\r\n  ; x=2\r\nx=3\r\n", "A", "x", "3"},
        ReadCase{"UnknownLinesSkipped", "[A]\r\njunk\r\n#x\r\nx=4\r\n", "A", "x", "4"},
        ReadCase{"TextAfterSectionBracket", "[A] ; note\r\nx=5\r\n", "A", "x", "5"},
        ReadCase{"SectionWithoutClosingBracketIsUnknown", "[A]\r\n[B\r\nx=6\r\n", "A", "x", "6"},
        ReadCase{"KeyIsNotAPrefixMatch", "[A]\r\nPortX=1\r\n", "A", "Port", kDefault},
        ReadCase{"RawEightBitBytes", "[M]\r\nm=\x95\x5c\x8e\xa6\xff\r\n", "M", "m",
                 "\x95\x5c\x8e\xa6\xff"},
        // Latin-1 would fold 0xC0 to 0xE0; in CP932 they are different characters.
        ReadCase{"CaseFoldIsAsciiOnly", "[A]\r\n\xC0=1\r\n", "A", "\xE0", kDefault},
        ReadCase{"NulByteInValue", "[A]\r\nx=a\0b\r\n"sv, "A", "x", "a\0b"sv},
        ReadCase{"EmptyFile", "", "A", "x", kDefault}),
    [](const ::testing::TestParamInfo<ReadCase>& param) { return std::string(param.param.name); });

class PrivateProfileReadFile : public ::testing::Test {
  protected:
    testutil::TempFolder folder_;
    // Needs folder_ to be initialised first, so the order of the two members matters.
    std::filesystem::path file_ = folder_.path() / "Tarvik.ini";
};

TEST_F(PrivateProfileReadFile, MissingFileGivesTheDefault) {
    EXPECT_EQ(GetPrivateProfileString("A", "x", "d", file_), "d");
    // A read must not create the file it looks for.
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(PrivateProfileReadFile, FolderInPlaceOfTheFileGivesTheDefault) {
    // On POSIX systems a folder can be opened for reading and fails at the read itself, so both
    // steps have to lead to the default.
    std::filesystem::create_directory(file_);
    EXPECT_EQ(GetPrivateProfileString("A", "x", "d", file_), "d");
}

TEST_F(PrivateProfileReadFile, ValuesAreCutAt2047Bytes) {
    const std::string longValue(3000, 'v');
    // The longest value that comes back whole.
    const std::string exact(2047, 'e');
    // With its quotes this is 2049 bytes in the file, yet all 2047 inner ones come back. So the
    // quotes are dropped before the cut: cutting first would lose the closing quote and leave the
    // opening one in the value.
    const std::string quoted = "\"" + std::string(2047, 'q') + "\"";
    testutil::WriteBytes(
        file_, "[M]\r\nlong=" + longValue + "\r\nexact=" + exact + "\r\nquoted=" + quoted + "\r\n");
    EXPECT_EQ(GetPrivateProfileString("M", "long", "", file_), longValue.substr(0, 2047));
    EXPECT_EQ(GetPrivateProfileString("M", "exact", "", file_), exact);
    EXPECT_EQ(GetPrivateProfileString("M", "quoted", "", file_), std::string(2047, 'q'));
}

}  // namespace
}  // namespace tarvik
