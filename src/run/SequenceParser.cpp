/*
 * Turns the text of a sequence file into a Sequence with all values checked and bytes converted,
 * so mistakes surface before the port is opened. ParseSequence cuts the text into lines and feeds
 * them in order to a Parser, which splits off the command and passes the rest to the function for
 * that kind of argument. Settings before the first step change how the port is opened; later ones
 * become steps. A stack of open blocks decides which list a step joins. Helpers throw LineFault
 * without a position, and ParseSequence adds the line number.
 */
#include "run/SequenceParser.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "platform/codepage/TextEncoding.h"
#include "platform/comm/CommConstants.h"
#include "sendtext/SendText.h"
#include "sendtext/StoredText.h"

namespace tarvik::run {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The longest time a step may name: a day.
constexpr long long kLongestMilliseconds = 24LL * 60 * 60 * 1000;
// Bounds a single repeat only; the counts of nested repeats multiply.
constexpr std::uint64_t kMostRepeats = 1'000'000'000;

// A reason for the line being read; the parser adds its number.
struct LineFault {
    std::string reason;
};

[[noreturn]] void Fault(std::string reason) {
    throw LineFault{std::move(reason)};
}

// The carriage return counts as blank, so files with CRLF line ends read the same as those with
// LF.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The first word and the rest after the blanks that follow it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text) {
    // With no blank in the text, find_first_of gives npos, which the minimum turns into the whole
    // length; the rest is then empty.
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    return {text.substr(0, end), Trim(text.substr(end))};
}

// Succeeds only if the number uses up the whole text, so "12a" and an empty text give nothing, as
// does a value too large for the type.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "500ms", "2s", "1.5s" are the accepted forms of a time.
Milliseconds ParseTime(std::string_view text) {
    // Tested before the plain "s", which "500ms" ends with too.
    const bool millis = text.ends_with("ms");
    const bool seconds = !millis && text.ends_with("s");
    const std::string_view number = text.substr(0, text.size() - (millis ? 2 : seconds ? 1 : 0));
    const auto value = ParseNumber<double>(number);
    if ((!millis && !seconds) || !value || *value < 0) {
        Fault("時間「" + std::string(text) + "」が読めません（例: 500ms, 2s）");
    }
    const double total = *value * (seconds ? 1000.0 : 1.0);
    // Compared while still a double, so the cast below gets a value within range. Exactly 24 hours
    // is accepted.
    if (total > static_cast<double>(kLongestMilliseconds)) {
        Fault("時間「" + std::string(text) + "」が長すぎます（最長 24 時間）");
    }
    // Adding a half rounds to the nearest millisecond: "1.5s" gives 1500, "0.5ms" gives 1 and
    // "0.4ms" gives 0.
    return Milliseconds(static_cast<long long>(total + 0.5));
}

// A send text as the window's send line sends it: the typed characters in
// the chosen encoding, then the escapes.
Bytes ParseBytes(std::string_view text, TextEncoding encoding) {
    if (text.empty()) Fault("送るバイトがありません");
    std::string typed;
    try {
        typed = TypedSendText(encoding, text);
    } catch (const std::runtime_error& e) {
        Fault(e.what());  // names the character the encoding lacks
    }
    // A separate try, because errors in the escapes need the text quoted around them, while the
    // encoding step's message is passed on as it is.
    try {
        return ParseSendText(typed);
    } catch (const std::runtime_error& e) {
        Fault("送信テキスト「" + std::string(text) + "」が正しくありません (" + e.what() + ")");
    }
}

bool ParseSwitch(std::string_view word) {
    if (word == "on") return true;
    if (word == "off") return false;
    Fault("「" + std::string(word) + "」は on か off で書きます");
}

