// The Linux definitions of OpenCommPort and of finding a port again by its
// identity: "COMn" is resolved to a tty (ComPortNames.h), which is then
// opened exclusively.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/comm/CommConstants.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/SystemError.h"
#include "platform/comm/posix/ComPortNames.h"
#include "platform/comm/posix/DeviceHolders.h"
#include "platform/comm/posix/DeviceIdentity.h"
#include "platform/comm/posix/PortMessages.h"
#include "platform/comm/posix/PosixError.h"
#include "platform/comm/posix/TtyPort.h"

namespace tarvik::comm {

namespace fs = std::filesystem;

namespace {

// A Tarvik engine that has been told to stop closes its port within one
// cycle (its 200 ms pause and that cycle's work), even on a loaded machine
// well inside this bound.
constexpr std::chrono::milliseconds kHandOverBound{2000};
constexpr std::chrono::milliseconds kHandOverRetry{10};

// Whether the last open was refused because a Tarvik engine holds the
// device: one of this process (which the holder search leaves out) or of
// another copy of this program.
bool HeldByTarvik(const fs::path& device) {
    const SystemError& refusal = LastError();
    if (refusal.kind != ErrorKind::Errno || refusal.code != EBUSY) return false;
    const auto holder = posix::FindProcessHolding(device);
    return !holder || holder->program == posix::ProgramName(getpid());
}

// Opens the device; while a Tarvik engine that is stopping still holds it,
// tries again until it has let go, so a start right after a stop (in this
// window or in another copy) finds the port free. A holder that does not let
// go within the bound is refused as busy, naming it.
std::unique_ptr<CommPort> OpenHandedOver(const fs::path& device) {
    const auto deadline = std::chrono::steady_clock::now() + kHandOverBound;
    for (;;) {
        auto port = posix::OpenTtyPort(device);
        if (port || std::chrono::steady_clock::now() >= deadline) return port;
        const SystemError refusal = LastError();
        if (!HeldByTarvik(device)) return nullptr;
        SetLastError(refusal);
        std::this_thread::sleep_for(kHandOverRetry);
    }
}

bool IsPinnedLink(int number, const fs::path& device, const fs::path& linkFolder) {
    return !linkFolder.empty() && device == DosdevicesLink(number, linkFolder);
}

}  // namespace

std::unique_ptr<CommPort> OpenCommPort(std::string_view name, const fs::path& linkFolder) {
    const auto number = ComPortNumber(name);
    if (!number) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     posix::ProgramText(posix::messages::NotAComPortName(name)));
        return nullptr;
    }
    const auto device = ResolveComPort(*number, linkFolder);
    if (!device) {
        SetLastError(ERROR_FILE_NOT_FOUND,
                     posix::ProgramText(posix::messages::NoDeviceForPort(name, *number)));
        return nullptr;
    }
    return OpenHandedOver(*device);
}

std::optional<PortIdentity> IdentifyPort(std::string_view name, const fs::path& linkFolder) {
    const auto number = ComPortNumber(name);
    if (!number) return std::nullopt;
    const auto device = ResolveComPort(*number, linkFolder);
    if (!device) return std::nullopt;
    return posix::IdentifyDevice(*device, IsPinnedLink(*number, *device, linkFolder));
}

PortSearch FindPort(const PortIdentity& identity) {
    return posix::FindDevice(identity);
}

std::optional<std::string> OtherHolder(const PortIdentity& identity) {
    const auto holder = posix::FindProcessHolding(identity.path);
    if (!holder) return std::nullopt;
    return posix::messages::HolderName(holder->program, holder->pid);
}

std::unique_ptr<CommPort> OpenIdentifiedPort(const PortIdentity& identity) {
    return posix::OpenTtyPort(identity.path);
}

}  // namespace tarvik::comm
