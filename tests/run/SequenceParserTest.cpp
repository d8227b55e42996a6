// The sequence language: lines that make steps, and lines refused with the
// number of the line and the reason.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/comm/CommConstants.h"
#include "run/SequenceParser.h"

namespace tarvik::run {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Fills M1 and M3 and leaves M2 unset, which the refusal of "send-memory 2" relies on. In M3 the
// bytes 5C 5C read as an escaped backslash, so 95 5C 5C is sent as 95 5C.
SequenceDefaults Defaults() {
    SequenceDefaults defaults = BuiltInDefaults();
    defaults.memories[0] = "AT\\r";
    defaults.memories[2] = "\x95\x5C\x5C";  // 表 in CP932: its second byte is a backslash
    return defaults;
}

// The action of the only step of a one-line sequence (after an echo, so a
// setting is a step and not part of the open).
Action OnlyAction(const std::string& line) {
    // Settings before the first step shape the open instead of becoming steps, so the echo line in
    // front is what turns a line such as "rts off" into a step.
    const Sequence sequence = ParseSequence("echo start\n" + line + "\n", Defaults());
    // Two steps are expected: the echo and the one under test, which is the last.
    EXPECT_EQ(sequence.steps.size(), 2u) << line;
    return sequence.steps.back().action;
}

// A change of the line settings with only the fields `set` gives.
template <typename Set>
Action Line(Set set) {
    // Fields that stay unset mean "leave as it is". The comparison with the parsed step therefore
    // also fails when the parser sets a field that the line did not mention.
    LineStep step;
    set(step);
    return step;
}

// A line and the action it must give. Comparing actions checks both the kind of step and its
// contents.
struct ValidCase {
    const char* line;
    Action action;
};

// In "expect a within b within 2s" the last within starts the time, so the pattern is "a within
// b". Times are compared as durations: 1.5s equals 1500ms. The text M1 in an echo line stays text.
TEST(SequenceParserTest, LinesBecomeSteps) {
    const ValidCase cases[] = {
        {"send AT\\r", SendStep{Bytes{'A', 'T', '\r'}}},
        {"send \\x00\\x1b", SendStep{Bytes{0x00, 0x1B}}},
        // As in the send line, the second byte of 表 (0x5C) starts an escape.
        {"send 表\\", SendStep{Bytes{0x95, 0x5C}}},
        {"send-memory 1", SendStep{Bytes{'A', 'T', '\r'}}},
        {"send-memory 3", SendStep{Bytes{0x95, 0x5C}}},
        {"expect OK\\r\\n within 500ms", ExpectStep{Bytes{'O', 'K', '\r', '\n'}, 500ms, false}},
        {"expect a within b within 2s",
         ExpectStep{Bytes{'a', ' ', 'w', 'i', 't', 'h', 'i', 'n', ' ', 'b'}, 2000ms, false}},
        {"expect-not ERROR within 1.5s", ExpectStep{Bytes{'E', 'R', 'R', 'O', 'R'}, 1500ms, true}},
        {"wait 100ms", WaitStep{100ms}},
        {"break 250ms", BreakStep{250ms}},
        {"xoff", EscapeStep{comm::SETXOFF}},
        {"xon", EscapeStep{comm::SETXON}},
        {"purge rx", PurgeStep{comm::PURGE_RXCLEAR}},
        {"purge tx", PurgeStep{comm::PURGE_TXCLEAR}},
        {"test \"応答\"", TestStep{"応答"}},
        {"echo 次は M1", EchoStep{"次は M1"}},
        {"dtr on", Line([](LineStep& s) { s.dtrControl = comm::DTR_CONTROL_ENABLE; })},
        {"rts off", Line([](LineStep& s) { s.rtsControl = comm::RTS_CONTROL_DISABLE; })},
        {"rts toggle", Line([](LineStep& s) { s.rtsControl = comm::RTS_CONTROL_TOGGLE; })},
        {"dtr handshake", Line([](LineStep& s) { s.dtrControl = comm::DTR_CONTROL_HANDSHAKE; })},
        {"cts on", Line([](LineStep& s) { s.ctsFlow = 1; })},
        {"line 9600", Line([](LineStep& s) { s.baudRate = 9600; })},
        {"line 115200 7E2", Line([](LineStep& s) {
             // 7E2 is read in the order byte size, parity, stop bits: 7 bits, even, 2.
             s.baudRate = 115200;
             s.parity = comm::EVENPARITY;
             s.byteSize = 7;
             s.stopBits = comm::TWOSTOPBITS;
         })},
        {"line 256000 5o1.5", Line([](LineStep& s) {
             // The parity letter may be lower case, and 1.5 is taken as a stop bit count.
             s.baudRate = 256000;
             s.parity = comm::ODDPARITY;
             s.byteSize = 5;
             s.stopBits = comm::ONE5STOPBITS;
         })},
    };
    for (const ValidCase& c : cases) {
        EXPECT_EQ(OnlyAction(c.line), c.action) << c.line;
    }
}

TEST(SequenceParserTest, LeadingSettingsShapeTheOpenAndCommentsAndBlanksAreSkipped) {
    const Sequence sequence = ParseSequence(
        "\xEF\xBB\xBF# modem check\r\n"
        "port 7\r\n"
        "line 115200 8O1\r\n"
        "  rts off\r\n"
        "\r\n"
        "send AT\\r   \r\n",
        Defaults());
    EXPECT_EQ(sequence.port, 7);
    EXPECT_EQ(sequence.settings.BaudRate, 115200u);
    EXPECT_EQ(sequence.settings.Parity, comm::ODDPARITY);
    EXPECT_EQ(sequence.settings.RtsControl, comm::RTS_CONTROL_DISABLE);
    // A line sets what it names and leaves the rest: "rts off" does not touch DTR.
    EXPECT_EQ(sequence.settings.DtrControl, comm::DTR_CONTROL_ENABLE) << "default kept";
    // The port, line and rts lines went into the open, so the send is the one step left.
    ASSERT_EQ(sequence.steps.size(), 1u);
    EXPECT_EQ(sequence.steps[0].line, 6);
    // The source loses the spaces and the line end after it but keeps its escape as typed, ready
    // for use in reports.
    EXPECT_EQ(sequence.steps[0].source, "send AT\\r");
}

TEST(SequenceParserTest, RepeatsNestAndKeepTheirSteps) {
    // The inner repeat is a step of the outer one. Its steps are stored once with a count, not
    // copied out, so the outer repeat holds two steps: the send and the inner repeat.
    const Sequence sequence = ParseSequence(
        "repeat 3\n"
        "  send a\n"
        "  repeat 2\n"
        "    expect a within 10ms\n"
        "  end\n"
        "end\n"
        "echo done\n",
        Defaults());
    ASSERT_EQ(sequence.steps.size(), 2u);
    // std::get throws when the step is of another kind, which fails the test.
    const auto& outer = std::get<RepeatStep>(sequence.steps[0].action);
    EXPECT_EQ(outer.count, 3u);
    ASSERT_EQ(outer.steps.size(), 2u);
    const auto& inner = std::get<RepeatStep>(outer.steps[1].action);
    EXPECT_EQ(inner.count, 2u);
    ASSERT_EQ(inner.steps.size(), 1u);
    // Steps inside a repeat keep the line number of the whole text, not one counted from the
    // repeat.
    EXPECT_EQ(inner.steps[0].line, 4);
    EXPECT_EQ(std::get<EchoStep>(sequence.steps[1].action).text, "done");
}

// The bytes two sample words must become in one encoding.
struct EncodedCase {
    TextEncoding encoding;
    Bytes nihon;  // 日本
    Bytes test;   // テスト
};

// Typed characters and the stored texts go out in the encoding of the
// settings file, as the window sends them; escapes stay the bytes they name.
TEST(SequenceParserTest, TypedCharactersAreSentInTheChosenEncoding) {
    const EncodedCase cases[] = {
        {TextEncoding::Cp932, {0x93, 0xFA, 0x96, 0x7B}, {0x83, 0x65, 0x83, 0x58, 0x83, 0x67}},
        {TextEncoding::Utf8,
         {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC},
         {0xE3, 0x83, 0x86, 0xE3, 0x82, 0xB9, 0xE3, 0x83, 0x88}},
        {TextEncoding::EucJp, {0xC6, 0xFC, 0xCB, 0xDC}, {0xA5, 0xC6, 0xA5, 0xB9, 0xA5, 0xC8}},
    };
    for (const EncodedCase& c : cases) {
        SCOPED_TRACE(std::string(TextEncodingKey(c.encoding)));
        SequenceDefaults defaults = Defaults();
        defaults.encoding = c.encoding;
        // Stored texts are CP932 whatever encoding is chosen, so for UTF-8 and EUC-JP the parser
        // has to convert this one before it is sent.
        defaults.memories[1] = std::string("\\x02") + "\x83\x65\x83\x58\x83\x67";  // \x02テスト
        const Sequence sequence =
            ParseSequence("send 日本\\r\\x8E\nexpect テスト within 1s\nsend-memory 2\n", defaults);
        ASSERT_EQ(sequence.steps.size(), 3u);
        Bytes sent = c.nihon;
        // The escape \x8E names a byte and not a character, so it follows the converted word
        // unchanged in each of the three encodings.
        sent.insert(sent.end(), {'\r', 0x8E});
        EXPECT_EQ(std::get<SendStep>(sequence.steps[0].action).bytes, sent);
        // A pattern is converted like a sent text; otherwise it could not match what a device
        // answers in that encoding.
        EXPECT_EQ(std::get<ExpectStep>(sequence.steps[1].action).pattern, c.test);
        Bytes memory{0x02};
        memory.insert(memory.end(), c.test.begin(), c.test.end());
        EXPECT_EQ(std::get<SendStep>(sequence.steps[2].action).bytes, memory);
    }
}

TEST(SequenceParserTest, ACharacterTheChosenEncodingLacksIsRefusedByName) {
    SequenceDefaults defaults = Defaults();
    // EUC-JP has no euro sign. The message names the character, its code point and the encoding.
    defaults.encoding = TextEncoding::EucJp;
    try {
        ParseSequence("send €\n", defaults);
        // Reached when ParseSequence did not throw, which is a failure here.
        ADD_FAILURE() << "accepted";
    } catch (const SequenceError& e) {
        EXPECT_THAT(e.what(), HasSubstr("1行目: 「€」(U+20AC) は EUC-JP で表せない文字です"));
    }
    // The same line passes in UTF-8, so the refusal comes from the chosen encoding and not from
    // the character itself.
    defaults.encoding = TextEncoding::Utf8;
    EXPECT_NO_THROW(ParseSequence("send €\n", defaults));
}

// A text, the line to blame counted from 1, and a part of the message that must appear.
struct BadCase {
    const char* text;
    int line;
    const char* reason;
};

TEST(SequenceParserTest, BadLinesAreRefusedWithTheirLineNumber) {
    // The blamed line is where the mistake shows: a repeat without end is reported at the repeat,
    // an empty repeat at its end. The last two rows hold invalid UTF-8, which is refused even
    // inside a comment; C0 AF is an overlong form of a slash.
    const BadCase cases[] = {
        {"send a\nfrobnicate 3\n", 2, "「frobnicate」という命令はありません"},
        {"wait 100\n", 1, "時間「100」が読めません"},
        {"wait fast\n", 1, "時間「fast」が読めません"},
        {"wait -5ms\n", 1, "時間「-5ms」が読めません"},
        {"break 25h\n", 1, "時間「25h」が読めません"},
        {"wait 90000s\n", 1, "長すぎます"},
        {"# ok\nsend AT\\q\n", 2, "送信テキスト「AT\\q」が正しくありません (invalid send format.)"},
        {"send \\x4\n", 1, "invalid format character"},
        {"send \\\n", 1, "invalid send format."},
        {"send\n", 1, "送るバイトがありません"},
        {"send 😀\n", 1, "CP932 (シフトJIS) で表せない文字"},
        {"send a\nend\n", 2, "end に対応する repeat がありません"},
        {"repeat 2\nsend a\n", 1, "repeat に対応する end がありません"},
        {"repeat 2\nend\n", 2, "repeat と end の間に手順がありません"},
        {"repeat 0\nsend a\nend\n", 1, "回数「0」は 1 から"},
        {"repeat many\n", 1, "回数「many」"},
        {"expect OK\n", 1, "「within 時間」がありません"},
        {"expect within 5ms\n", 1, "「within 時間」がありません"},
        {"send-memory 2\n", 1, "M2 は Tarvik.ini に入っていません"},
        {"send-memory 5\n", 1, "メモリ番号「5」"},
        {"send a\nport 3\n", 2, "port は最初の手順より前に書きます"},
        {"port 0\n", 1, "ポート番号「0」"},
        {"line 12345 8N1\n", 1, "通信速度「12345」は選べません"},
        {"line 9600 9N1\n", 1, "フレーム「9N1」"},
        {"line 9600 8X1\n", 1, "フレーム「8X1」"},
        {"line 9600 8N3\n", 1, "フレーム「8N3」"},
        {"rts maybe\n", 1, "「maybe」は on か off で書きます"},
        {"dtr toggle\n", 1, "「toggle」は on か off で書きます"},
        {"purge all\n", 1, "rx か tx"},
        {"xoff now\n", 1, "xoff の後には何も書きません"},
        {"test name\n", 1, "引用符で囲みます"},
        {"repeat 2\ntest \"a\"\nend\n", 2, "test は repeat の中には書けません"},
        {"echo a\n# \xff\xfe\n", 2, "UTF-8 として正しくない文字があります"},
        {"echo \xc0\xaf\n", 1, "UTF-8 として正しくない文字があります"},
    };
    // The loop goes on after a failure, so one run lists all the rows that went wrong, each with
    // its text.
    for (const BadCase& c : cases) {
        try {
            ParseSequence(c.text, Defaults());
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SequenceError& e) {
            // The line is checked twice, as the number the error carries and as the prefix of its
            // message, so that the two cannot drift apart.
            EXPECT_EQ(e.Line(), c.line) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(std::to_string(c.line) + "行目: ")) << c.text;
            EXPECT_THAT(e.what(), HasSubstr(c.reason)) << c.text;
        }
    }
}

}  // namespace
}  // namespace tarvik::run
