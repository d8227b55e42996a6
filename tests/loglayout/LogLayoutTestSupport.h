#pragma once

// Helpers shared by the log view tests: logs of random chunks and the
// expected renderings.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"

namespace tarvik::test {

using Bytes = std::vector<std::uint8_t>;

Bytes AllByteValues();
// A log whose blocks are a few dozen bytes and whose memory holds only a few of
// them, so that most of a test's bytes are read back from its file and
// characters, line breaks and tokens straddle block boundaries.
ReceiveLog::Options LogOverFile();
// Splits `bytes` into chunks of random sizes (empty ones included) and appends
// them to `log`.
void AppendInRandomChunks(ReceiveLog& log, const Bytes& bytes, std::mt19937& random);
// The rendering of the whole log: the concatenation of FormatLogEntry of every entry.
std::string Rendering(const ReceiveLog& log, TLogDisplayMode mode);
std::u16string Widen(const std::string& ascii);
std::string Utf8(const std::u16string& text);
// UTF-16 of well-formed UTF-8 text (surrogate pairs outside the BMP).
std::u16string Utf16(const std::string& utf8);
// A test name from a case's description: what is not a letter or digit as '_'.
std::string CaseName(const char* description);
// The name of a parameterized case whose parameter has a `name`.
template <typename TestParamInfo>
std::string ParamCaseName(const TestParamInfo& info) {
    return CaseName(info.param.name);
}
// The text of each row, a line break as "\r\n".
std::vector<std::u16string> RowTexts(const LogLayout& layout);

}  // namespace tarvik::test
