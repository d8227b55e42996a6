#pragma once

// Where the program keeps its settings file and its dosdevices folder: beside
// the executable for a copy the user may write to (a portable copy), else in
// the user's own configuration folder, as for an installed program.

#include <filesystem>

namespace tarvik::profile {

inline constexpr const char* kSettingsFileName = "Tarvik.ini";

// $XDG_CONFIG_HOME/tarvik, or ~/.config/tarvik when that variable is unset
// or not an absolute path (Windows: %APPDATA%\tarvik). Empty when no home
// folder is known.
std::filesystem::path UserSettingsFolder();

// programFolder when the settings file there, or else programFolder itself,
// may be written by this user; otherwise UserSettingsFolder(). A program
// folder that is not known gives the user's folder, and no user's folder
// gives the program folder.
std::filesystem::path SettingsFolder(const std::filesystem::path& programFolder);

// The settings file to read at start: the one in settingsFolder, or, while
// the user has none there yet, the one shipped beside the program (a copy on
// a medium the user cannot write), so that its settings show until the
// first close saves the user's own file.
std::filesystem::path SettingsFileToRead(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& settingsFolder);

// Creates the settings folder and its missing parents, the new ones for
// this user only. False when the folder is not there afterwards.
bool CreateSettingsFolder(const std::filesystem::path& folder);

}  // namespace tarvik::profile
