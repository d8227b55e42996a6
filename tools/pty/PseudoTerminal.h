#pragma once

// A pseudo-terminal as the far end of a serial line, for the far-end tool,
// the tests and the benchmarks: we write and read the master; the program
// under test opens the slave through its path.
//
// We keep a slave descriptor of our own for the whole life of the pair.
// Without one the master reads fail with EIO whenever nobody has the slave
// open, and we could not undo the exclusive mode (TIOCEXCL) a program leaves
// behind when it closes: a real port forgets it with its last close, but the
// slave of a pseudo-terminal lives on while its master is open, and without
// TIOCNXCL every later open by a non-root user would fail with EBUSY. Holding
// the descriptor does not disturb the other program's exclusive open:
// TIOCEXCL only refuses opens that come after it, and we take no flock.
//
// The master is non-blocking, so that a caller with its own poll() loop
// never blocks in it; Send and Receive wait on it themselves.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

enum class SlaveMode {
    Raw,                 // no terminal processing: every byte value is data
    AsTheKernelMakesIt,  // IXON and the rest on, as a port nobody has configured
};

class PseudoTerminal {
  public:
    // Opens the pair; throws std::system_error when it cannot.
    explicit PseudoTerminal(SlaveMode mode);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

    // The far end sends all of `bytes`, waiting while the line is full.
    void Send(std::span<const std::uint8_t> bytes) const;
    // What the far end receives: `count` bytes, or fewer when `timeout` passes first.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout) const;

    // Bytes written to the master that the other side has not read yet.
    std::size_t UnreadByOtherSide() const;
    // Makes the slave what a closed real port is: no exclusive mode, no
    // bytes waiting. Gives how many unread bytes were discarded.
    std::size_t ForgetClosedSession();

    // The far end goes away: the program on the slave sees a hang-up.
    void CloseMaster();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

}  // namespace tarvik
