#pragma once

// A pseudo-terminal whose slave a dosdevices/comN link in LinkFolder()
// names, so that the engine opens it as COMn. Each test process makes its
// links in a folder of its own: tests running side by side in other processes
// can then neither take its numbers nor its links, not even one left
// dangling by a line that was hung up while its engine waits for the device.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pty/PseudoTerminal.h"
#include "support/WaitUntil.h"

namespace tarvik::test {

// This process's own folder for dosdevices/comN links, removed at its exit.
const std::filesystem::path& LinkFolder();

class LinkedPseudoTerminal {
  public:
    LinkedPseudoTerminal();
    ~LinkedPseudoTerminal();
    LinkedPseudoTerminal(const LinkedPseudoTerminal&) = delete;
    LinkedPseudoTerminal& operator=(const LinkedPseudoTerminal&) = delete;

    int Port() const { return port_; }
    const std::string& SlavePath() const { return terminal_.SlavePath(); }
    // The far end goes away: the master is closed, so the port's side is
    // hung up as an unplugged device is.
    void HangUp();
    // Writes everything to the far end of the line.
    void Write(const std::vector<std::uint8_t>& bytes);
    // What arrived at the far end: reads until `count` bytes came or the
    // time is up.
    std::vector<std::uint8_t> Read(std::size_t count,
                                   std::chrono::milliseconds timeout = testsupport::kPatience);

  private:
    PseudoTerminal terminal_{SlaveMode::Raw};
    std::filesystem::path link_;
    int port_ = 0;
};

// Links dosdevices/comN to a path with nothing behind it; removed on destruction.
class DeadPortLink {
  public:
    DeadPortLink();
    ~DeadPortLink();
    int Port() const { return port_; }

  private:
    std::filesystem::path link_;
    int port_ = 0;
};

}  // namespace tarvik::test
