#pragma once

// Reads a JUnit report as a CI server does and lists what is wrong with it:
// not well-formed, a required attribute missing or not a number, counts of
// the suite that do not match its cases.

#include <string>
#include <vector>

namespace tarvik::run {

struct JUnitSummary {
    std::vector<std::string> problems;  // empty for a valid report
    int tests = 0;                      // as the suite's attributes say
    int failures = 0;
    int errors = 0;
    std::vector<std::string> caseNames;
    std::vector<std::string> failureTexts;  // message and text of each failure or error
};

JUnitSummary CheckJUnit(const std::string& xml);

}  // namespace tarvik::run
