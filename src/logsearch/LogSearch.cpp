/*
 * Runs a pattern search on its own thread: Run feeds the snapshot's blocks to a ByteMatcher,
 * gathers matches in one SearchUpdate and hands copies of it to the callback. At the end of a
 * snapshot it sleeps in WaitForMore until Extend brings a longer one or Cancel ends it. The mutex
 * guards the cancel flag and the newest snapshot; the matcher and the update belong to the search
 * thread alone.
 */
#include "logsearch/LogSearch.h"

#include <algorithm>
#include <stdexcept>

#include "logsearch/ByteMatcher.h"

namespace tarvik {

LogSearch::LogSearch(SearchPattern pattern, ReceiveLogSnapshot log, Report report,
                     std::chrono::milliseconds reportInterval)
    : report_(std::move(report)), reportInterval_(reportInterval) {
    // ByteMatcher refuses an empty pattern too, but on the search thread and outside Run's try,
    // where the exception would end the program.
    if (pattern.bytes.empty()) throw std::invalid_argument("empty search pattern");
    thread_ = std::thread(&LogSearch::Run, this, std::move(pattern), std::move(log));
}

LogSearch::~LogSearch() {
    Cancel();
    thread_.join();
}

void LogSearch::Extend(ReceiveLogSnapshot newer) {
    {
        std::lock_guard lock(mutex_);
        newest_ = std::move(newer);
        hasNewest_ = true;
    }
    changed_.notify_one();
}

void LogSearch::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_one();
}

bool LogSearch::Cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

bool LogSearch::WaitForMore(std::uint64_t searched, ReceiveLogSnapshot& log) {
    std::unique_lock lock(mutex_);
    // A snapshot no longer than what is searched leaves the thread asleep. Extend overwrites the
    // one before, so only the latest counts.
    changed_.wait(lock,
                  [&] { return cancelled_ || (hasNewest_ && newest_.ByteCount() > searched); });
    if (cancelled_) return false;
    log = std::move(newest_);
    hasNewest_ = false;
    return true;
}

// Block by block, so that a cancel or a report waits for one block at most.
void LogSearch::Run(SearchPattern pattern, ReceiveLogSnapshot log) {
    using Clock = std::chrono::steady_clock;
    ByteMatcher matcher(std::move(pattern));
    SearchUpdate update;
    auto lastReport = Clock::now();
    bool reportNow = false;
    const auto send = [&] {
        update.searched = matcher.Position();
        update.known = log.ByteCount();
        report_(update);
        lastReport = Clock::now();
        reportNow = false;
    };
    const auto found = [&](std::uint64_t position) {
        // Tested before Add, while the total is still 0 for the first match; the flag then holds
        // until the block is done and send clears it.
        reportNow = reportNow || update.index.total == 0;
        update.index.Add(position);
    };
    try {
        do {
            while (matcher.Position() < log.ByteCount()) {
                if (Cancelled()) return;
                matcher.Feed(log.BytesAt(matcher.Position()).bytes, found);
                if (reportNow || Clock::now() - lastReport >= reportInterval_) send();
            }
            // Ignores the interval, so the last matches are not held back, and an empty log gets
            // its report too.
            send();
        } while (WaitForMore(matcher.Position(), log));
    } catch (const std::runtime_error& error) {
        update.error = error.what();
        if (!Cancelled()) send();
    }
}

}  // namespace tarvik
