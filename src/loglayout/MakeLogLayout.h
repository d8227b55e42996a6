#pragma once

// A layout of one display mode over a log on its own, without the set's other
// modes: for what looks at one rendering alone (the tests and benchmarks).

#include <memory>

#include "logformat/LogFormat.h"
#include "logformat/ReceiveLog.h"
#include "loglayout/LogLayout.h"

namespace tarvik {

// A layout of the whole log (the timeline mode: of its received bytes only,
// as it has no arrival times or events).
std::unique_ptr<LogLayout> MakeLogLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns);
// A layout that has laid out nothing yet: Extend or ExtendBy lay the log out.
std::unique_ptr<LogLayout> MakeEmptyLogLayout(const ReceiveLog& log, TLogDisplayMode mode,
                                              int columns);

}  // namespace tarvik