// "8N1", "7E2", "8O1.5": data bits, parity letter, stop bits.
void ParseFrame(std::string_view frame, LineStep& step) {
    static constexpr std::pair<char, std::uint8_t> kParityLetters[] = {
        {'N', comm::NOPARITY},   {'O', comm::ODDPARITY},   {'E', comm::EVENPARITY},
        {'M', comm::MARKPARITY}, {'S', comm::SPACEPARITY},
    };
    // Does not return, since Fault throws; the code after each call relies on that when it uses an
    // iterator or indexes the frame.
    const auto bad = [&] {
        Fault("フレーム「" + std::string(frame) + "」が読めません（例: 8N1, 7E2, 8O1.5）");
    };
    // Three characters are the shortest frame, and the check must precede the indexing.
    if (frame.size() < 3 || frame[0] < '4' || frame[0] > '8') bad();
    step.byteSize = static_cast<std::uint8_t>(frame[0] - '0');
    // Lower-case letters are accepted, so "8n1" equals "8N1".
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(frame[1])));
    const auto parity = std::find_if(std::begin(kParityLetters), std::end(kParityLetters),
                                     [&](const auto& entry) { return entry.first == letter; });
    if (parity == std::end(kParityLetters)) bad();
    step.parity = parity->second;
    const auto& stops = kStopBitsTable.items;
    // Whatever follows the letter must match a listed item exactly: "8O1.5" looks up "1.5". The
    // position found then indexes codes, so the two lists must stay in the same order.
    const auto stop = std::find(stops.begin(), stops.end(), frame.substr(2));
    if (stop == stops.end()) bad();
    step.stopBits = static_cast<std::uint8_t>(
        kStopBitsTable.codes[static_cast<std::size_t>(stop - stops.begin())]);
}

LineStep ParseLine(std::string_view argument) {
    const auto [speed, frame] = SplitWord(argument);
    LineStep step;
    const auto& speeds = kBaudRateTable.items;
    const auto found = std::find(speeds.begin(), speeds.end(), speed);
    if (found == speeds.end()) Fault("通信速度「" + std::string(speed) + "」は選べません");
    step.baudRate = kBaudRateTable.codes[static_cast<std::size_t>(found - speeds.begin())];
    if (!frame.empty()) ParseFrame(frame, step);
    return step;
}

// Expects only cts, dsr, rts or dtr. Words a line does not support, such as "cts handshake" or
// "dtr toggle", fall through to ParseSwitch and are refused there.
LineStep ParseControl(std::string_view command, std::string_view argument) {
    LineStep step;
    if (command == "cts") {
        step.ctsFlow = ParseSwitch(argument) ? 1 : 0;
    } else if (command == "dsr") {
        step.dsrFlow = ParseSwitch(argument) ? 1 : 0;
    } else if (argument == "handshake") {
        (command == "rts" ? step.rtsControl : step.dtrControl) =
            command == "rts" ? comm::RTS_CONTROL_HANDSHAKE : comm::DTR_CONTROL_HANDSHAKE;
    } else if (command == "rts" && argument == "toggle") {
        step.rtsControl = comm::RTS_CONTROL_TOGGLE;
    } else if (command == "rts") {
        step.rtsControl =
            ParseSwitch(argument) ? comm::RTS_CONTROL_ENABLE : comm::RTS_CONTROL_DISABLE;
    } else {
        step.dtrControl =
            ParseSwitch(argument) ? comm::DTR_CONTROL_ENABLE : comm::DTR_CONTROL_DISABLE;
    }
    return step;
}

// "PATTERN within 500ms": the pattern is everything before the last "within".
ExpectStep ParseExpect(std::string_view argument, bool negated, TextEncoding encoding) {
    // Searching from the end lets the pattern itself contain " within ". A missing pattern also
    // ends up here, because the trimmed argument then has no blank before the word.
    const std::size_t at = argument.rfind(" within ");
    if (at == std::string_view::npos)
        Fault("「within 時間」がありません（例: expect OK\\r\\n within 500ms）");
    return ExpectStep{ParseBytes(Trim(argument.substr(0, at)), encoding),
                      ParseTime(Trim(argument.substr(at + 8))), negated};
}

std::string ParseTestName(std::string_view argument) {
    // The length check refuses a lone quote, which would otherwise pass as both the opening and
    // the closing one.
    if (argument.size() < 2 || argument.front() != '"' || argument.back() != '"') {
        Fault("テスト名は \"名前\" のように引用符で囲みます");
    }
    const std::string_view name = argument.substr(1, argument.size() - 2);
    if (name.empty()) Fault("テスト名が空です");
    return std::string(name);
}

