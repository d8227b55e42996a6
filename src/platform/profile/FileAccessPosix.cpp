#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/profile/FileAccess.h"

namespace tarvik::profile {
namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

}  // namespace

bool MayWrite(const std::filesystem::path& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

std::filesystem::path UserConfigBase() {
    // The XDG base-directory rules ignore a relative path.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return config;
    }
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / ".config";
}

bool CreatePrivateFolder(const std::filesystem::path& folder) {
    return ::mkdir(folder.c_str(), 0700) == 0;
}

std::filesystem::path UserTempFolder() {
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error || temp.empty()) return {};
    return temp / ("tarvik-" + std::to_string(::geteuid()));
}

// The system's temporary folder is shared: a folder of that name made by
// another user, or a link, is not used.
bool OwnFolder(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace tarvik::profile
