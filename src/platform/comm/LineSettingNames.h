#pragma once

// The names the user knows the line settings' driver codes by: the window's
// lists show them and the tty backend names a setting the device refuses
// with them, so both read this one table. The window's list order is its
// own (MonitorThread/LineSettings.h).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/comm/CommConstants.h"

namespace tarvik::comm {

struct CodeName {
    std::uint32_t code;
    std::string_view name;
};

inline constexpr std::array<CodeName, 4> kByteSizeNames{{{5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}}};

inline constexpr std::array<CodeName, 5> kParityNames{{
    {NOPARITY, "なし"},
    {ODDPARITY, "奇数"},
    {EVENPARITY, "偶数"},
    {MARKPARITY, "マーク"},
    {SPACEPARITY, "スペース"},
}};

inline constexpr std::array<CodeName, 3> kStopBitsNames{{
    {ONESTOPBIT, "1"},
    {ONE5STOPBITS, "1.5"},
    {TWOSTOPBITS, "2"},
}};

inline constexpr std::array<CodeName, 4> kRtsControlNames{{
    {RTS_CONTROL_DISABLE, "常にOFF"},
    {RTS_CONTROL_ENABLE, "常にON"},
    {RTS_CONTROL_HANDSHAKE, "ハンドシェイク"},
    {RTS_CONTROL_TOGGLE, "トグル"},
}};

inline constexpr std::array<CodeName, 3> kDtrControlNames{{
    {DTR_CONTROL_DISABLE, "常にOFF"},
    {DTR_CONTROL_ENABLE, "常にON"},
    {DTR_CONTROL_HANDSHAKE, "ハンドシェイク"},
}};

// The name of `code`, or "?" for a code the table does not have.
constexpr std::string_view NameOf(std::span<const CodeName> names, std::uint32_t code) {
    for (const CodeName& entry : names) {
        if (entry.code == code) return entry.name;
    }
    return "?";
}

}  // namespace tarvik::comm
