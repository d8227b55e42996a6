#include "platform/comm/ErrnoTable.h"

#include <array>
#include <cerrno>

namespace tarvik::comm {

namespace {

// Win32 codes used below (<windows.h> is not included here).
constexpr DWORD kInvalidFunction = 1;
constexpr DWORD kFileNotFound = 2;
constexpr DWORD kAccessDenied = 5;
constexpr DWORD kNotEnoughMemory = 8;
constexpr DWORD kDevNotExist = 55;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kDiskFull = 112;
constexpr DWORD kRetry = 1237;

// A Windows open of a port in use fails with access denied, so EBUSY does too.
constexpr std::array<ErrnoMeaning, 13> kErrnoMeanings{{
    {ENOENT, kFileNotFound, "デバイスがありません"},
    {EACCES, kAccessDenied, "デバイスを開く権限がありません"},
    {EPERM, kAccessDenied, "この操作は許可されていません"},
    {EBUSY, kAccessDenied, "デバイスは他のプログラムが使用中です"},
    {EIO, kWin32CodeOfOtherErrno, "デバイスが応答しません。取り外された可能性があります"},
    {ENXIO, kDevNotExist, "デバイスが接続されていません"},
    {ENODEV, kDevNotExist, "デバイスが見つかりません。取り外された可能性があります"},
    {EINVAL, kInvalidParameter, "デバイスがこの要求を受け付けません"},
    {ENOTTY, kInvalidFunction, "シリアルポートではありません"},
    {EAGAIN, kRetry, "デバイスが一時的に応答できません"},
    {ENOSPC, kDiskFull, "空き領域がありません"},
    {ENOMEM, kNotEnoughMemory, "メモリが不足しています"},
    {EINTR, kWin32CodeOfOtherErrno, "処理が割り込まれました"},
}};

}  // namespace

std::span<const ErrnoMeaning> ErrnoMeanings() {
    return kErrnoMeanings;
}

const ErrnoMeaning* FindErrnoMeaning(int error) {
    for (const ErrnoMeaning& row : kErrnoMeanings) {
        if (row.error == error) return &row;
    }
    return nullptr;
}

}  // namespace tarvik::comm
