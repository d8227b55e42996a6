#pragma once

// A pseudo-terminal whose slave a dosdevices/comN link beside this
// executable names, so that the engine opens it as COMn. Tests running side
// by side each take a number of their own: the link is made atomically and a
// number whose link exists is skipped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pty/PseudoTerminal.h"
#include "support/WaitUntil.h"

namespace tarvik::test {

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
