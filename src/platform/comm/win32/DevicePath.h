#pragma once

#include <string>
#include <string_view>

namespace tarvik::comm {

// The path CreateFileA opens for a port name. COM1 to COM9 are DOS device
// names that open as they are; COM10 and up exist only in the device
// namespace and get its "\\.\" prefix. Every other name passes unchanged.
std::string DevicePath(std::string_view name);

}  // namespace tarvik::comm
