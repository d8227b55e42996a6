#pragma once

// Runs a piece of a test in a child process that is watched at each of its
// writes, cuts, flushes and removals of files, and can be killed exactly
// before a chosen one of them: a kill placed between two steps of a save,
// wherever in the save that step falls.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace tarvik::testutil {

enum class FileCall { Write, Cut, Flush, Remove };

// The index-th call (from 1) of kind call on file. A removal names no file:
// its file is the empty path.
struct KillPoint {
    FileCall call;
    std::filesystem::path file;
    int index;
};

// How many calls of each kind the child made on each file.
using FileCallCounts = std::map<std::pair<FileCall, std::filesystem::path>, int>;

struct WatchedRun {
    bool killed = false;    // killed at the kill point
    bool exitedOk = false;  // ran to its end and exited with 0
    FileCallCounts counts;  // the calls made, the one killed at included
};

// Runs action in a child process as the user RunAsUser's child runs as,
// killing it before the call of killAt when given.
WatchedRun RunWatched(const std::function<void()>& action, std::optional<KillPoint> killAt);

}  // namespace tarvik::testutil
