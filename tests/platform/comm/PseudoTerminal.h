#pragma once

// Test support: a pseudo-terminal pair. The port under test opens the
// slave by its path; the test drives the master as the far end of the line.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tarvik::comm::testing {

class PseudoTerminal {
  public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::filesystem::path& SlavePath() const { return slavePath_; }
    int SlaveFd() const { return slave_; }
    int MasterFd() const { return master_; }

    // The far end sends all of `bytes` (blocks while the line is full).
    void Send(std::span<const std::uint8_t> bytes) const;
    // What the far end receives: `count` bytes, or fewer when `timeout` passes first.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout) const;
    // The far end goes away.
    void CloseMaster();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path slavePath_;
};

// `count` bytes that run through all 256 values again and again.
std::vector<std::uint8_t> EveryByteValue(std::size_t count);
// `count` bytes of a fixed pseudo-random pattern.
std::vector<std::uint8_t> Pattern(std::size_t count, std::uint32_t seed);

}  // namespace tarvik::comm::testing
