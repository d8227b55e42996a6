#include "run/SequenceDefaults.h"

#include "MonitorThread/SettingsKeys.h"
#include "platform/comm/CommConstants.h"
#include "platform/profile/IniFile.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik::run {

namespace {

using namespace settings_keys;

// The driver code at the list position stored under `key`, or `fallback`
// when the file holds no position the list has.
template <typename Table>
std::uint32_t CodeAt(const TIniFile& ini, const char* key, const Table& table,
                     std::uint32_t fallback) {
    const int position = ini.ReadInteger(kDevice, key, -1);
    if (position < 0 || static_cast<std::size_t>(position) >= table.codes.size()) return fallback;
    return table.codes[static_cast<std::size_t>(position)];
}

}  // namespace

SequenceDefaults BuiltInDefaults() {
    SequenceDefaults defaults;
    defaults.settings.BaudRate = 9600;
    defaults.settings.Parity = comm::NOPARITY;
    defaults.settings.ByteSize = 8;
    defaults.settings.StopBits = comm::ONESTOPBIT;
    defaults.settings.RtsControl = comm::RTS_CONTROL_ENABLE;
    defaults.settings.DtrControl = comm::DTR_CONTROL_ENABLE;
    return defaults;
}

SequenceDefaults ReadSequenceDefaults(const std::filesystem::path& iniFile) {
    SequenceDefaults defaults = BuiltInDefaults();
    const TIniFile ini(iniFile);
    LineSettings& line = defaults.settings;
    defaults.port = ini.ReadInteger(kDevice, kPort, defaults.port);
    line.BaudRate = CodeAt(ini, kBaudRate, kBaudRateTable, line.BaudRate);
    line.Parity = static_cast<std::uint8_t>(CodeAt(ini, kParity, kParityTable, line.Parity));
    const int byteSize = ini.ReadInteger(kDevice, kByteSize, line.ByteSize);
    if (byteSize >= 4 && byteSize <= 8) line.ByteSize = static_cast<std::uint8_t>(byteSize);
    line.StopBits =
        static_cast<std::uint8_t>(CodeAt(ini, kStopBits, kStopBitsTable, line.StopBits));
    line.OutxCtsFlow = ini.ReadBool(kDevice, kCtsFlow, false) ? 1 : 0;
    line.OutxDsrFlow = ini.ReadBool(kDevice, kDsrFlow, false) ? 1 : 0;
    line.RtsControl = CodeAt(ini, kRtsControl, kRtsControlTable, line.RtsControl);
    line.DtrControl = CodeAt(ini, kDtrControl, kDtrControlTable, line.DtrControl);
    for (std::size_t i = 0; i < defaults.memories.size(); ++i) {
        defaults.memories[i] = ini.ReadString(kMemory, kMemoryKeys[i], "");
    }
    return defaults;
}

std::filesystem::path SettingsFileFor(const std::filesystem::path& programFolder) {
    return profile::SettingsFileToRead(programFolder, profile::SettingsFolder(programFolder));
}

}  // namespace tarvik::run
