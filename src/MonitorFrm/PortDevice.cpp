#include "MonitorFrm/PortDevice.h"

#include "MonitorThread/LineSettings.h"
#include "platform/comm/posix/ComPortNames.h"

namespace tarvik {

QString PortDeviceText(int number, const std::filesystem::path& dosdevicesParent) {
    const QString name = QString::fromStdString(BuildPortName(number));
    const auto device = comm::ResolveComPort(number, dosdevicesParent);
    if (!device) return name + QString::fromUtf8(": デバイスなし");
    return name + QStringLiteral(" = ") + QString::fromStdString(device->string());
}

}  // namespace tarvik
