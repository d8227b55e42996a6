/*
 * Words the timeline texts for commands, ended writes, dropped bytes and hold changes. The fixed
 * wording comes from Texts(), apart from the escape commands, which are named by their button
 * captions or by text written here.
 */
#include "MonitorThread/EngineEvents.h"

#include <algorithm>
#include <array>

#include "MonitorThread/CommandCaptions.h"
#include "MonitorThread/EngineTexts.h"
#include "platform/comm/CommConstants.h"

namespace tarvik {

namespace {

constexpr bool IsAscii(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    }
    return true;
}

// The engine's texts are CP932 and the captions UTF-8: only in ASCII are
// the two the same bytes.
static_assert(std::all_of(kEscapeButtons.begin(), kEscapeButtons.end(),
                          [](const CaptionCode& button) { return IsAscii(button.caption); }));

}  // namespace

std::string EscapeText(comm::DWORD function) {
    for (const CaptionCode& button : kEscapeButtons) {
        if (button.code == function) return button.caption;
    }
    // RESETDEV has no button.
    if (function == comm::RESETDEV) return "RESETDEV";
    // Any other code is shown by its number, so 42 gives "EscapeCommFunction 42".
    return "EscapeCommFunction " + std::to_string(function);
}

std::string PurgeText(comm::DWORD flags) {
    // The order must match Texts().purgeParts, which is read with the same index. PURGE_TXABORT
    // with PURGE_TXCLEAR adds part 0 after a colon and part 2 after a comma; flags of 0 leave the
    // heading alone.
    constexpr std::array<comm::DWORD, 4> kBits{comm::PURGE_TXABORT, comm::PURGE_RXABORT,
                                               comm::PURGE_TXCLEAR, comm::PURGE_RXCLEAR};
    std::string text = Texts().purge;
    const char* separator = ": ";
    for (std::size_t i = 0; i < kBits.size(); ++i) {
        if ((flags & kBits[i]) == 0) continue;
        text += separator;
        text += Texts().purgeParts[i];
        separator = ", ";
    }
    return text;
}

std::string WriteEndedText(std::uint64_t written, std::uint64_t requested) {
    return Texts().writeEnded + std::to_string(written) + " / " + std::to_string(requested) +
           Texts().bytesUnit;
}

std::string QueuedDroppedText(std::uint64_t bytes) {
    return Texts().queuedDropped + std::to_string(bytes) + Texts().bytesUnit;
}

std::vector<std::string> HoldChangeTexts(comm::DWORD before, comm::DWORD after) {
    std::vector<std::string> texts;
    for (std::size_t bit = 0; bit < Texts().holdNames.size(); ++bit) {
        const comm::DWORD mask = comm::DWORD{1} << bit;
        // The exclusive or keeps the bits that differ: going from 1 to 2 gives holdOff for bit 0
        // and holdOn for bit 1. Equal values give an empty list, and bits beyond the named ones
        // are ignored.
        if (((before ^ after) & mask) == 0) continue;
        texts.push_back(Texts().holdNames[bit] +
                        ((after & mask) != 0 ? Texts().holdOn : Texts().holdOff));
    }
    return texts;
}

}  // namespace tarvik
