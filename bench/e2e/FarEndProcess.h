#pragma once

// The far end of the line as a process of its own (tarvik-farend), so its
// work is not counted as Tarvik's. What it prints goes to a file, read for
// its start-up line and its closing summary.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::bench {

class FarEndProcess {
  public:
    // Starts `program` with `arguments`; throws when it cannot be started.
    FarEndProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  std::filesystem::path output);
    ~FarEndProcess() { Stop(); }
    FarEndProcess(const FarEndProcess&) = delete;
    FarEndProcess& operator=(const FarEndProcess&) = delete;

    // Waits until it printed a line starting with `prefix`; false when it
    // ended or `timeout` passed first.
    bool AwaitLine(const std::string& prefix, std::chrono::milliseconds timeout);
    // Whether it has ended (reaps it once it has).
    bool Ended();
    // Ends it if it still runs (SIGTERM: it prints its summary) and waits for it.
    void Stop();
    // Its exit status once ended (a signal counts as 128 + its number).
    std::optional<int> ExitStatus() const { return exitStatus_; }

    std::string Output() const;
    // The key=value pairs of its "summary:" line (empty before it printed one).
    std::map<std::string, std::string> Summary() const;

  private:
    bool Reap(int waitOptions);

    std::filesystem::path output_;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

}  // namespace tarvik::bench
