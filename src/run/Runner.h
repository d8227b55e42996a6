#pragma once

// Runs a sequence on a port: opens it once, runs the steps in order, and
// ends a test case at its first failed step (the next test starts afresh).

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "run/PortSession.h"
#include "run/RunResult.h"
#include "run/Sequence.h"

namespace tarvik::run {

// One step as it ran, for the console.
struct StepReport {
    const Step* step = nullptr;      // nothing for the start of a case
    std::string caseName;            // the case the step belongs to
    std::chrono::nanoseconds at{0};  // since the run began
    std::chrono::nanoseconds took{0};
    const StepFailure* failure = nullptr;  // nothing when the step passed
};

struct RunnerOptions {
    PortSession::Opener open;
    std::function<void(const StepReport&)> report;                // may be empty
    std::function<void(std::span<const std::uint8_t>)> received;  // may be empty
    std::string implicitCaseName = "sequence";                    // for steps before the first test
};

RunResult RunSequence(const Sequence& sequence, const RunnerOptions& options);

}  // namespace tarvik::run
