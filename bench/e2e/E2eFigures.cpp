/*
 * Turns one run's figures into a printed report and a single pass or fail. PrintSummary writes the
 * heading and hands the same figures to five section printers, which print measurements beside
 * their targets and return whether the section passed. The far end's figures stay text throughout,
 * looked up by key and compared as strings, so an absent count shows as "?" and misses its target
 * instead of stopping the report.
 */
#include "E2eFigures.h"

#include <algorithm>
#include <cstdio>

namespace tarvik::bench {
namespace {

using namespace std::chrono_literals;

// Scaled to the length of the stream: 10 s per 60 s is a sixth of one core, summed over all
// threads.
constexpr double kCpuSecondsPerMinuteOfStream = 10;
// The log keeps what passes its memory budget on disk: however long the
// capture, the process stays this close to its idle size.
constexpr double kMostMiBAboveIdle = 150;
constexpr auto kClickAnswer = 50ms;
// The engine hands over what arrived every 200 ms; a view that went a whole
// second without painting has stopped following the stream.
constexpr auto kLongestPaintGap = 1s;

// The result is cut at 63 characters, as snprintf keeps the last place in the buffer for the
// terminator.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string MiB(std::uint64_t bytes) {
    return Fixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 1) + " MiB";
}

std::string Verdict(bool met) {
    return met ? "MET" : "MISSED";
}

// Uses find because the map is const and a missing key must not fail.
std::string Get(const std::map<std::string, std::string>& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? "?" : found->second;
}

std::string Delays(const Latencies& delays) {
    return std::to_string(delays.Count()) + " samples, median " +
           Fixed(delays.PercentileMs(0.5), 2) + " ms, 99th percentile " +
           Fixed(delays.PercentileMs(0.99), 2) + " ms, max " + Fixed(delays.MaxMs(), 2) + " ms";
}

bool PrintData(const E2eFigures& f, std::ostream& out) {
    const std::uint64_t expected = f.plannedBytes;
    // Equality with the record is not enough: if log and record both ended at the same early byte
    // they would still match. The log's length and the far end's own count must therefore equal
    // the planned number too.
    const bool complete = f.log.Equal() && f.log.logBytes == expected &&
                          Get(f.farEnd, "sent") == std::to_string(expected);
    out << "data: far end sent " << Get(f.farEnd, "sent") << " bytes (" << expected
        << " planned), its record holds " << f.log.recordBytes << "; the log holds "
        << f.log.logBytes << " bytes in " << f.logEntries << " entries\n";
    if (f.log.firstDifference) {
        out << "  log and record differ from byte " << *f.log.firstDifference << " on\n";
    }
    out << "  every byte in the log, in order: " << Verdict(complete) << "\n";
    out << "  hex view "
        << (f.hexViewAtEnd ? "holds 3 characters per byte and ends with the last "
                             "bytes"
                           : "does NOT match the log")
        << "; monitoring " << (f.monitoringThroughout ? "ran throughout" : "ENDED EARLY");
    if (!f.boxes.isEmpty()) out << "; boxes shown: " << f.boxes.join(" | ").toStdString();
    out << "\n";
    // A message box fails the section even when all bytes arrived, and so does monitoring that
    // ended early.
    return complete && f.hexViewAtEnd && f.monitoringThroughout && f.boxes.isEmpty();
}

bool PrintFarEnd(const E2eFigures& f, std::ostream& out) {
    const std::string times = Get(f.farEnd, "blocked_times");
    // Compared as text, so a summary without this key gives "?" and is judged as blocked.
    const bool never = times == "0";
    out << "far end: exit status " << f.farEndExit << ", blocked_times=" << times
        << " blocked_seconds=" << Get(f.farEnd, "blocked_seconds")
        << " longest_block_seconds=" << Get(f.farEnd, "longest_block_seconds") << "\n";
    out << "  the far end never blocked: " << Verdict(never);
    if (!never) {
        out << " (" << times << " writes found the line full; " << Get(f.farEnd, "blocked_seconds")
            << " s waiting in all)";
    }
    out << "\n";
    // A non-zero exit status fails the section even when nothing blocked; farEndExit is -1 when no
    // status was obtained.
    return never && f.farEndExit == 0;
}

