#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

// How the receive log shows its bytes; the value is the index of the tab.
// dmTimeline has no tokens: its rows are made from the log's arrival times
// and events (loglayout/TimelineRows.h).
enum TLogDisplayMode { dmHex = 0, dmCharacter = 1, dmText = 2, dmTimeline = 3 };

// The token one byte contributes to the rendering in the given mode:
//   dmHex        two uppercase hexadecimal digits and a space ("0D ");
//   dmCharacter  "[NULL] " ... "[US] " for 0x00 to 0x1F, "[SP] " for 0x20,
//                the character and a space for 0x21 to 0x7E, and as in
//                dmHex for 0x7F to 0xFF;
//   dmText       the byte itself.
// The view points into a static table and stays valid for the whole run.
std::string_view LogToken(std::uint8_t byte, TLogDisplayMode mode);

// Appends the rendering of one log entry, the tokens of its bytes in order
// with nothing between or after them, to out.
void AppendLogEntry(std::string& out, std::span<const std::uint8_t> entry, TLogDisplayMode mode);

// The rendering of one log entry as a new text.
std::string FormatLogEntry(std::span<const std::uint8_t> entry, TLogDisplayMode mode);

}  // namespace tarvik
