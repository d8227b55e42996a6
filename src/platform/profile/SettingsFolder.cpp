/*
 * Decides between the program's folder and the user's, finds the settings file to read, and
 * creates the folder with its parents. An empty path stands for an unknown folder throughout.
 */
#include "platform/profile/SettingsFolder.h"

#include "platform/profile/FileAccess.h"

namespace tarvik::profile {

std::filesystem::path UserSettingsFolder() {
    const std::filesystem::path base = UserConfigBase();
    // An empty base is passed on, because joining to it would give the relative path "tarvik".
    return base.empty() ? base : base / "tarvik";
}

std::filesystem::path SettingsFolder(const std::filesystem::path& programFolder) {
    const std::filesystem::path user = UserSettingsFolder();
    if (programFolder.empty()) return user;
    if (user.empty()) return programFolder;
    const bool portable = MayWrite(programFolder / kSettingsFileName) || MayWrite(programFolder);
    return portable ? programFolder : user;
}

std::filesystem::path SettingsFileToRead(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& settingsFolder) {
    const std::filesystem::path own = settingsFolder / kSettingsFileName;
    if (programFolder.empty() || programFolder == settingsFolder) return own;
    std::error_code error;
    // An error counts as present, so a user's file that cannot be checked is not passed over for
    // the shipped one.
    if (std::filesystem::exists(own, error) || error) return own;
    const std::filesystem::path shipped = programFolder / kSettingsFileName;
    return std::filesystem::is_regular_file(shipped, error) ? shipped : own;
}

bool CreateSettingsFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(folder, error)) return true;
    // A root folder is its own parent; the comparison ends the recursion there.
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !CreateSettingsFolder(folder.parent_path())) {
        return false;
    }
    // The second look accepts a folder that has appeared since the first check.
    return CreatePrivateFolder(folder) || std::filesystem::is_directory(folder, error);
}

}  // namespace tarvik::profile
