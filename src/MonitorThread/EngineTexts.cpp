#include "MonitorThread/EngineTexts.h"

#include <iconv.h>

#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/comm/CommConstants.h"

namespace tarvik {

namespace {

std::optional<std::string> Utf8ToWindowCodePage(std::string_view utf8) {
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(utf8);
    std::string out(in.size() * 2 + 1, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

std::string Convert(std::string_view utf8) {
    auto text = Utf8ToWindowCodePage(utf8);
    if (!text) throw std::logic_error("engine text without a CP932 form: " + std::string(utf8));
    return std::move(*text);
}

EngineTexts ConvertAll() {
    using namespace comm;
    return EngineTexts{
        .openFailed = Convert("COMポートがオープンできません"),
        .getCommStateFailed = Convert("デバイス設定の取得に失敗しました"),
        .setCommStateFailed = Convert("デバイスの設定に失敗しました"),
        .setTimeoutsFailed = Convert("タイムアウトの設定に失敗しました"),
        .setMaskFailed = Convert("受信イベント監視の設定に失敗しました"),
        .engineFailed = Convert("通信監視中に異常が発生したため中断しました"),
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
    };
}

}  // namespace

const EngineTexts& Texts() {
    static const EngineTexts texts = ConvertAll();
    return texts;
}

}  // namespace tarvik
