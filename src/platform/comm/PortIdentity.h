#pragma once

// The identity of a port: which device a port name stood for when it was
// opened, so that a device that goes away (unplugged, reset) is found again
// under the same identity and never mixed up with another device that has
// taken the old name.
//
// On Linux it is, in this order: a dosdevices/comn link the user made (the
// user said COMn is whatever that link points to, so a new target under the
// same link is the same port); the /dev/serial/by-id name of the device
// (vendor, product and serial number); its /dev/serial/by-path name; the
// device path itself. On Windows it is the COM name, which the driver keeps
// per adapter.

#include <filesystem>
#include <string>

namespace tarvik::comm {

struct PortIdentity {
    // The name the user knows the device by (UTF-8): shown under the port
    // field and in the status texts.
    std::string text;
    // What is opened to reach the device again.
    std::filesystem::path path;
    // The device node the port name stood for when the identity is a name
    // of its own (by-id, by-path): a device that appears there without the
    // identity is another device under the old name. Empty otherwise.
    std::filesystem::path formerDevice;
    // A link the user made: the port is whatever it points to now, and its
    // text names that.
    bool pinned = false;

    bool operator==(const PortIdentity&) const = default;
};

enum class PortPresence {
    Absent,    // nothing there yet
    Present,   // the same device is back
    Replaced,  // another device has taken the old name
};

struct PortSearch {
    PortPresence presence = PortPresence::Absent;
    // The name of the device found: the identity's own text (for a pinned
    // link, its target now) or, when Replaced, the other device's.
    std::string found;

    bool operator==(const PortSearch&) const = default;
};

}  // namespace tarvik::comm
