#pragma once

// The figures of one end-to-end run and the summary that judges them
// against the targets.

#include <QStringList>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Latencies.h"
#include "LogCheck.h"
#include "ProcessFigures.h"

namespace tarvik::bench {

struct E2eFigures {
    // The run.
    std::uint64_t rate = 0;  // bytes per second; 0: as fast as the line takes them
    double seconds = 0;      // of the far end's pattern; 0: a number of bytes instead
    std::uint64_t plannedBytes = 0;
    std::string display;
    std::string loadAtStart;
    std::string loadAtEnd;

    // The far end's summary (key=value) and exit status.
    std::map<std::string, std::string> farEnd;
    int farEndExit = -1;

    // What the window holds.
    LogComparison log;
    std::size_t logEntries = 0;
    bool hexViewAtEnd = false;
    bool monitoringThroughout = false;
    QStringList boxes;

    // Cost, from the start click to the last byte in the log.
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::vector<ThreadCpu> threads;  // CPU seconds within that time
    std::uint64_t idleResident = 0;
    std::uint64_t endResident = 0;  // with the whole log, once the window has settled
    std::uint64_t peakResident = 0;

    // Responsiveness over the same time.
    std::size_t paints = 0;
    std::size_t paintsAtEnd = 0;
    Clock::duration longestPaintGap{0};
    Latencies loopDelays;
    Latencies clickDelays;
    std::size_t clicksLost = 0;
};

// Prints the summary; true when every target is met.
bool PrintSummary(const E2eFigures& figures, std::ostream& out);

}  // namespace tarvik::bench
