/*
 * Makes a temporary folder and mounts a tmpfs on it; the destructor unmounts before removing the
 * folder, as rmdir refuses a mount point.
 */
#include "support/SmallFileSystem.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvik::testutil {

SmallFileSystem::SmallFileSystem() {
    std::string name = (std::filesystem::temp_directory_path() / "tarvik-small-fs-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return;
    folder_ = name;
    if (::mount("tarvik", name.c_str(), "tmpfs", 0, "size=1m") == 0) {
        mounted_ = true;
    } else {
        error_ = std::strerror(errno);
    }
}

SmallFileSystem::~SmallFileSystem() {
    // Detaching lets the unmount succeed even while files below are still open.
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (!folder_.empty()) ::rmdir(folder_.c_str());
}

}  // namespace tarvik::testutil
