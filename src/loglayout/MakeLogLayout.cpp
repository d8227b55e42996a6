/*
 * Builds the layout for one display mode from sources in which just the log is set; one function
 * returns it untouched, the other runs Extend on it first.
 */
#include "loglayout/MakeLogLayout.h"

#include "loglayout/LogLayoutSet.h"

namespace tarvik {

std::unique_ptr<LogLayout> MakeEmptyLogLayout(const ReceiveLog& log, TLogDisplayMode mode,
                                              int columns) {
    LayoutSources sources;
    sources.log = &log;
    return MakeModeLayout(sources, mode, columns);
}

std::unique_ptr<LogLayout> MakeLogLayout(const ReceiveLog& log, TLogDisplayMode mode, int columns) {
    auto layout = MakeEmptyLogLayout(log, mode, columns);
    layout->Extend();
    return layout;
}

}  // namespace tarvik
