/*
 * Supplies the values a sequence starts from, either built in or read from the settings file. The
 * file's values are laid over the built-in ones, so both ways yield a complete set.
 */
#include "run/SequenceDefaults.h"

#include "platform/comm/CommConstants.h"
#include "platform/profile/SettingsFolder.h"
#include "settings/TarvikSettings.h"

namespace tarvik::run {

SequenceDefaults BuiltInDefaults() {
    SequenceDefaults defaults;
    defaults.settings.BaudRate = 9600;
    defaults.settings.Parity = comm::NOPARITY;
    defaults.settings.ByteSize = static_cast<std::uint8_t>(kByteSizeBounds.initial);
    defaults.settings.StopBits = comm::ONESTOPBIT;
    defaults.settings.RtsControl = comm::RTS_CONTROL_ENABLE;
    defaults.settings.DtrControl = comm::DTR_CONTROL_ENABLE;
    return defaults;
}

SequenceDefaults ReadSequenceDefaults(const std::filesystem::path& iniFile) {
    const TarvikSettings read = ReadSettings(iniFile);
    // Must come before the conversion below, which takes these line settings as its fallback. The
    // port, memories and encoding are replaced outright.
    SequenceDefaults defaults = BuiltInDefaults();
    defaults.port = read.device.port;
    defaults.settings = LineSettingsOf(read.device, defaults.settings);
    defaults.memories = read.memories;
    defaults.encoding = read.encoding;
    return defaults;
}

std::filesystem::path SettingsFileFor(const std::filesystem::path& programFolder) {
    return profile::SettingsFileToRead(programFolder, profile::SettingsFolder(programFolder));
}

}  // namespace tarvik::run
