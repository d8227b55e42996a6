#pragma once

// The run as the console shows it: each step with its time and result, then
// a summary line.

#include <ostream>

#include "run/Runner.h"

namespace tarvik::run {

class ConsoleReport {
  public:
    ConsoleReport(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}

    void Step(const StepReport& report);
    void Summary(const RunResult& result);

  private:
    std::ostream& out_;
    bool quiet_;
};

}  // namespace tarvik::run
