#pragma once

// What a sequence starts from before its own lines: the port, the line
// settings and the four stored texts the window keeps in Tarvik.ini.

#include <array>
#include <filesystem>
#include <string>

#include "MonitorThread/LineSettings.h"

namespace tarvik::run {

struct SequenceDefaults {
    int port = 1;
    LineSettings settings;
    std::array<std::string, 4> memories;  // CP932 send texts, empty when none is stored
};

// The defaults of a sequence run with no settings file: 9600 baud, 8 data
// bits, no parity, one stop bit, no flow control, RTS and DTR on.
SequenceDefaults BuiltInDefaults();

// Reads the settings file the window writes (a missing file or key keeps the
// built-in value; a list position the window would not show keeps it too).
SequenceDefaults ReadSequenceDefaults(const std::filesystem::path& iniFile);

// Tarvik.ini where the window looks for it, seen from `programFolder`.
std::filesystem::path SettingsFileFor(const std::filesystem::path& programFolder);

}  // namespace tarvik::run
