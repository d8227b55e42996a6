/*
 * Builds the engine's 8-bit texts from UTF-8. The fixed ones are converted together on the first
 * call of Texts and shared afterwards, while the functions that add a reason, a detail or a
 * device's name put a new string together on each call. A fixed text must convert or an exception
 * is thrown; a name from outside loses just the characters that cannot be converted.
 */
#include "MonitorThread/EngineTexts.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "MonitorThread/CommandCaptions.h"
#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"

namespace tarvik {

namespace {

std::string Convert(std::string_view utf8) {
    auto text = Utf8ToCp932(utf8);
    if (!text) throw std::logic_error("engine text without a CP932 form: " + std::string(utf8));
    return std::move(*text);
}

// The designated initialisers have to follow the field order of EngineTexts, so a new field goes
// in the same place in both. The order of lineErrors is also the order shown: with CE_BREAK and
// CE_FRAME both set, the break text comes first.
EngineTexts ConvertAll() {
    using namespace comm;
    return EngineTexts{
        .openFailed = Convert("COMポートがオープンできません"),
        .getCommStateFailed = Convert("デバイス設定の取得に失敗しました"),
        .setCommStateFailed = Convert("デバイスの設定に失敗しました"),
        .setTimeoutsFailed = Convert("タイムアウトの設定に失敗しました"),
        .setMaskFailed = Convert("受信イベント監視の設定に失敗しました"),
        .engineFailed = Convert("通信監視中に異常が発生したため中断しました"),
        .deviceRemoved = Convert("デバイスが取り外されました。再接続を待っています"),
        .reconnected = Convert("再接続しました"),
        .otherDevice = Convert("別のデバイスが接続されています"),
        .lineErrors = {{
            // The comma of the first text is the half-width ideographic comma U+FF64.
            {CE_MODE, Convert("要求されたモードがサポートされていないか､ハンドルが無効です")},
            {CE_BREAK, Convert("ハードウェアがブレーク条件を検出しました")},
            {CE_FRAME, Convert("ハードウェアがフレーミングエラーを検出しました")},
            {CE_IOE, Convert("デバイスとの通信中にI/Oエラーが発生しました")},
            {CE_OOP, Convert("パラレルデバイスが用紙切れであることを警告しました")},
            {CE_OVERRUN, Convert("文字バッファがいっぱいです")},
            {CE_RXOVER, Convert("入力バッファのオーバーフローが発生しました")},
            {CE_RXPARITY, Convert("ハードウェアがパリティーエラーを検出しました")},
            {CE_TXFULL, Convert("出力バッファがいっぱいです")},
            {CE_DNS, Convert("パラレルデバイスが選択されていません")},
            {CE_PTO, Convert("パラレルデバイス上でタイムアウトになりました")},
        }},
        .monitoringStarted = Convert("監視開始"),
        .monitoringStopped = Convert("監視終了"),
        .failed = Convert("に失敗しました"),
        .purge = Convert(kPurgeCaption),
        .purgeParts = {Convert("送信中止"), Convert("受信中止"), Convert("送信バッファ"),
                       Convert("受信バッファ")},
        .writeRefused = Convert("送信できません"),
        .writeEnded = Convert("送信が途中で終わりました: 送信済み "),
        .queuedDropped = Convert("送信待ちのデータを破棄しました: "),
        .bytesUnit = Convert(" バイト"),
        .holdNames = {Convert("CTS 待ち"), Convert("DSR 待ち"), Convert("RLSD 待ち"),
                      Convert("XOFF 受信待ち"), Convert("XOFF 送信済み")},
        .holdOn = Convert(" 開始"),
        .holdOff = Convert(" 解除"),
    };
}

}  // namespace

std::string WithReason(const std::string& fixed) {
    static const std::string open = Convert("（");
    static const std::string close = Convert("）");
    // Reads the last error, so a caller must come here before another call can replace it.
    std::string reason = comm::LastErrorText().value_or("");
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    // Without this an empty reason would show as an empty pair of parentheses.
    if (reason.empty()) return fixed;
    return fixed + open + reason + close;
}

std::string NameText(std::string_view utf8) {
    // The loop below runs just for a name with at least one character that does not convert.
    if (auto whole = Utf8ToCp932(utf8)) return std::move(*whole);
    std::string text;
    for (std::size_t i = 0; i < utf8.size();) {
        // One UTF-8 character at a time: its length from its lead byte.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // A lead byte of 0xE3 gives 3. A stray continuation byte, below 0xC0, counts as 1, so the
        // loop moves on even through malformed input.
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        text += Utf8ToCp932(utf8.substr(i, length)).value_or("?");
        i += length;
    }
    return text;
}

std::string WithDetail(const std::string& fixed, std::string_view utf8Detail) {
    static const std::string open = Convert("（");
    static const std::string close = Convert("）");
    return fixed + open + NameText(utf8Detail) + close;
}

std::string OtherHolderText(std::string_view utf8Device, std::string_view utf8Holder) {
    // Joined in UTF-8 first, so the names and the fixed words go through one conversion.
    return NameText(std::string(utf8Device) + "は " + std::string(utf8Holder) +
                    " も開いています。受信データが失われる可能性があります");
}

const EngineTexts& Texts() {
    // Initialised once even if several threads arrive together; if a conversion throws, the next
    // call tries again.
    static const EngineTexts texts = ConvertAll();
    return texts;
}

}  // namespace tarvik
