// The errors of the tty backend: their kinds, the Win32 code each stands
// for, and their Japanese texts in the program's code page, whatever the
// process locale.

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <utility>

#include "PortSteps.h"
#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/ErrnoTable.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/PosixError.h"

namespace tarvik::comm::testing {
namespace {

// Runs the test in `name` and puts the previous locale back.
class LocaleScope {
  public:
    // A null name only queries the locale. The answer is copied into a string because a later
    // setlocale call may overwrite the storage it points to.
    explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        // When the locale is missing, setlocale returns null and leaves the current one in force,
        // so the caller must check Ok() before relying on it.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Ok() const { return ok_; }

  private:
    std::string previous_;
    bool ok_ = false;
};

TEST(PosixError, ErrnoValuesOfSerialDevicesHaveOurTextsAndTheirWin32Codes) {
    for (const char* locale : {"C", "C.UTF-8", "ja_JP.UTF-8"}) {
        LocaleScope scope(locale);
        // A missing locale fails the test, but the remaining ones are still tried.
        if (!scope.Ok()) {
            ADD_FAILURE() << locale << " is not installed";
            continue;
        }
        for (const ErrnoMeaning& row : ErrnoMeanings()) {
            // The expected text is the row's text followed by the symbolic name, so the one for
            // EIO ends in " (EIO)".
            const std::string text =
                std::string(row.text) + " (" + posix::ErrnoName(row.error) + ")";
            SCOPED_TRACE(std::string(locale) + " " + text);
            // The call returns false and sets the last error, which the next three checks examine
            // as kind and errno, Win32 code, and text.
            EXPECT_FALSE(posix::FailWithErrno(row.error));
            EXPECT_TRUE(LastErrorIsErrno(row.error));
            EXPECT_EQ(GetLastError(), row.win32);
            EXPECT_EQ(LastErrorUtf8(), text);
        }
    }
}

// A port in use is refused as Windows refuses it; a device that stops
// answering is a general failure.
TEST(PosixError, BusyAndVanishedDevicesGiveTheWin32CodesOfAWindowsDriver) {
    // Two errno values may share one Win32 code: EBUSY and EACCES both become 5.
    const std::pair<int, DWORD> cases[] = {{EBUSY, 5}, {EACCES, 5}, {EIO, 31}, {ENOENT, 2}};
    for (const auto& [error, win32] : cases) {
        EXPECT_EQ(Win32CodeOfErrno(error), win32) << posix::ErrnoName(error);
    }
    EXPECT_EQ(Win32CodeOfErrno(EHOSTDOWN), kWin32CodeOfOtherErrno);
}

// EIO and ERROR_ACCESS_DENIED are both 5: the kind tells them apart.
TEST(PosixError, AnErrnoValueIsNeverReadAsTheWin32CodeWithItsNumber) {
    posix::FailWithErrno(EIO);
    EXPECT_EQ(LastError().kind, ErrorKind::Errno);
    // By the table EIO becomes 31, so a 5 here would mean that the raw errno had leaked through.
    EXPECT_NE(GetLastError(), 5u);
    SetLastError(5, Cp932Text::FromCp932("Access is denied."));
    EXPECT_EQ(LastError().kind, ErrorKind::Win32);
    EXPECT_EQ(GetLastError(), 5u);
}

TEST(PosixError, OtherValuesGetTheSystemsTextConvertedFromTheLocale) {
    for (const char* locale : {"C", "C.UTF-8"}) {
        LocaleScope scope(locale);
        ASSERT_TRUE(scope.Ok()) << locale;
        // EHOSTDOWN gets the catch-all Win32 code, and its text comes from the system. Both
        // locales have English messages, so one expected string serves for both.
        posix::FailWithErrno(EHOSTDOWN);
        EXPECT_TRUE(LastErrorIsErrno(EHOSTDOWN));
        EXPECT_EQ(LastErrorUtf8(), "Host is down (EHOSTDOWN)") << locale;
    }
}

TEST(PosixError, RefusalsAndOverlappedCodesCarryTheirKind) {
    struct Row {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        bool (*fail)();
        ErrorKind kind;
        DWORD win32;
        const char* text;
    };
    // The first two rows share ERROR_INVALID_PARAMETER, so only the kind and the text tell a
    // refused argument from a setting the device lacks.
    const Row rows[] = {
        {"refused argument", [] { return posix::FailInvalid("不明な指定です"); },
         ErrorKind::Refused, ERROR_INVALID_PARAMETER, "不明な指定です"},
        {"setting the device cannot do", [] { return posix::FailUnsupported("使えません"); },
         ErrorKind::Unsupported, ERROR_INVALID_PARAMETER, "使えません"},
        {"operation under way", [] { return posix::FailWithCode(ERROR_IO_PENDING); },
         ErrorKind::Win32, ERROR_IO_PENDING, "入出力操作を実行中です"},
        {"operation aborted", [] { return posix::FailWithCode(ERROR_OPERATION_ABORTED); },
         ErrorKind::Win32, ERROR_OPERATION_ABORTED, "入出力操作は中止されました"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(row.fail());
        EXPECT_EQ(LastError().kind, row.kind);
        EXPECT_EQ(GetLastError(), row.win32);
        EXPECT_EQ(LastErrorUtf8(), row.text);
    }
}

TEST(PosixError, DevicePathsWithCharactersCp932LacksStayReadable) {
    EXPECT_EQ(Cp932ToUtf8(posix::ProgramText("/dev/ttyUSB0 は使用中です").Bytes()),
              "/dev/ttyUSB0 は使用中です");
    // The emoji takes four bytes in UTF-8 but becomes a single question mark, while the katakana
    // after it survives the round trip.
    EXPECT_EQ(Cp932ToUtf8(posix::ProgramText("/tmp/😀/デバイス").Bytes()), "/tmp/?/デバイス");
}

}  // namespace
}  // namespace tarvik::comm::testing