// A run of a number of bytes is judged by the time it took.
bool PrintCpu(const E2eFigures& f, std::ostream& out) {
    // seconds is 0 for a run of a number of bytes, so the measured time sets the allowance: 90 s
    // of wall time allows 10 * 90 / 60 = 15 s of CPU. A timed run keeps its nominal length, so a
    // slow finish does not raise its allowance.
    const double streamed = f.seconds > 0 ? f.seconds : f.wallSeconds;
    const double allowed = kCpuSecondsPerMinuteOfStream * streamed / 60.0;
    const bool met = f.cpuSeconds <= allowed;
    // Threads add up, so the percentage can pass 100 when several run at once.
    out << "cpu: " << Fixed(f.cpuSeconds, 2) << " s (user+system, all threads of Tarvik) in "
        << Fixed(f.wallSeconds, 1) << " s = " << Fixed(100 * f.cpuSeconds / f.wallSeconds, 1)
        << " % of one core\n";
    for (const ThreadCpu& thread : f.threads) {
        out << "  thread " << thread.tid << " " << thread.name << ": " << Fixed(thread.seconds, 2)
            << " s\n";
    }
    out << "  target <= " << Fixed(allowed, 1) << " s: " << Verdict(met) << "\n";
    return met;
}

bool PrintMemory(const E2eFigures& f, std::ostream& out) {
    // Converted before subtracting because the counts are unsigned: a process that ended smaller
    // than its idle size would otherwise wrap round to a huge growth. The printed figure is held
    // at zero for the same reason.
    const double grown = static_cast<double>(f.endResident) - static_cast<double>(f.idleResident);
    const double perByte = f.log.logBytes ? grown / static_cast<double>(f.log.logBytes) : 0;
    // An empty log is a miss, since low memory use proves nothing if no bytes were kept. With a
    // filled log, 100 MiB idle and 240 MiB at the end is 140 MiB of growth, within the 150
    // allowed.
    const bool met = f.log.logBytes > 0 && grown <= kMostMiBAboveIdle * 1024 * 1024;
    out << "memory: resident " << MiB(f.idleResident) << " idle, " << MiB(f.endResident)
        << " at the end (peak " << MiB(f.peakResident)
        << "): " << MiB(static_cast<std::uint64_t>(std::max(grown, 0.0))) << " above idle, "
        << Fixed(perByte, 4) << " bytes per received byte\n";
    out << "  target at the end <= idle + " << Fixed(kMostMiBAboveIdle, 0)
        << " MiB: " << Verdict(met) << "\n";
    return met;
}

bool PrintResponsiveness(const E2eFigures& f, std::ostream& out) {
    // The gap starts out as zero, so without the count a run with no paints could pass on that
    // value.
    const bool painting = f.paints > 0 && f.longestPaintGap <= kLongestPaintGap;
    const double gap = std::chrono::duration<double>(f.longestPaintGap).count();
    out << "repaint: " << f.paints << " paints of the log view ("
        << Fixed(static_cast<double>(f.paints) / f.wallSeconds, 1) << " per second), "
        << f.paintsAtEnd << " of them at the end of the log, longest time without one "
        << Fixed(gap, 3) << " s\n";
    out << "  keeps repainting (no gap over "
        << std::chrono::duration<double>(kLongestPaintGap).count() << " s): " << Verdict(painting)
        << "\n";
    // Event loop delays are reported for information only; no target depends on them.
    out << "event loop: posted events waited " << Delays(f.loopDelays) << "\n";
    // Lost clicks have no delay sample, so they are checked separately, and a run without any
    // samples is a miss.
    const bool clicks = f.clickDelays.Count() > 0 && f.clicksLost == 0 &&
                        f.clickDelays.CountOver(kClickAnswer) == 0;
    out << "clicks (X server press to end of handler): " << Delays(f.clickDelays) << ", "
        << f.clickDelays.CountOver(kClickAnswer) << " over " << kClickAnswer.count() << " ms, "
        << f.clicksLost << " unanswered\n";
    out << "  every click answered within " << kClickAnswer.count() << " ms: " << Verdict(clicks)
        << "\n";
    return painting && clicks;
}

}  // namespace

bool PrintSummary(const E2eFigures& f, std::ostream& out) {
    out << "Tarvik end to end: " << f.plannedBytes << " random bytes "
        << (f.rate ? "at " + std::to_string(f.rate) + " bytes/s" : std::string("at full speed"));
    if (f.seconds > 0) out << " for " << f.seconds << " s";
    out << ", hex mode, real window on X display " << f.display << "\n";
    out << "load average at start " << f.loadAtStart << ", at end " << f.loadAtEnd << "\n";
    bool met = PrintData(f, out);
    // The printer is called before met is tested; with the operands swapped, && would skip the
    // remaining sections after the first miss.
    met = PrintFarEnd(f, out) && met;
    met = PrintCpu(f, out) && met;
    met = PrintMemory(f, out) && met;
    met = PrintResponsiveness(f, out) && met;
    out << (met ? "all targets met" : "some targets MISSED") << std::endl;
    return met;
}

}  // namespace tarvik::bench
