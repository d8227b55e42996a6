#pragma once

// The line settings as the settings file and the window keep them: a
// position in each drop-down list (the lists of LineSettings.h) and the
// numbers as they were typed.

#include "MonitorThread/LineSettings.h"

namespace tarvik {

// The position of a list with nothing selected.
inline constexpr int kNoPosition = -1;

struct DeviceSettings {
    int port = 1;
    int baudRate = kNoPosition;  // in kBaudRateTable
    int parity = kNoPosition;    // in kParityTable
    int byteSize = 8;
    int stopBits = kNoPosition;  // in kStopBitsTable
    bool ctsFlow = false;
    bool dsrFlow = false;
    int rtsControl = kNoPosition;  // in kRtsControlTable
    int dtrControl = kNoPosition;  // in kDtrControlTable
    bool operator==(const DeviceSettings&) const = default;
};

// `position` when the list of `table` has it, else kNoPosition.
template <std::size_t N>
constexpr int PositionIn(const LineSettingTable<N>& table, int position) {
    return position >= 0 && static_cast<std::size_t>(position) < table.codes.size() ? position
                                                                                    : kNoPosition;
}

// Every list has a selection.
bool AllListsSelected(const DeviceSettings& device);

// The driver's codes of the settings; a list with nothing selected takes the
// field of `unselected`. The byte size is brought into its bounds.
LineSettings LineSettingsOf(const DeviceSettings& device, const LineSettings& unselected);

}  // namespace tarvik
