#pragma once

// Send texts and the text encoding chosen for typed characters. Typed
// characters become bytes in that encoding; escapes stay the bytes they name,
// since the parser reads them after the encoding. The stored texts are kept
// in the settings file in CP932 whatever the encoding, so a text CP932 cannot
// hold is refused when it is stored.

#include <string>
#include <string_view>

#include "platform/codepage/TextEncoding.h"

namespace tarvik {

// The send text of what the user typed (UTF-8), ready for ParseSendText.
// Throws std::runtime_error naming a character the encoding cannot hold.
std::string TypedSendText(TextEncoding encoding, std::string_view utf8);

// A typed text as a stored text (CP932). Throws std::runtime_error naming a
// character CP932 cannot hold.
std::string StoredTextOf(std::string_view utf8);

// The send text of a stored text (CP932) in the chosen encoding. With CP932
// the stored bytes are sent as they are, as they always were. Throws
// std::runtime_error naming a character the encoding cannot hold.
std::string StoredSendText(TextEncoding encoding, const std::string& stored);

}  // namespace tarvik
