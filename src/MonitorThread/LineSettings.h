#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/comm/LineSettingNames.h"

namespace tarvik {

// The line parameters of one monitoring run. Every field already holds the
// serial driver's own code, so the engine copies it into the device control
// block without translating it.
struct LineSettings {
    std::uint32_t BaudRate = 0;
    std::uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t ByteSize = 0;  // 4 to 8
    std::uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    std::int32_t OutxCtsFlow = 0;
    std::int32_t OutxDsrFlow = 0;
    std::uint32_t RtsControl = 0;  // 0 disable, 1 enable, 2 handshake, 3 toggle
    std::uint32_t DtrControl = 0;  // 0 disable, 1 enable, 2 handshake
};

// One drop-down list of the settings group: the item texts in list order and
// the driver code each position stands for.
template <std::size_t N>
struct LineSettingTable {
    std::array<std::string_view, N> items;
    std::array<std::uint32_t, N> codes;
};

inline constexpr LineSettingTable<15> kBaudRateTable{
    {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
     "57600", "115200", "128000", "256000"},
    {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000,
     256000}};

// A list of named settings: its items are the names of `codes`, in list order.
template <std::size_t N, std::size_t M>
constexpr LineSettingTable<N> NamedList(const std::array<comm::CodeName, M>& names,
                                        const std::array<std::uint32_t, N>& codes) {
    LineSettingTable<N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        table.items[i] = comm::NameOf(names, codes[i]);
        table.codes[i] = codes[i];
    }
    return table;
}

// The list shows even before odd; the driver numbers odd before even.
inline constexpr auto kParityTable =
    NamedList(comm::kParityNames,
              std::array<std::uint32_t, 5>{comm::NOPARITY, comm::EVENPARITY, comm::ODDPARITY,
                                           comm::MARKPARITY, comm::SPACEPARITY});

inline constexpr auto kStopBitsTable = NamedList(
    comm::kStopBitsNames,
    std::array<std::uint32_t, 3>{comm::ONESTOPBIT, comm::ONE5STOPBITS, comm::TWOSTOPBITS});

inline constexpr auto kRtsControlTable =
    NamedList(comm::kRtsControlNames,
              std::array<std::uint32_t, 4>{comm::RTS_CONTROL_HANDSHAKE, comm::RTS_CONTROL_TOGGLE,
                                           comm::RTS_CONTROL_ENABLE, comm::RTS_CONTROL_DISABLE});

inline constexpr auto kDtrControlTable =
    NamedList(comm::kDtrControlNames,
              std::array<std::uint32_t, 3>{comm::DTR_CONTROL_HANDSHAKE, comm::DTR_CONTROL_ENABLE,
                                           comm::DTR_CONTROL_DISABLE});

// "COM" and the number in decimal, no leading zeros and no device prefix.
inline std::string BuildPortName(int port) {
    return "COM" + std::to_string(port);
}

}  // namespace tarvik
