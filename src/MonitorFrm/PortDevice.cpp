/*
 * Builds two texts about a port number for display. Both take the shown name from BuildPortName;
 * the first also asks comm::PortDevice what that name stands for, and the second only puts paths
 * together.
 */
#include "MonitorFrm/PortDevice.h"

#include <string>

#include "MonitorThread/LineSettings.h"
#include "platform/comm/CommPort.h"

namespace tarvik {

QString PortDeviceText(int number, const std::filesystem::path& dosdevicesParent) {
    const std::string name = BuildPortName(number);
    const auto device = comm::PortDevice(name, dosdevicesParent);
    const QString shownName = QString::fromStdString(name);
    if (!device) return shownName + QString::fromUtf8(": デバイスなし");
    return shownName + QStringLiteral(" = ") + QString::fromStdString(*device);
}

QString SettingsPlacesText(int number, const std::filesystem::path& settingsFile,
                           const std::filesystem::path& dosdevicesParent) {
    // Number 3 gives "<parent>/dosdevices/com3", in lower case. The path is composed without
    // looking at the disk, so it is shown whether or not the link exists.
    const std::filesystem::path link =
        dosdevicesParent / "dosdevices" / ("com" + std::to_string(number));
    return QString::fromUtf8("設定ファイル: ") + QString::fromStdString(settingsFile.string()) +
           QStringLiteral("\n") + QString::fromStdString(BuildPortName(number)) +
           QString::fromUtf8(" のリンク: ") + QString::fromStdString(link.string());
}

}  // namespace tarvik
