// The dialog of "繰り返し送信...": typed intervals and counts brought into
// their bounds, a count or until stopped.

#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

#include "FormHarness.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/RepeatSendDialog.h"

namespace tarvik::test {
namespace {

struct TypedPlan {
    const char* interval;
    const char* count;  // nullptr: "停止するまで"
    RepeatPlan plan;
};

// Intervals are kept between 10 and 3600000 and counts between 1 and 1000000. Plan() is read right
// after the text is set, so it has to apply the bounds itself.
TEST(RepeatSendDialog, TypedNumbersAreBroughtToTheNearestBound) {
    // 99999999999 does not fit into 32 bits and must end at the upper bound, not wrap round or
    // count as empty. Blanks around a number are ignored.
    const TypedPlan cases[] = {
        {"10", nullptr, {10, std::nullopt}},
        {"9", nullptr, {10, std::nullopt}},
        {"0", "5", {10, 5}},
        {"-50", "1", {10, 1}},
        {"3600000", "1000000", {3'600'000, 1'000'000}},
        {"3600001", "0", {3'600'000, 1}},
        {"99999999999", "1000001", {3'600'000, 1'000'000}},
        {"", "", {10, 1}},  // an empty field reads as its lowest value
        {"  250 ", "40", {250, 40}},
    };
    for (const TypedPlan& typed : cases) {
        // A new dialog for each case, so no text or choice is carried over from the one before.
        TRepeatSendDialog dialog(QStringLiteral("M1"), RepeatPlan{}, nullptr);
        dialog.IntervalEdit->Editor()->setText(QString::fromUtf8(typed.interval));
        if (typed.count) {
            dialog.CountRadio->setChecked(true);
            dialog.CountEdit->Editor()->setText(QString::fromUtf8(typed.count));
        } else {
            dialog.UntilStoppedRadio->setChecked(true);
        }
        EXPECT_EQ(dialog.Plan(), typed.plan)
            << typed.interval << " / " << (typed.count ? typed.count : "until stopped");
    }
}

TEST(RepeatSendDialog, OpensWithThePlanGivenAndTheCountOnlyWhenCounting) {
    TRepeatSendDialog counting(QStringLiteral("M2"), RepeatPlan{75, 12}, nullptr);
    EXPECT_EQ(counting.Plan(), (RepeatPlan{75, 12}));
    EXPECT_TRUE(counting.CountEdit->isEnabled());
    EXPECT_TRUE(counting.windowTitle().contains(QStringLiteral("M2")));

    TRepeatSendDialog untilStopped(QStringLiteral("M2"), RepeatPlan{75, std::nullopt}, nullptr);
    EXPECT_TRUE(untilStopped.UntilStoppedRadio->isChecked());
    EXPECT_FALSE(untilStopped.CountEdit->isEnabled());
    untilStopped.CountRadio->setChecked(true);
    EXPECT_TRUE(untilStopped.CountEdit->isEnabled());
    // The plan given had no count, so switching to counting offers 10, while the interval of 75 is
    // kept.
    EXPECT_EQ(untilStopped.Plan(), (RepeatPlan{75, 10}));
}

}  // namespace
}  // namespace tarvik::test
