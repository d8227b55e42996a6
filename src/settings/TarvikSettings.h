#pragma once

// Everything the settings file keeps, read and written here only: the line
// settings, the four stored texts, the text encoding and the timeline's idle
// gap. The window fills its controls from it and the sequence runner starts
// from it.

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/codepage/TextEncoding.h"
#include "settings/DeviceSettings.h"
#include "settings/SettingBounds.h"

namespace tarvik {

// Keys a file gets only once it has them or their value differs from the
// default, so that a file from before them stays as it was: whether the file
// read held each of them.
struct HeldKeys {
    bool idleGap = false;
    bool encoding = false;
    bool operator==(const HeldKeys&) const = default;
};

struct TarvikSettings {
    DeviceSettings device;                        // [Device]
    std::array<std::string, 4> memories;          // [Memory]: send texts in CP932, empty when none
    TextEncoding encoding = TextEncoding::Cp932;  // [Text] Encoding
    std::chrono::milliseconds idleGap = kIdleGapBounds.initial;  // [Timeline] IdleGap
    HeldKeys held;
    bool operator==(const TarvikSettings&) const = default;
};

// Reads the settings file. Reading never fails: a missing or unreadable
// file, key or value reads as its default; a number is brought into its
// bounds, a list position the list does not have reads as no selection and
// an encoding name the program does not know as CP932.
TarvikSettings ReadSettings(const std::filesystem::path& file);

// Writes the settings into the file in one replace, numbers as they are
// (a number typed beyond its bound is kept as typed and brought into the
// bound when read). The keys of [Device] and [Memory] are always written,
// the others as HeldKeys says. Throws EIniFileException.
void WriteSettings(const std::filesystem::path& file, const TarvikSettings& settings);

}  // namespace tarvik
