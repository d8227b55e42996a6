#pragma once

// What this user may do with a path, asked of the system; defined once per
// platform.

#include <filesystem>

namespace tarvik::profile {

// Whether this user may write the file, or create files in the folder.
bool MayWrite(const std::filesystem::path& path);

// The user's base folder for configuration files (~/.config, %APPDATA%);
// empty when there is none.
std::filesystem::path UserConfigBase();

// Creates one folder that only this user may enter; false when it was not
// created.
bool CreatePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarvik::profile
