#pragma once

// The line under the port field that says which device a port number stands
// for, so that nobody has to guess.

#include <QString>
#include <filesystem>

namespace tarvik {

// "COM1 = /dev/ttyS0", or "COM3: デバイスなし" when the number stands for none.
QString PortDeviceText(int number, const std::filesystem::path& dosdevicesParent);

// Where the settings file and the link that pins the number to a device
// live, one per line: "設定ファイル: <file>" and "COMn のリンク: <link>".
QString SettingsPlacesText(int number, const std::filesystem::path& settingsFile,
                           const std::filesystem::path& dosdevicesParent);

}  // namespace tarvik
