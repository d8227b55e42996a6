// The JUnit report of a run with a passed and a failed case, checked as a
// CI server reads it: well-formed, the attributes it needs, counts that add up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "JUnitCheck.h"
#include "run/JUnitReport.h"

namespace tarvik::run {
namespace {

using ::testing::HasSubstr;

// The names hold <, & and quotes, which break the XML unless the writer escapes them. CheckJUnit
// then reports a problem, and reading the name back as 応答 <ok> shows that the escaping is undone
// exactly.
TEST(JUnitReportTest, PassedAndFailedCasesValidateAndTheFailureIsNamed) {
    RunResult result;
    result.cases.push_back(CaseResult{"応答 <ok>", std::chrono::milliseconds(12), 3, std::nullopt});
    result.cases.push_back(CaseResult{"誤り & \"quote\"", std::chrono::milliseconds(500), 2,
                                      StepFailure{7,
                                                  "expect OK\\r\\n within 500ms",
                                                  "「OK\\r\\n」を 500 ms 以内に受信しませんでした",
                                                  false,
                                                  {'A', 'T', '\r', 0x01}}});
    std::ostringstream out;
    WriteJUnitReport(out, "modem", result);

    const JUnitSummary summary = CheckJUnit(out.str());
    EXPECT_THAT(summary.problems, ::testing::IsEmpty()) << out.str();
    EXPECT_EQ(summary.tests, 2);
    EXPECT_EQ(summary.failures, 1);
    EXPECT_EQ(summary.errors, 0);
    // ASSERT ends the test here on a wrong size, so the indexing below stays within the vector.
    ASSERT_EQ(summary.caseNames.size(), 2u);
    EXPECT_EQ(summary.caseNames[0], "応答 <ok>");
    ASSERT_EQ(summary.failureTexts.size(), 1u);
    EXPECT_THAT(summary.failureTexts[0], HasSubstr("7行目 expect OK\\r\\n within 500ms"));
    // The four received bytes appear twice in the failure text: as hex, and as text where 0x0D
    // becomes \r and 0x01, which has no short form here, becomes \x01.
    EXPECT_THAT(summary.failureTexts[0], HasSubstr("hex: 41 54 0D 01"));
    EXPECT_THAT(summary.failureTexts[0], HasSubstr("text: AT\\r\\x01"));
}

TEST(JUnitReportTest, APortFaultIsAnErrorNotAFailure) {
    RunResult result;
    result.fault = "COM3 を開けません";
    // The fault of the run and the step failure marked true describe one broken port, and the
    // report must count them as one error, not two.
    result.cases.push_back(
        CaseResult{"a", {}, 1, StepFailure{2, "send a", "送信できません", true, {}}});
    std::ostringstream out;
    WriteJUnitReport(out, "s", result);
    const JUnitSummary summary = CheckJUnit(out.str());
    EXPECT_THAT(summary.problems, ::testing::IsEmpty()) << out.str();
    EXPECT_EQ(summary.errors, 1);
    EXPECT_EQ(summary.failures, 0);
}

}  // namespace
}  // namespace tarvik::run
