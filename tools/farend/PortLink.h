#pragma once

// The link dosdevices/comN -> /dev/pts/M through which Tarvik finds the far
// end's pseudo-terminal. A link that already points into /dev/pts is taken
// for a leftover of an earlier far end and replaced; anything else there
// (a file, a link to a real device) is only replaced when forced, and a
// folder never.

#include <filesystem>
#include <string>

namespace tarvik::farend {

// dir/dosdevices/comN
std::filesystem::path PortLinkPath(const std::filesystem::path& dir, int port);

class PortLink {
  public:
    // Creates dosdevices/ when missing and makes the link atomically; throws
    // std::runtime_error with the reason when it may not or cannot.
    PortLink(std::filesystem::path linkPath, std::filesystem::path target, bool force);
    // Removes the link, unless something else has replaced it meanwhile.
    ~PortLink();
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    const std::filesystem::path& Path() const { return linkPath_; }
    // What the link replaced ("" when there was nothing), for the banner.
    const std::string& Replaced() const { return replaced_; }

  private:
    std::filesystem::path linkPath_;
    std::filesystem::path target_;
    std::string replaced_;
};

}  // namespace tarvik::farend
