/*
 * Applies a run's line parameters to a port as a read, change and write back of its whole control
 * block.
 */
#include "MonitorThread/ApplyLineSettings.h"

#include <stdexcept>

#include "MonitorThread/EngineTexts.h"

namespace tarvik {

void ApplyLineSettings(comm::CommPort& port, const LineSettings& settings) {
    comm::DCB dcb;
    if (!port.GetCommState(dcb)) throw std::runtime_error(WithReason(Texts().getCommStateFailed));
    dcb.BaudRate = settings.BaudRate;
    dcb.Parity = settings.Parity;
    dcb.ByteSize = settings.ByteSize;
    dcb.StopBits = settings.StopBits;
    // The masks keep one bit of each output flow setting and two of each control setting, so an
    // RtsControl of 5 is stored as 1.
    dcb.fOutxCtsFlow = static_cast<comm::DWORD>(settings.OutxCtsFlow) & 1u;
    dcb.fOutxDsrFlow = static_cast<comm::DWORD>(settings.OutxDsrFlow) & 1u;
    dcb.fRtsControl = settings.RtsControl & 3u;
    dcb.fDtrControl = settings.DtrControl & 3u;
    if (!port.SetCommState(dcb)) throw std::runtime_error(WithReason(Texts().setCommStateFailed));
}

}  // namespace tarvik
