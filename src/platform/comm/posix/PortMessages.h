#pragma once

// Every message the tty backend gives the user, in UTF-8: the calls convert
// them to the program's code page (ProgramText) when they set the last
// error. Errno values have theirs in ErrnoTable.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::comm::posix::messages {

// The Win32 codes of the overlapped model.
inline constexpr std::string_view kOperationAborted = "入出力操作は中止されました";
inline constexpr std::string_view kIoIncomplete = "入出力操作はまだ完了していません";
inline constexpr std::string_view kIoPending = "入出力操作を実行中です";
inline constexpr std::string_view kInvalidParameter = "パラメーターが間違っています";

// An errno value with neither our text nor a system text that converts.
std::string SystemErrorNumber(int error);

// Opening a port.
std::string NotAComPortName(std::string_view name);
std::string NoDeviceForPort(std::string_view name, int number);
// A program that holds a device, as the status names it: "cat (PID 4242)".
std::string HolderName(std::string_view program, long pid);
std::string HeldBy(std::string_view device, std::string_view program, long pid,
                   std::string_view lockFile);
std::string NoPermission(std::string_view device, std::string_view group);

// The calls of an open port.
inline constexpr std::string_view kCannotRestoreBefore = "（元の設定にも戻せません: ";
inline constexpr std::string_view kCannotRestoreAfter = "）";
inline constexpr std::string_view kNoRtsToggle =
    "このデバイスは RTS トグル（送信中だけ RTS オン）を使えません";
inline constexpr std::string_view kOnlyImmediateTimeouts =
    "すぐに戻る読み出しと時間制限のない書き込みだけが使えます";
inline constexpr std::string_view kOnlyRxCharEvent = "待てるイベントは EV_RXCHAR だけです";
inline constexpr std::string_view kNoEventMask = "待つイベントが設定されていません";
inline constexpr std::string_view kWaitPending = "イベント待ちはすでに実行中です";
inline constexpr std::string_view kNotThisPortsRecord = "このポートの操作の記録ではありません";
inline constexpr std::string_view kRtsOwnedBySettings = "RTS は回線設定で制御されています";
inline constexpr std::string_view kDtrOwnedBySettings = "DTR は回線設定で制御されています";
std::string UnknownEscapeFunction(std::uint32_t function);
inline constexpr std::string_view kUnknownPurge = "不明なクリアの指定です";

// Line settings refused before they reach the tty.
inline constexpr std::string_view kZeroSpeed = "速度 0 bit/s は使えません（回線が切断されます）";
inline constexpr std::string_view kFourDataBits =
    "このデバイスはデータビット 4 を使えません（5 から 8 まで）";
inline constexpr std::string_view kDataBitsRange = "データビットは 5 から 8 までです";
inline constexpr std::string_view kUnknownParity = "不明なパリティの指定です";
inline constexpr std::string_view kUnknownStopBits = "不明なストップビットの指定です";
inline constexpr std::string_view kOneAndAHalfStopBits =
    "ストップビット 1.5 はデータビット 5 のときだけ使えます";
inline constexpr std::string_view kTwoStopBitsWithFive =
    "データビット 5 ではストップビット 2 を使えません（1.5 になります）";
inline constexpr std::string_view kUnknownDtrControl = "不明な DTR 制御の指定です";
inline constexpr std::string_view kBinaryOnly = "バイナリモード以外は使えません";
inline constexpr std::string_view kNoDsrSensitivity =
    "DSR オフの間の受信データ破棄には対応していません";
inline constexpr std::string_view kNoStopAfterXoff = "XOFF 送信後の送信停止には対応していません";
inline constexpr std::string_view kNoErrorCharOrNull =
    "パリティエラー文字の置き換えと NUL の除去には対応していません";
inline constexpr std::string_view kNoAbortOnError =
    "回線エラーでの読み書きの中止には対応していません";
inline constexpr std::string_view kSameXonXoff = "XON 文字と XOFF 文字が同じです";
inline constexpr std::string_view kZeroXonXoff = "XON/XOFF 文字に 0 は使えません";

// Line settings the tty did not keep.
std::string DataBitsNotKept(std::string_view name);
std::string ParityNotKept(std::string_view name);
std::string StopBitsNotKept(std::string_view name);
inline constexpr std::string_view kCtsRtsNotKept = "このデバイスは CTS/RTS フロー制御を使えません";
inline constexpr std::string_view kParityCheckNotKept =
    "このデバイスは受信パリティチェックの設定を保てません";
inline constexpr std::string_view kXonXoffCharsNotKept = "このデバイスは XON/XOFF 文字を保てません";
std::string SpeedNotKept(std::uint32_t wanted, std::uint32_t kept);

}  // namespace tarvik::comm::posix::messages
