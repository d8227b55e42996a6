/*
 * Places the link to the pseudo-terminal and takes it away again. The constructor checks the
 * folder, decides whether what is there may go, and then swaps in the new link. The destructor
 * removes the link only while it still has this object's target.
 */
#include "farend/PortLink.h"

#include <unistd.h>

#include <stdexcept>
#include <system_error>

namespace tarvik::farend {
namespace fs = std::filesystem;
namespace {

bool PointsIntoDevPts(const fs::path& linkPath) {
    // Looks only at the link's text, so a link whose terminal is long gone still counts.
    return fs::read_symlink(linkPath).string().starts_with("/dev/pts/");
}

// Describes what is in the way, or throws when it must stay.
std::string CheckReplaceable(const fs::path& linkPath, bool force) {
    // Does not follow the link. A dangling leftover would otherwise look like nothing at all.
    fs::file_status status = fs::symlink_status(linkPath);
    if (status.type() == fs::file_type::not_found) return {};
    if (status.type() == fs::file_type::directory) {
        throw std::runtime_error(linkPath.string() + " is a folder; remove it first");
    }
    if (status.type() == fs::file_type::symlink) {
        std::string what = "link to " + fs::read_symlink(linkPath).string();
        if (PointsIntoDevPts(linkPath) || force) return what;
        throw std::runtime_error(linkPath.string() + " is a " + what +
                                 "; not replaced without --force");
    }
    if (force) return "file";
    throw std::runtime_error(linkPath.string() +
                             " exists and is not a link; not replaced without --force");
}

}  // namespace

fs::path PortLinkPath(const fs::path& dir, int port) {
    return dir / "dosdevices" / ("com" + std::to_string(port));
}

PortLink::PortLink(fs::path linkPath, fs::path target, bool force)
    : linkPath_(std::move(linkPath)), target_(std::move(target)) {
    fs::path folder = linkPath_.parent_path();
    // Only dosdevices/ itself is created; the folder above it must exist, so a mistyped --dir does
    // not make a new tree.
    if (!fs::is_directory(folder.parent_path())) {
        throw std::runtime_error("folder " + folder.parent_path().string() +
                                 " does not exist (build Tarvik first, or give --dir)");
    }
    fs::create_directory(folder);
    replaced_ = CheckReplaceable(linkPath_, force);
    // A new link renamed over the old one: Tarvik never sees the name missing
    // or half made.
    fs::path temporary =
        folder / ("." + linkPath_.filename().string() + ".farend-" + std::to_string(::getpid()));
    // A leftover with the same process number would make create_symlink fail. Nothing happens when
    // there is none.
    fs::remove(temporary);
    fs::create_symlink(target_, temporary);
    std::error_code error;
    // Temporary and final name share a folder, and so a file system, which a rename in one step
    // needs.
    fs::rename(temporary, linkPath_, error);
    if (error) {
        fs::remove(temporary);
        throw std::runtime_error("cannot make " + linkPath_.string() + ": " + error.message());
    }
}

PortLink::~PortLink() {
    std::error_code error;
    // The error_code forms keep a destructor from throwing when the link is already gone.
    if (fs::read_symlink(linkPath_, error) == target_ && !error) fs::remove(linkPath_, error);
}

}  // namespace tarvik::farend
