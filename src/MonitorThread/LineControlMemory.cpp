/*
 * Remembers the last function given for each of four line controls and replays them to a port.
 * Opposite functions share a slot, so SETDTR followed by CLRDTR leaves just CLRDTR.
 */
#include "MonitorThread/LineControlMemory.h"

#include "platform/comm/CommConstants.h"

namespace tarvik {

void LineControlMemory::Note(const EngineCommand& command) {
    const auto* escape = std::get_if<EscapeCommand>(&command);
    if (!escape) return;
    const comm::DWORD function = escape->function;
    switch (function) {
        case comm::SETDTR:
        case comm::CLRDTR:
            dtr_ = function;
            return;
        case comm::SETRTS:
        case comm::CLRRTS:
            rts_ = function;
            return;
        case comm::SETBREAK:
        case comm::CLRBREAK:
            break_ = function;
            return;
        case comm::SETXOFF:
        case comm::SETXON:
            xoff_ = function;
            return;
        default:
            return;
    }
}

void LineControlMemory::Restore(comm::CommPort& port) const {
    // The order is fixed, whatever order the commands came in; a control never noted is skipped.
    for (const auto& control : {dtr_, rts_, break_, xoff_}) {
        if (control) port.EscapeCommFunction(*control);
    }
}

}  // namespace tarvik
