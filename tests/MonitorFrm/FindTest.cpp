// The find bar in the window: a pattern found in the received bytes with its
// count, moving between matches, parse errors shown in the bar, and a count
// that follows the log.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "FormHarness.h"
#include "MonitorFrm/FindBar.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogFormat.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FindTest : public FormTest {
  protected:
    void SetUp() override { Show(); }

    void Receive(std::string_view text) {
        const std::size_t before = form_->Log().ByteCount();
        line_->Feed(Bytes(text.begin(), text.end()));
        ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == before + text.size(); }));
    }
    template <typename T>
    T* Bar(const char* name) {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }
    QString Count() { return Bar<QLabel>("FindCountLabel")->text(); }
    void Search(const char* pattern) {
        form_->activateWindow();
        QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return form_->LogFindBar->isVisible(); }));
        QLineEdit* edit = Bar<QLineEdit>("FindPatternEdit");
        edit->setText(U(pattern));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(FindTest, APatternIsCountedAndEachMatchChosenInTurn) {
    // Both chunks arrive at one moment, so that the timeline shows them on
    // one row however long the machine takes between them.
    line_->SetTime(comm::TimeStamp{std::chrono::seconds{1}});
    Start();
    Receive("OK\r\nN");
    Receive("G\r\nng\r\nNG");
    QSignalSpy chosen(form_->LogFindBar, &FindBar::MatchChosen);
    Search("NG");
    ASSERT_TRUE(WaitUntil([&] { return Count() == U("1 / 2 件"); })) << Count().toStdString();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toULongLong(), 4u);  // across the two chunks
    // The match is selected where each mode shows it.
    EXPECT_EQ(form_->CommLogMemo->SelectedText(), U("4E 47"));
    form_->TabControl->setCurrentIndex(dmText);
    EXPECT_EQ(form_->CommLogMemo->SelectedText(), U("NG"));
    form_->TabControl->setCurrentIndex(dmCharacter);
    EXPECT_EQ(form_->CommLogMemo->SelectedText(), U("N G"));
    form_->TabControl->setCurrentIndex(dmTimeline);
    EXPECT_EQ(form_->CommLogMemo->SelectedText(), U("4E 47"));
    form_->TabControl->setCurrentIndex(dmHex);
    QTest::keyClick(form_.get(), Qt::Key_F3);
    EXPECT_EQ(Count(), U("2 / 2 件"));
    EXPECT_EQ(chosen.last()[0].toULongLong(), 12u);
    QTest::keyClick(form_.get(), Qt::Key_F3);  // round the end to the first again
    EXPECT_EQ(Count(), U("1 / 2 件"));
    QTest::keyClick(form_.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Count(), U("2 / 2 件"));

    Bar<QCheckBox>("FindMatchCaseCheck")->setChecked(false);
    Bar<QPushButton>("FindNextButton")->click();  // a changed choice searches again
    EXPECT_TRUE(WaitUntil([&] { return Count() == U("1 / 3 件"); })) << Count().toStdString();
}

TEST_F(FindTest, NothingFoundAndParseErrorsAreShownInTheBar) {
    Start();
    Receive("OK\r\n");
    Search("NG");
    EXPECT_TRUE(WaitUntil([&] { return Count() == U("見つかりません"); })) << Count().toStdString();
    Search("NG\\");
    EXPECT_EQ(Count(), U("invalid send format."));
    Search("\\x1");
    EXPECT_EQ(Count(), U("invalid format character"));
    QTest::keyClick(Bar<QLineEdit>("FindPatternEdit"), Qt::Key_Escape);
    EXPECT_FALSE(form_->LogFindBar->isVisible());
}

// A search that has found its matches follows the log as it grows, and
// starts again when the log is cleared.
TEST_F(FindTest, TheCountFollowsTheLogAsItGrowsAndIsCleared) {
    Start();
    Receive("\x15");
    Search("\\x15");
    ASSERT_TRUE(WaitUntil([&] { return Count() == U("1 / 1 件"); })) << Count().toStdString();
    Receive("..\x15");
    EXPECT_TRUE(WaitUntil([&] { return Count() == U("1 / 2 件"); })) << Count().toStdString();
    form_->ClearButton->click();
    EXPECT_TRUE(WaitUntil([&] { return Count() == U("見つかりません"); })) << Count().toStdString();
}

}  // namespace
}  // namespace tarvik::test
