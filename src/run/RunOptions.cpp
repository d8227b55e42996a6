/*
 * Turns the argument list into a RunOptions, or throws UsageError on the first argument it cannot
 * use. A single loop walks the arguments by index, and an option that takes a value moves that
 * index itself, so its value is not read again as an option. Whether a sequence was named can only
 * be judged after the loop. The help text is kept here beside the options it describes.
 */
#include "run/RunOptions.h"

#include <charconv>

namespace tarvik::run {

namespace {

// The number must fill the whole text: "9x" stops from_chars early and "300" parses but is out of
// range, so both are refused.
int ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 255) {
        throw UsageError("--port には 1 から 255 の番号を指定します: " + std::string(text));
    }
    return port;
}

}  // namespace

RunOptions ParseRunOptions(std::span<const std::string_view> args) {
    RunOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Steps i onto the value, so it must be called just once per option. The value is taken as
        // it stands, even if it begins with a dash.
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size()) throw UsageError(std::string(arg) + " の値がありません");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--port") {
            options.port = ParsePort(value());
        } else if (arg == "--junit") {
            options.junit = std::filesystem::path(value());
        } else if (arg == "--log") {
            // This test has to follow the known options, since it would catch them too.
            options.log = std::filesystem::path(value());
        } else if (arg.starts_with("-")) {
            throw UsageError("知らないオプションです: " + std::string(arg));
        } else if (!options.sequence.empty()) {
            throw UsageError("シーケンスファイルは一つだけ指定します: " + std::string(arg));
        } else {
            options.sequence = std::filesystem::path(arg);
        }
    }
    // Help needs no sequence, but it does not end the loop: an unknown option after --help still
    // throws.
    if (options.sequence.empty() && !options.help) {
        throw UsageError("シーケンスファイルを指定してください");
    }
    return options;
}

std::string UsageText() {
    return R"(使い方: tarvik-run シーケンス [--port N] [--junit ファイル] [--log ファイル] [--quiet]

シーケンスファイルの手順でシリアルポートを試験します。ポートは Tarvik と同じく
排他で開き、通信設定と M1〜M4 の既定値は Tarvik.ini から読みます。入力した文字は
Tarvik.ini の文字コード ([Text] Encoding、既定は CP932) で送ります。
  --port N         シーケンスと Tarvik.ini のポート番号に代えて COMN を使う
  --junit ファイル  結果を JUnit XML で書く
  --log ファイル    受信したバイトをテキストモードの保存と同じ形で書く
  --quiet          失敗と結果の要約だけを表示する
  --help           この説明を表示する
終了コード: 0 すべての確認が成功、1 確認が失敗、2 シーケンスかポートの誤り。

Usage: tarvik-run SEQUENCE [--port N] [--junit FILE] [--log FILE] [--quiet]

Runs the steps of a sequence file against a serial port. The port is opened
exclusively as Tarvik opens it; line settings and M1 to M4 default to the
values in Tarvik.ini, and typed characters are sent in its text encoding
([Text] Encoding, CP932 by default).
  --port N       use COMN instead of the port of the sequence and Tarvik.ini
  --junit FILE   write the result as JUnit XML
  --log FILE     write every received byte as Tarvik's text mode saves them
  --quiet        print only failures and the summary
  --help         print this help
Exit status: 0 every check passed, 1 a check failed, 2 the sequence or the
port is wrong.

Sequence steps / 手順:
  port 9 | line 115200 8N1 | cts on|off | dsr on|off
  rts on|off|handshake|toggle | dtr on|off|handshake
  send AT\r | send-memory 1
  expect OK\r\n within 500ms | expect-not ERROR within 200ms
  wait 100ms | break 250ms | xoff | xon | purge rx | purge tx
  test "name" | repeat 100 ... end | echo text | # comment
)";
}

}  // namespace tarvik::run
