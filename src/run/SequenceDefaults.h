#pragma once

// What a sequence starts from before its own lines: the port, the line
// settings, the four stored texts and the text encoding the window keeps in
// Tarvik.ini.

#include <array>
#include <filesystem>
#include <string>

#include "MonitorThread/LineSettings.h"
#include "platform/codepage/TextEncoding.h"
#include "settings/SettingBounds.h"

namespace tarvik::run {

struct SequenceDefaults {
    int port = kPortBounds.initial;
    LineSettings settings;
    std::array<std::string, 4> memories;  // CP932 send texts, empty when none is stored
    // Typed characters of the sequence are sent in it, as the window sends them.
    TextEncoding encoding = TextEncoding::Cp932;
};

// The defaults of a sequence run with no settings file: 9600 baud, 8 data
// bits, no parity, one stop bit, no flow control, RTS and DTR on.
SequenceDefaults BuiltInDefaults();

// Reads the settings file the window writes, as the window reads it; a list
// with no selection keeps the built-in value.
SequenceDefaults ReadSequenceDefaults(const std::filesystem::path& iniFile);

// Tarvik.ini where the window looks for it, seen from `programFolder`.
std::filesystem::path SettingsFileFor(const std::filesystem::path& programFolder);

}  // namespace tarvik::run
