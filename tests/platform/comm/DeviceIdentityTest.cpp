// The identity of a port: which name a device is known by, and finding it
// again after it has gone, in a fake /dev whose serial/by-id and by-path
// links point to pseudo-terminals that play the adapters.

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/comm/DeviceGone.h"
#include "platform/comm/posix/DeviceIdentity.h"
#include "pty/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace tarvik::comm::testing {
namespace {

namespace fs = std::filesystem;

class DeviceIdentity : public ::testing::Test {
  protected:
    void SetUp() override {
        roots = {root / "dev", root / "sys"};
        fs::create_directories(ById());
        fs::create_directories(ByPath());
        fs::create_directories(root / "dosdevices");
    }

    fs::path ById() const { return roots.dev / "serial" / "by-id"; }
    fs::path ByPath() const { return roots.dev / "serial" / "by-path"; }
    fs::path Usb0() const { return roots.dev / "ttyUSB0"; }

    // Points `link` at `target`, replacing what it pointed at, as udev does.
    static void Point(const fs::path& link, const fs::path& target) {
        fs::remove(link);
        fs::create_symlink(target, link);
    }

    testutil::TempFolder temp_;
    const fs::path root = temp_.path();
    DeviceRoots roots;
    PseudoTerminal adapterA{SlaveMode::AsTheKernelMakesIt};
    PseudoTerminal adapterB{SlaveMode::AsTheKernelMakesIt};
};

TEST_F(DeviceIdentity, DeviceTextNamesWhereALinkPoints) {
    Point(root / "dosdevices" / "com3", fs::path(adapterA.SlavePath()));
    Point(ById() / "usb-A", "../../ttyUSB0");
    const std::pair<fs::path, std::string> cases[] = {
        {fs::path(adapterA.SlavePath()), fs::path(adapterA.SlavePath())},
        {root / "dosdevices" / "com3", fs::path(adapterA.SlavePath())},
        {ById() / "usb-A", Usb0().string()},  // a relative target made whole
        {root / "missing", (root / "missing").string()},
    };
    for (const auto& [device, text] : cases) EXPECT_EQ(posix::DeviceText(device), text) << device;
}

TEST_F(DeviceIdentity, ByIdComesBeforeByPathBeforeTheDevice) {
    Point(Usb0(), fs::path(adapterA.SlavePath()));
    Point(ById() / "usb-Vendor_A1-if00-port0", fs::path(adapterA.SlavePath()));
    Point(ByPath() / "pci-0000:00:14.0-usb-0:1:1.0-port0", fs::path(adapterA.SlavePath()));
    Point(ByPath() / "pci-0000:00:14.0-usb-0:2:1.0-port0", fs::path(adapterB.SlavePath()));

    const PortIdentity byId = posix::IdentifyDevice(Usb0(), false, roots);
    EXPECT_EQ(byId.path, ById() / "usb-Vendor_A1-if00-port0");
    EXPECT_EQ(byId.text, byId.path.string());
    EXPECT_EQ(byId.formerDevice, Usb0());

    const PortIdentity byPath = posix::IdentifyDevice(fs::path(adapterB.SlavePath()), false, roots);
    EXPECT_EQ(byPath.path, ByPath() / "pci-0000:00:14.0-usb-0:2:1.0-port0");
    EXPECT_EQ(byPath.formerDevice, fs::path(adapterB.SlavePath()));

    PseudoTerminal unnamed{SlaveMode::AsTheKernelMakesIt};
    const PortIdentity plain = posix::IdentifyDevice(fs::path(unnamed.SlavePath()), false, roots);
    EXPECT_EQ(plain,
              (PortIdentity{fs::path(unnamed.SlavePath()), fs::path(unnamed.SlavePath()), {}}));

    // A link the user made is the identity, whatever udev calls its target.
    const fs::path pin = root / "dosdevices" / "com3";
    Point(pin, fs::path(adapterA.SlavePath()));
    EXPECT_EQ(posix::IdentifyDevice(pin, true, roots),
              (PortIdentity{fs::path(adapterA.SlavePath()), pin, {}, true}));
}

// The adapter is pulled out; another one takes its node; the first comes
// back under a new node. Only the first is taken for the port.
TEST_F(DeviceIdentity, AnotherDeviceUnderTheOldNodeIsNotTheSamePort) {
    Point(Usb0(), fs::path(adapterA.SlavePath()));
    Point(ById() / "usb-Vendor_A1", fs::path(adapterA.SlavePath()));
    const PortIdentity identity = posix::IdentifyDevice(Usb0(), false, roots);
    EXPECT_EQ(posix::FindDevice(identity, roots).presence, PortPresence::Present);

    fs::remove(ById() / "usb-Vendor_A1");
    fs::remove(Usb0());
    EXPECT_EQ(posix::FindDevice(identity, roots).presence, PortPresence::Absent);

    Point(Usb0(), fs::path(adapterB.SlavePath()));
    Point(ById() / "usb-Other_B2", fs::path(adapterB.SlavePath()));
    const PortSearch replaced = posix::FindDevice(identity, roots);
    EXPECT_EQ(replaced.presence, PortPresence::Replaced);
    EXPECT_EQ(replaced.found, (ById() / "usb-Other_B2").string());

    PseudoTerminal adapterAAgain{SlaveMode::AsTheKernelMakesIt};
    Point(ById() / "usb-Vendor_A1", fs::path(adapterAAgain.SlavePath()));
    EXPECT_EQ(posix::FindDevice(identity, roots).presence, PortPresence::Present);
}

// A pinned link is the port: a new target under it is the same port.
TEST_F(DeviceIdentity, APinnedLinkIsFoundWhereverItPoints) {
    const fs::path pin = root / "dosdevices" / "com3";
    Point(pin, fs::path(adapterA.SlavePath()));
    const PortIdentity identity = posix::IdentifyDevice(pin, true, roots);
    adapterA.CloseMaster();  // the pseudo-terminal's node goes with its far end
    Point(pin, root / "nothing-yet");
    EXPECT_EQ(posix::FindDevice(identity, roots).presence, PortPresence::Absent);
    Point(pin, fs::path(adapterB.SlavePath()));
    EXPECT_EQ(posix::FindDevice(identity, roots),
              (PortSearch{PortPresence::Present, fs::path(adapterB.SlavePath())}));
}

TEST(DeviceGone, OnlyTheErrorsOfAVanishedDeviceCount) {
    const std::pair<SystemError, bool> cases[] = {
        {{ErrorKind::Errno, EIO, {}}, true},
        {{ErrorKind::Errno, ENXIO, {}}, true},
        {{ErrorKind::Errno, ENODEV, {}}, true},
        {{ErrorKind::Errno, EBUSY, {}}, false},
        {{ErrorKind::Errno, EINVAL, {}}, false},
        {{ErrorKind::Win32, 1617, {}}, true},  // ERROR_DEVICE_REMOVED
        {{ErrorKind::Win32, 22, {}}, true},    // ERROR_BAD_COMMAND
        {{ErrorKind::Win32, 5, {}}, true},     // ERROR_ACCESS_DENIED on an open handle
        {{ErrorKind::Win32, 21, {}}, true},    // ERROR_NOT_READY: Wine, a closed pty
        {{ErrorKind::Win32, 109, {}}, true},   // ERROR_BROKEN_PIPE: Wine, a read on it
        {{ErrorKind::Win32, 995, {}}, false},  // ERROR_OPERATION_ABORTED
        {{ErrorKind::Win32, 6, {}}, false},    // ERROR_INVALID_HANDLE: this program's fault
        {{ErrorKind::Win32, 1, {}}, false},    // ERROR_INVALID_FUNCTION
        {{ErrorKind::Win32, 87, {}}, false},
        {{ErrorKind::Unsupported, 87, {}}, false},
        {{ErrorKind::Refused, 87, {}}, false},
    };
    for (const auto& [error, gone] : cases) {
        EXPECT_EQ(IsDeviceGone(error), gone) << static_cast<int>(error.kind) << " " << error.code;
    }
}

}  // namespace
}  // namespace tarvik::comm::testing