// Both bounds are inclusive. For an unsigned type a minus sign already fails in ParseNumber.
template <typename Number>
Number ParseCount(std::string_view text, Number least, Number most, const char* what) {
    const auto value = ParseNumber<Number>(text);
    if (!value || *value < least || *value > most) {
        Fault(std::string(what) + "「" + std::string(text) + "」は " + std::to_string(least) +
              " から " + std::to_string(most) + " の数で書きます");
    }
    return *value;
}

std::uint32_t ParsePurge(std::string_view argument) {
    if (argument == "rx") return comm::PURGE_RXCLEAR;
    if (argument == "tx") return comm::PURGE_TXCLEAR;
    Fault("purge の後には rx か tx を書きます");
}

void ExpectNoArgument(std::string_view command, std::string_view argument) {
    if (!argument.empty()) Fault(std::string(command) + " の後には何も書きません");
}

bool IsSetting(std::string_view command) {
    return command == "line" || command == "cts" || command == "dsr" || command == "rts" ||
           command == "dtr";
}

// Checked on every line, comments included, so that a file in another
// encoding is refused at its first bad line rather than sent as garbage.
bool IsValidUtf8(std::string_view text) {
    return EncodeText(TextEncoding::Utf8, text).has_value();
}

class Parser {
  public:
    explicit Parser(const SequenceDefaults& defaults) : defaults_(defaults) {
        sequence_.port = defaults.port;
        sequence_.settings = defaults.settings;
        blocks_.push_back({0, &sequence_.steps});
    }

    void Read(int number, std::string_view line) {
        if (!IsValidUtf8(line)) Fault("UTF-8 として正しくない文字があります");
        line = Trim(line);
        // Only a # at the front makes a comment; further along it is part of the argument.
        if (line.empty() || line.front() == '#') return;
        const auto [command, argument] = SplitWord(line);
        if (command == "port") return SetPort(argument);
        // Until the first step, settings are written straight into the values the port is opened
        // with.
        if (IsSetting(command) && !begun_) {
            return Settings(command, argument).ApplyTo(sequence_.settings);
        }
        // Handled ahead of the steps, since it closes a block and adds nothing to the list.
        if (command == "end") return End(argument);
        begun_ = true;
        Step step{number, std::string(line), ParseAction(command, argument)};
        if (std::holds_alternative<RepeatStep>(step.action)) {
            // Stored first, so that the block points at the list inside the stored step, not the
            // local one. That address holds while the block is open: new steps go to the innermost
            // list, so the one containing this repeat does not grow until its end.
            Current().push_back(std::move(step));
            blocks_.push_back({number, &std::get<RepeatStep>(Current().back().action).steps});
        } else {
            Current().push_back(std::move(step));
        }
    }

    Sequence Finish() {
        if (blocks_.size() > 1) {
            // Thrown with its own line, that of the innermost repeat left open, because no line is
            // being read any more.
            throw SequenceError(blocks_.back().line, "repeat に対応する end がありません");
        }
        return std::move(sequence_);
    }

  private:
    struct Block {
        int line;
        std::vector<Step>* steps;
    };

    std::vector<Step>& Current() { return *blocks_.back().steps; }

    void SetPort(std::string_view argument) {
        // The session opens one port before the first step, so a later change could not take
        // effect.
        if (begun_) Fault("port は最初の手順より前に書きます");
        sequence_.port = ParseCount<int>(argument, 1, 255, "ポート番号");
    }

    void End(std::string_view argument) {
        ExpectNoArgument("end", argument);
        // The bottom block must not be popped, as Current needs one.
        if (blocks_.size() == 1) Fault("end に対応する repeat がありません");
        if (Current().empty()) Fault("repeat と end の間に手順がありません");
        blocks_.pop_back();
    }

    LineStep Settings(std::string_view command, std::string_view argument) {
        return command == "line" ? ParseLine(argument) : ParseControl(command, argument);
    }

