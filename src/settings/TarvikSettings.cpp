/*
 * Moves the settings between the ini file and TarvikSettings. Reading repairs as it goes: numbers
 * are clamped, and unknown list positions or encoding names fall back to a default. It also
 * records in held whether the idle gap and encoding keys had a value, and writing uses that to
 * decide whether those two keys go into the file. Settings passed to WriteSettings should
 * therefore carry the held flags from ReadSettings.
 */
#include "settings/TarvikSettings.h"

#include "platform/profile/IniFile.h"
#include "settings/SettingsKeys.h"

namespace tarvik {

namespace {

using namespace settings_keys;

// A missing key and a position outside the table both end as kNoPosition, so a bad entry is not
// moved to a neighbouring choice.
template <std::size_t N>
int ReadPosition(const TIniFile& ini, const char* key, const LineSettingTable<N>& table) {
    return PositionIn(table, ini.ReadInteger(kDevice, key, kNoPosition));
}

// A missing key gives the initial value, while a number out of range goes to the nearer bound:
// port 0 reads as 1 and port 12 as 9.
int ReadBounded(const TIniFile& ini, const char* section, const char* key,
                const SettingBounds<int>& bounds) {
    return bounds.Clamp(ini.ReadInteger(section, key, bounds.initial));
}

// A key with an empty value counts as missing, as it reads as the default.
bool Holds(const TIniFile& ini, const char* section, const char* key) {
    return !ini.ReadString(section, key, "").empty();
}

DeviceSettings ReadDevice(const TIniFile& ini) {
    DeviceSettings device;
    device.port = ReadBounded(ini, kDevice, kPort, kPortBounds);
    device.baudRate = ReadPosition(ini, kBaudRate, kBaudRateTable);
    device.parity = ReadPosition(ini, kParity, kParityTable);
    device.byteSize = ReadBounded(ini, kDevice, kByteSize, kByteSizeBounds);
    device.stopBits = ReadPosition(ini, kStopBits, kStopBitsTable);
    device.ctsFlow = ini.ReadBool(kDevice, kCtsFlow, false);
    device.dsrFlow = ini.ReadBool(kDevice, kDsrFlow, false);
    device.rtsControl = ReadPosition(ini, kRtsControl, kRtsControlTable);
    device.dtrControl = ReadPosition(ini, kDtrControl, kDtrControlTable);
    return device;
}

// A list with nothing selected is written as -1, which ReadPosition turns back into kNoPosition.
void WriteDevice(TIniFile& ini, const DeviceSettings& device) {
    ini.WriteInteger(kDevice, kPort, device.port);
    ini.WriteInteger(kDevice, kBaudRate, device.baudRate);
    ini.WriteInteger(kDevice, kParity, device.parity);
    ini.WriteInteger(kDevice, kByteSize, device.byteSize);
    ini.WriteInteger(kDevice, kStopBits, device.stopBits);
    ini.WriteBool(kDevice, kCtsFlow, device.ctsFlow);
    ini.WriteBool(kDevice, kDsrFlow, device.dsrFlow);
    ini.WriteInteger(kDevice, kRtsControl, device.rtsControl);
    ini.WriteInteger(kDevice, kDtrControl, device.dtrControl);
}

std::chrono::milliseconds ReadIdleGap(const TIniFile& ini) {
    const SettingBounds<std::chrono::milliseconds>& bounds = kIdleGapBounds;
    // The ini file holds plain milliseconds as an int. A stored 20000 is brought down to 10000 and
    // -5 up to 0.
    const int read = ini.ReadInteger(kTimeline, kIdleGap, static_cast<int>(bounds.initial.count()));
    return bounds.Clamp(std::chrono::milliseconds{read});
}

}  // namespace

TarvikSettings ReadSettings(const std::filesystem::path& file) {
    const TIniFile ini(file);
    TarvikSettings settings;
    settings.device = ReadDevice(ini);
    // Memory i pairs with key i, so memories must not have more entries than kMemoryKeys.
    for (std::size_t i = 0; i < settings.memories.size(); ++i) {
        settings.memories[i] = ini.ReadString(kMemory, kMemoryKeys[i], "");
    }
    // Taken from the raw key, because ReadIdleGap gives 10 ms both for a missing key and for a
    // stored 10.
    settings.held.idleGap = Holds(ini, kTimeline, kIdleGap);
    settings.idleGap = ReadIdleGap(ini);
    settings.held.encoding = Holds(ini, kText, kEncoding);
    // A name the program does not know reads as the default, as every bad
    // value does; the file keeps a key it had, now with that default.
    settings.encoding = TextEncodingFromKey(ini.ReadString(kText, kEncoding, ""))
                            .value_or(TarvikSettings{}.encoding);
    return settings;
}

void WriteSettings(const std::filesystem::path& file, const TarvikSettings& settings) {
    TIniFile ini(file);
    WriteDevice(ini, settings.device);
    for (std::size_t i = 0; i < settings.memories.size(); ++i) {
        ini.WriteString(kMemory, kMemoryKeys[i], settings.memories[i]);
    }
    const TarvikSettings defaults;
    // A default gap is left out of a file that did not have the key. If the key was held, it is
    // written even at the default; otherwise going from 50 back to 10 would leave the old 50 in
    // place. The encoding follows the same rule.
    if (settings.held.idleGap || settings.idleGap != defaults.idleGap) {
        ini.WriteInteger(kTimeline, kIdleGap, static_cast<int>(settings.idleGap.count()));
    }
    if (settings.held.encoding || settings.encoding != defaults.encoding) {
        ini.WriteString(kText, kEncoding, TextEncodingKey(settings.encoding));
    }
    ini.UpdateFile();
}

}  // namespace tarvik
