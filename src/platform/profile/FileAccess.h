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

// A folder for this user's own temporary files: "tarvik-<user id>" in the
// system's temporary folder on Linux, "tarvik" in the user's own temporary
// folder on Windows. Empty when the system names no temporary folder.
std::filesystem::path UserTempFolder();

// Whether folder is a folder, not a link to one, that belongs to this user
// and that no other user may put files in.
bool OwnFolder(const std::filesystem::path& folder);

}  // namespace tarvik::profile
