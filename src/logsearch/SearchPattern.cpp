/*
 * Encodes the find text first; the send-text parser then reads escapes from the encoded bytes.
 */
#include "logsearch/SearchPattern.h"

#include "sendtext/SendText.h"

namespace tarvik {

SearchPattern ParseSearchPattern(TextEncoding encoding, std::string_view utf8, bool matchCase) {
    return {ParseSendText(EncodeTextOrThrow(encoding, utf8)), matchCase};
}

}  // namespace tarvik
