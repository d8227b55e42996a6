#include "MonitorFrm/PortDevice.h"

#include <system_error>

#include "MonitorThread/LineSettings.h"
#include "platform/comm/posix/ComPortNames.h"

namespace tarvik {

QString PortDeviceText(int number, const std::filesystem::path& dosdevicesParent) {
    const QString name = QString::fromStdString(BuildPortName(number));
    const auto device = comm::ResolveComPort(number, dosdevicesParent);
    if (!device) return name + QString::fromUtf8(": デバイスなし");
    // A dosdevices link is shown by the device it points to.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::is_symlink(*device, error)
                                             ? std::filesystem::read_symlink(*device, error)
                                             : *device;
    return name + QStringLiteral(" = ") +
           QString::fromStdString((error ? *device : target).string());
}

QString SettingsPlacesText(int number, const std::filesystem::path& settingsFile,
                           const std::filesystem::path& dosdevicesParent) {
    const std::filesystem::path link =
        dosdevicesParent / "dosdevices" / ("com" + std::to_string(number));
    return QString::fromUtf8("設定ファイル: ") + QString::fromStdString(settingsFile.string()) +
           QStringLiteral("\n") + QString::fromStdString(BuildPortName(number)) +
           QString::fromUtf8(" のリンク: ") + QString::fromStdString(link.string());
}

}  // namespace tarvik
