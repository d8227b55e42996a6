#pragma once

// The far end's pseudo-terminal: we write and read the master; the other
// program opens the slave through its path.
//
// We keep a slave descriptor of our own for the whole run. Without one the
// master reads fail with EIO whenever nobody has the slave open, and we
// could not undo the exclusive mode (TIOCEXCL) a program leaves behind when it
// closes: a real port forgets it with its last close, but the slave of a
// pseudo-terminal lives on while its master is open, and without TIOCNXCL
// every later open by a non-root user would fail with EBUSY. Holding the
// descriptor does not disturb the other program's exclusive open: TIOCEXCL
// only refuses opens that come after it, and we take no flock.

#include <cstddef>
#include <string>

#include "farend/FileDescriptor.h"

namespace tarvik::farend {

class PseudoTerminal {
  public:
    // Opens the pair with both sides raw and the master non-blocking; throws
    // std::system_error when it cannot.
    PseudoTerminal();

    int Master() const { return master_.Get(); }
    const std::string& SlavePath() const { return slavePath_; }

    // Bytes written to the master that the other side has not read yet.
    std::size_t UnreadByOtherSide() const;

    // Makes the slave what a closed real port is: no exclusive mode, no
    // bytes waiting. Gives how many unread bytes were discarded.
    std::size_t ForgetClosedSession();

  private:
    FileDescriptor master_;
    FileDescriptor slave_;
    std::string slavePath_;
};

}  // namespace tarvik::farend
