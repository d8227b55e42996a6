#include "MonitorThread/LineControlMemory.h"

#include "MonitorThread/CommMessages.h"
#include "platform/comm/CommConstants.h"

namespace tarvik {

void LineControlMemory::Note(const ThreadMessage& command) {
    if (command.message != WM_COMM_COMMAND || command.wParam != COMM_CMD_ESCAPE) return;
    const auto function = static_cast<comm::DWORD>(command.lParam);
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
    for (const auto& control : {dtr_, rts_, break_, xoff_}) {
        if (control) port.EscapeCommFunction(*control);
    }
}

}  // namespace tarvik
