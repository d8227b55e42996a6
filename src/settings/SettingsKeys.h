#pragma once

// The sections and keys of the settings file. Only the settings model
// (TarvikSettings.cpp) reads and writes them.

#include <array>

namespace tarvik::settings_keys {

inline constexpr const char* kDevice = "Device";
inline constexpr const char* kPort = "Port";
inline constexpr const char* kBaudRate = "BaudRate";
inline constexpr const char* kParity = "Parity";
inline constexpr const char* kByteSize = "ByteSize";
inline constexpr const char* kStopBits = "StopBits";
inline constexpr const char* kCtsFlow = "CTSFlow";
inline constexpr const char* kDsrFlow = "DSRFlow";
inline constexpr const char* kRtsControl = "RTSControl";
inline constexpr const char* kDtrControl = "DTRControl";

inline constexpr const char* kMemory = "Memory";
inline constexpr std::array<const char*, 4> kMemoryKeys{"Memory1", "Memory2", "Memory3", "Memory4"};

inline constexpr const char* kTimeline = "Timeline";
inline constexpr const char* kIdleGap = "IdleGap";

// The text encoding of typed characters and of the text mode, by its short
// name ("CP932", "UTF-8", "EUC-JP").
inline constexpr const char* kText = "Text";
inline constexpr const char* kEncoding = "Encoding";

}  // namespace tarvik::settings_keys
