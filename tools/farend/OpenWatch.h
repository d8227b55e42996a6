#pragma once

// Tells when other programs open and close a path, through inotify: the
// kernel reports every successful open and every close of the file, also
// when it is reached through a symbolic link. A refused open (EBUSY on an
// exclusive port) reports neither.
//
// inotify folds two identical events in a row into one; the events are read
// at once, so this only matters for two programs opening the port at the
// same moment, which an exclusive port refuses anyway.

#include <string>
#include <vector>

#include "farend/FileDescriptor.h"

namespace tarvik::farend {

enum class PortEvent { Opened, Closed };

class OpenWatch {
  public:
    // Throws std::system_error when the path cannot be watched.
    explicit OpenWatch(const std::string& path);

    // Readable when events wait.
    int Fd() const { return inotify_.Get(); }

    // The opens and closes since the last call, in the order they happened.
    std::vector<PortEvent> TakeEvents();

  private:
    FileDescriptor inotify_;
};

}  // namespace tarvik::farend
