#include "MonitorThread/EngineEvents.h"

#include <array>

#include "MonitorThread/EngineTexts.h"
#include "platform/comm/CommConstants.h"

namespace tarvik {

std::string EscapeText(comm::DWORD function) {
    // The captions of the line-control buttons; RESETDEV has no button.
    switch (function) {
        case comm::SETDTR:
            return "DTR ON";
        case comm::CLRDTR:
            return "DTR OFF";
        case comm::SETRTS:
            return "RTS ON";
        case comm::CLRRTS:
            return "RTS OFF";
        case comm::SETXON:
            return "XON";
        case comm::SETXOFF:
            return "XOFF";
        case comm::SETBREAK:
            return "SET BR";
        case comm::CLRBREAK:
            return "CLR BR";
        case comm::RESETDEV:
            return "RESETDEV";
        default:
            return "EscapeCommFunction " + std::to_string(function);
    }
}

std::string PurgeText(comm::DWORD flags) {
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
        if (((before ^ after) & mask) == 0) continue;
        texts.push_back(Texts().holdNames[bit] +
                        ((after & mask) != 0 ? Texts().holdOn : Texts().holdOff));
    }
    return texts;
}

}  // namespace tarvik
