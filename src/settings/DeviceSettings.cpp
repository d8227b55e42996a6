/*
 * Turns list positions into the driver's line codes by looking each one up in its table.
 * AllListsSelected tells whether every lookup will find a code; LineSettingsOf does not require
 * that and fills gaps from a second set of settings.
 */
#include "settings/DeviceSettings.h"

#include "settings/SettingBounds.h"

namespace tarvik {

namespace {

// A position past the table's end counts as unselected, just like -1, so the index below stays in
// range.
template <std::size_t N>
std::uint32_t CodeAt(const LineSettingTable<N>& table, int position, std::uint32_t unselected) {
    const int at = PositionIn(table, position);
    return at == kNoPosition ? unselected : table.codes[static_cast<std::size_t>(at)];
}

}  // namespace

bool AllListsSelected(const DeviceSettings& device) {
    return PositionIn(kBaudRateTable, device.baudRate) != kNoPosition &&
           PositionIn(kParityTable, device.parity) != kNoPosition &&
           PositionIn(kStopBitsTable, device.stopBits) != kNoPosition &&
           PositionIn(kRtsControlTable, device.rtsControl) != kNoPosition &&
           PositionIn(kDtrControlTable, device.dtrControl) != kNoPosition;
}

LineSettings LineSettingsOf(const DeviceSettings& device, const LineSettings& unselected) {
    LineSettings line;
    line.BaudRate = CodeAt(kBaudRateTable, device.baudRate, unselected.BaudRate);
    line.Parity = static_cast<std::uint8_t>(CodeAt(kParityTable, device.parity, unselected.Parity));
    // Out-of-range sizes go to the nearer bound: 3 becomes 4 and 9 becomes 8.
    line.ByteSize = static_cast<std::uint8_t>(kByteSizeBounds.Clamp(device.byteSize));
    line.StopBits =
        static_cast<std::uint8_t>(CodeAt(kStopBitsTable, device.stopBits, unselected.StopBits));
    line.OutxCtsFlow = device.ctsFlow ? 1 : 0;
    line.OutxDsrFlow = device.dsrFlow ? 1 : 0;
    line.RtsControl = CodeAt(kRtsControlTable, device.rtsControl, unselected.RtsControl);
    line.DtrControl = CodeAt(kDtrControlTable, device.dtrControl, unselected.DtrControl);
    return line;
}

}  // namespace tarvik
