#include "platform/comm/posix/PosixError.h"

#include <iconv.h>
#include <langinfo.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/SystemError.h"

namespace tarvik::comm::posix {

namespace {

struct ErrnoRow {
    int error;
    std::string_view text;  // UTF-8
};

// Our own texts for the errno values a serial device gives.
constexpr std::array<ErrnoRow, 13> kErrnoTexts{{
    {ENOENT, "デバイスがありません"},
    {EACCES, "デバイスを開く権限がありません"},
    {EPERM, "この操作は許可されていません"},
    {EBUSY, "デバイスは他のプログラムが使用中です"},
    {EIO, "デバイスが応答しません。取り外された可能性があります"},
    {ENXIO, "デバイスが接続されていません"},
    {ENODEV, "デバイスが見つかりません。取り外された可能性があります"},
    {EINVAL, "デバイスがこの要求を受け付けません"},
    {ENOTTY, "シリアルポートではありません"},
    {EAGAIN, "デバイスが一時的に応答できません"},
    {ENOSPC, "空き領域がありません"},
    {ENOMEM, "メモリが不足しています"},
    {EINTR, "処理が割り込まれました"},
}};

// The system's text for `error`, in the locale's encoding, as UTF-8. A text
// that does not convert is not guessed at: nothing is given then.
std::string SystemTextUtf8(int error) {
    char buffer[256] = {};
    // The GNU strerror_r gives a pointer that may or may not be `buffer`.
    const std::string text = strerror_r(error, buffer, sizeof buffer);
    const char* codeset = nl_langinfo(CODESET);
    if (std::strcmp(codeset, "UTF-8") == 0) return text;
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) return {};
    out.resize(out.size() - outLeft);
    return out;
}

std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string ErrnoName(int error) {
    if (const char* name = strerrorname_np(error)) return name;
    return std::to_string(error);
}

std::string ErrnoText(int error) {
    for (const ErrnoRow& row : kErrnoTexts) {
        if (row.error == error)
            return ProgramText(std::string(row.text) + " (" + ErrnoName(error) + ")");
    }
    std::string system = SystemTextUtf8(error);
    if (system.empty()) system = "システムエラー " + std::to_string(error);
    return ProgramText(system + " (" + ErrnoName(error) + ")");
}

std::string ProgramText(std::string_view utf8) {
    if (auto whole = Utf8ToCp932(utf8)) return std::move(*whole);
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length =
            std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const auto piece = Utf8ToCp932(utf8.substr(at, length));
        text += piece ? *piece : "?";
        at += length;
    }
    return text;
}

bool FailWithErrno(int error) {
    SetLastError(ErrnoError(error));
    return false;
}

bool FailWithErrno(int error, std::string_view utf8Text) {
    SetLastError({ErrorKind::Errno, static_cast<DWORD>(error), ProgramText(utf8Text)});
    return false;
}

bool FailInvalid(std::string_view utf8Reason) {
    SetLastError({ErrorKind::Refused, ERROR_INVALID_PARAMETER, ProgramText(utf8Reason)});
    return false;
}

bool FailUnsupported(std::string_view utf8Reason) {
    SetLastError({ErrorKind::Unsupported, ERROR_INVALID_PARAMETER, ProgramText(utf8Reason)});
    return false;
}

std::string CodeText(DWORD code) {
    switch (code) {
        case ERROR_OPERATION_ABORTED:
            return ProgramText("入出力操作は中止されました");
        case ERROR_IO_INCOMPLETE:
            return ProgramText("入出力操作はまだ完了していません");
        case ERROR_IO_PENDING:
            return ProgramText("入出力操作を実行中です");
        case ERROR_INVALID_PARAMETER:
            return ProgramText("パラメーターが間違っています");
        default:
            return {};
    }
}

SystemError ErrnoError(int error) {
    return {ErrorKind::Errno, static_cast<DWORD>(error), ErrnoText(error)};
}

SystemError CodeError(DWORD code) {
    return {ErrorKind::Win32, code, CodeText(code)};
}

bool FailWithCode(DWORD code) {
    SetLastError(code, CodeText(code));
    return false;
}

}  // namespace tarvik::comm::posix
