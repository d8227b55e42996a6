#pragma once

// What a run of a sequence found: one case per test, each passed or failed
// at one step, and a fault when the port itself failed.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::run {

struct StepFailure {
    int line = 0;
    std::string step;                        // the step as written
    std::string reason;                      // what was expected and what happened
    bool error = false;                      // the port failed, not a check
    std::vector<std::uint8_t> lastReceived;  // at most the last 64 bytes of the line
};

struct CaseResult {
    std::string name;
    std::chrono::nanoseconds time{0};
    std::uint64_t steps = 0;  // steps run, repeats counted each time
    std::optional<StepFailure> failure;
};

struct RunResult {
    std::vector<CaseResult> cases;
    std::optional<std::string> fault;  // the port could not be opened or failed
    std::chrono::nanoseconds time{0};

    std::size_t Failures() const;
    std::size_t Errors() const;
    // 0 every check passed, 1 a check failed, 2 the port failed.
    int ExitCode() const;
};

}  // namespace tarvik::run
