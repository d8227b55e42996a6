#pragma once

// The line controls the user set during a run (DTR, RTS, break, the XOFF
// hold), so that a port opened again after its device has gone is put back
// the way the user last left it.

#include <optional>

#include "MonitorThread/CommMessages.h"
#include "platform/comm/CommPort.h"

namespace tarvik {

class LineControlMemory {
  public:
    // Remembers the escape function of a command that carries one.
    void Note(const EngineCommand& command);
    // Gives each remembered control to the port again; one the port refuses
    // does not keep the others from being given.
    void Restore(comm::CommPort& port) const;

  private:
    std::optional<comm::DWORD> dtr_;
    std::optional<comm::DWORD> rts_;
    std::optional<comm::DWORD> break_;
    std::optional<comm::DWORD> xoff_;
};

}  // namespace tarvik
