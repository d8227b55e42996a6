#pragma once

// The result of a run as JUnit XML: one testsuite, one testcase per test;
// a failed check is a <failure>, a port that failed an <error>, each naming
// the step, its line, what was expected and the last bytes received.

#include <ostream>
#include <string>

#include "run/RunResult.h"

namespace tarvik::run {

void WriteJUnitReport(std::ostream& out, const std::string& suiteName, const RunResult& result);

}  // namespace tarvik::run
