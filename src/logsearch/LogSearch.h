#pragma once

// A search of the receive log on a thread of its own, so that the window
// stays responsive over a capture of any size. It reports what it has found
// as it goes (at once on the first match, then a few times a second), can be
// cancelled, and follows a log that is still growing: given a newer snapshot,
// it goes on from where it stopped up to the newest byte.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "logformat/ReceiveLogSnapshot.h"
#include "logsearch/MatchIndex.h"
#include "logsearch/SearchPattern.h"

namespace tarvik {

struct SearchUpdate {
    MatchIndex index;
    // The log's bytes searched, from its start, and those known to the search.
    std::uint64_t searched = 0;
    std::uint64_t known = 0;
    // Why the search stopped short (the log's file could not be read), or empty.
    std::string error;

    bool Done() const { return searched == known || !error.empty(); }
};

class LogSearch {
  public:
    // Called on the search thread, never after the destructor has returned.
    using Report = std::function<void(SearchUpdate)>;

    // The pattern must not be empty.
    LogSearch(SearchPattern pattern, ReceiveLogSnapshot log, Report report,
              std::chrono::milliseconds reportInterval = std::chrono::milliseconds(50));
    // Cancels the search and waits for its thread.
    ~LogSearch();
    LogSearch(const LogSearch&) = delete;
    LogSearch& operator=(const LogSearch&) = delete;

    // A newer snapshot of the same log, with more bytes: they are searched too.
    void Extend(ReceiveLogSnapshot newer);
    // Stops the search soon (within one block); no report follows.
    void Cancel();

  private:
    void Run(SearchPattern pattern, ReceiveLogSnapshot log);
    // The next snapshot with bytes beyond `searched`; false once cancelled.
    bool WaitForMore(std::uint64_t searched, ReceiveLogSnapshot& log);
    bool Cancelled();

    Report report_;
    std::chrono::milliseconds reportInterval_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false;
    ReceiveLogSnapshot newest_;
    bool hasNewest_ = false;
    std::thread thread_;
};

}  // namespace tarvik
