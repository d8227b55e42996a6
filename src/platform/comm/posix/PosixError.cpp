/*
 * Turns errno values and Win32 codes into error records with text in the program's code page, and
 * stores them as the last error. Text for an errno value is looked up in the program's own table
 * first, then taken from the system, then reduced to the bare number. The failing helpers return
 * false, so a caller can record the error and return in one statement.
 */
#include "platform/comm/posix/PosixError.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/codepage/Cp932.h"
#include "platform/comm/CommConstants.h"
#include "platform/comm/ErrnoTable.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/PortMessages.h"

namespace tarvik::comm::posix {

namespace {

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
    // Four output bytes for each input byte, plus four spare: a 10-byte text gets 44.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    // Closed before the result is tested, so the failure path releases the descriptor too.
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) return {};
    // iconv has counted outLeft down; with 14 of 44 bytes left, the first 30 are the text.
    out.resize(out.size() - outLeft);
    return out;
}

// A stray continuation byte (0x80 to 0xBF) counts as 1, so the loop in ProgramText moves forward
// on malformed input too.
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

Cp932Text ErrnoText(int error) {
    if (const ErrnoMeaning* meaning = FindErrnoMeaning(error)) {
        return ProgramText(std::string(meaning->text) + " (" + ErrnoName(error) + ")");
    }
    std::string system = SystemTextUtf8(error);
    if (system.empty()) system = messages::SystemErrorNumber(error);
    return ProgramText(system + " (" + ErrnoName(error) + ")");
}

// When the whole text does not convert, it is converted one character at a time, so only the
// characters that fail become "?".
Cp932Text ProgramText(std::string_view utf8) {
    if (auto whole = Utf8ToCp932(utf8)) return Cp932Text::FromCp932(std::move(*whole));
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length =
            std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
        const auto piece = Utf8ToCp932(utf8.substr(at, length));
        text += piece ? *piece : "?";
        at += length;
    }
    return Cp932Text::FromCp932(std::move(text));
}

bool FailWithErrno(int error) {
    SetLastError(ErrnoError(error));
    return false;
}

// The given text replaces the usual one, but kind and code stay those of the errno value, so
// callers can still test for EBUSY, for example.
bool FailWithErrno(int error, std::string_view utf8Text) {
    SetLastError({ErrorKind::Errno, static_cast<DWORD>(error), ProgramText(utf8Text)});
    return false;
}

bool FailInvalid(std::string_view utf8Reason) {
    SetLastError({ErrorKind::Refused, ERROR_INVALID_PARAMETER, ProgramText(utf8Reason)});
    return false;
}

// Same code as FailInvalid; only the kind tells the two apart.
bool FailUnsupported(std::string_view utf8Reason) {
    SetLastError({ErrorKind::Unsupported, ERROR_INVALID_PARAMETER, ProgramText(utf8Reason)});
    return false;
}

Cp932Text CodeText(DWORD code) {
    switch (code) {
        case ERROR_OPERATION_ABORTED:
            return ProgramText(messages::kOperationAborted);
        case ERROR_IO_INCOMPLETE:
            return ProgramText(messages::kIoIncomplete);
        case ERROR_IO_PENDING:
            return ProgramText(messages::kIoPending);
        case ERROR_INVALID_PARAMETER:
            return ProgramText(messages::kInvalidParameter);
        default:
            // Other codes get an empty text; the code itself is still recorded.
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