    run::Action ParseAction(std::string_view command, std::string_view argument) {
        // Reached by a setting only after the first step; it then becomes a step applied to the
        // open port.
        if (IsSetting(command)) return Settings(command, argument);
        if (command == "send") return SendStep{ParseBytes(argument, defaults_.encoding)};
        if (command == "send-memory") return SendStep{Memory(argument)};
        if (command == "expect") return ParseExpect(argument, false, defaults_.encoding);
        if (command == "expect-not") return ParseExpect(argument, true, defaults_.encoding);
        if (command == "wait") return WaitStep{ParseTime(argument)};
        if (command == "break") return BreakStep{ParseTime(argument)};
        if (command == "purge") return PurgeStep{ParsePurge(argument)};
        if (command == "echo") return EchoStep{std::string(argument)};
        if (command == "xoff" || command == "xon") {
            ExpectNoArgument(command, argument);
            return EscapeStep{command == "xoff" ? comm::SETXOFF : comm::SETXON};
        }
        if (command == "test") {
            // The runner starts cases only from top-level steps and does nothing for a test met
            // inside a repeat.
            if (blocks_.size() > 1) Fault("test は repeat の中には書けません");
            return TestStep{ParseTestName(argument)};
        }
        if (command == "repeat") {
            // The list starts empty; Read opens a block on it and the following lines fill it.
            return RepeatStep{ParseCount<std::uint64_t>(argument, 1, kMostRepeats, "回数"), {}};
        }
        Fault("「" + std::string(command) + "」という命令はありません");
    }

    Bytes Memory(std::string_view argument) {
        const int number = ParseCount<int>(argument, 1, 4, "メモリ番号");
        // Memories are numbered from 1 and the array from 0, so M4 is index 3.
        const std::string& stored = defaults_.memories[static_cast<std::size_t>(number - 1)];
        if (stored.empty()) Fault("M" + std::to_string(number) + " は Tarvik.ini に入っていません");
        // As the window's buttons M1 to M4 send it: in the chosen encoding.
        try {
            return ParseSendText(StoredSendText(defaults_.encoding, stored));
        } catch (const std::runtime_error& e) {
            Fault("M" + std::to_string(number) + " の送信テキストが正しくありません (" + e.what() +
                  ")");
        }
    }

    // Held by reference, so the caller's defaults must outlive the parser.
    const SequenceDefaults& defaults_;
    Sequence sequence_;
    std::vector<Block> blocks_;
    bool begun_ = false;  // a step other than a setting has been read
};

}  // namespace

SequenceError::SequenceError(int line, const std::string& reason)
    : std::runtime_error(std::to_string(line) + "行目: " + reason), line_(line) {}

// Tests whether a field is present, not its value, so "cts off", stored as 0, still overwrites an
// earlier 1. The parser uses it before the open and the runner after it.
void LineStep::ApplyTo(LineSettings& settings) const {
    if (baudRate) settings.BaudRate = *baudRate;
    if (parity) settings.Parity = *parity;
    if (byteSize) settings.ByteSize = *byteSize;
    if (stopBits) settings.StopBits = *stopBits;
    if (ctsFlow) settings.OutxCtsFlow = *ctsFlow;
    if (dsrFlow) settings.OutxDsrFlow = *dsrFlow;
    if (rtsControl) settings.RtsControl = *rtsControl;
    if (dtrControl) settings.DtrControl = *dtrControl;
}

Sequence ParseSequence(std::string_view text, const SequenceDefaults& defaults) {
    // A byte order mark would otherwise stick to the first word and make its command unknown.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Parser parser(defaults);
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        const std::size_t end = std::min(text.find('\n'), text.size());
        try {
            parser.Read(number, text.substr(0, end));
        } catch (const LineFault& fault) {
            throw SequenceError(number, fault.reason);
        }
        // Skips the newline as well, cut to what is left for a last line without one. For "port 9"
        // and a newline, end is 6 and 7 characters go; a newline at the very end starts no further
        // line.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return parser.Finish();
}

}  // namespace tarvik::run
