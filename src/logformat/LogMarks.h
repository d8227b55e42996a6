#pragma once

// Marks kept beside the receive log: moments of the line (the device lost,
// the device back) at the place in the received bytes where they happened.
// The log's bytes and their renderings stay exactly as they are; a view
// that shows time and events (the timeline) reads the marks from here.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

enum class LogMarkKind { DeviceLost, DeviceBack };

struct LogMark {
    std::uint64_t position = 0;  // bytes of the log received before the mark
    LogMarkKind kind = LogMarkKind::DeviceLost;
    std::string device;  // the device's name, CP932 as the window shows texts
    std::chrono::system_clock::time_point time;

    bool operator==(const LogMark&) const = default;
};

class LogMarks {
  public:
    void Record(LogMark mark) { marks_.push_back(std::move(mark)); }
    void Clear() { marks_.clear(); }
    // In the order they were recorded, which is the order of their positions.
    const std::vector<LogMark>& All() const { return marks_; }

  private:
    std::vector<LogMark> marks_;
};

}  // namespace tarvik
