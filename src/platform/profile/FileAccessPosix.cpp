#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace tarvik::profile
