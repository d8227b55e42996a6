// The timeline tab in the window: what the engine sent and received on a
// simulated line whose clock the test sets, shown and saved as CSV and text.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <fstream>
#include <sstream>

#include "FormHarness.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogFormat.h"

namespace tarvik::test {
namespace {

constexpr comm::TimeStamp kT0{std::chrono::microseconds{1'700'000'000'000'000}};

class TimelineTabTest : public FormTest {
  protected:
    void SetUp() override { Show(); }

    std::string ReadFile(const QString& name) {
        std::ifstream in(name.toStdString(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The lines of a saved file without their first field (the clock time,
    // which depends on the machine's time zone).
    std::vector<std::string> WithoutClock(const std::string& saved, char separator) {
        std::vector<std::string> lines;
        std::istringstream in(saved);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line.substr(line.find(separator) + 1));
        }
        return lines;
    }
    QString Path(const char* name) { return folder_.filePath(QString::fromLatin1(name)); }
};

TEST_F(TimelineTabTest, ACommandAndItsAnswerShowInOrderWithTheirDelta) {
    line_->SetTime(kT0);
    Start();
    form_->SendDataEdit->setText("AT\\r\\n");
    form_->SendButton->click();
    ASSERT_TRUE(WaitUntil([&] { return line_->Transmitted().size() == 4; }));
    line_->SetTime(kT0 + std::chrono::milliseconds{100});
    const std::vector<std::uint8_t> answer{'O', 'K', '\r', '\n'};
    line_->Feed(answer);
    ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == 4; }));
    ASSERT_TRUE(WaitUntil([&] { return form_->Timeline().EventCount() == 2; }));

    form_->TabControl->setCurrentIndex(3);
    EXPECT_EQ(form_->CommLogMemo->Mode(), dmTimeline);
    EXPECT_TRUE(form_->IdleGapEdit->isVisible());
    dialogs_->saveFiles = {Path("timeline.csv"), Path("timeline.txt")};
    form_->SaveButton->click();
    form_->SaveButton->click();

    const std::vector<std::string> csv{
        "差分,種別,16進,テキスト",
        "+0.000,状態,,監視開始",
        "+0.000,送信,41 54 0D 0A,AT[CR][LF]",
        "+0.100,受信,4F 4B 0D 0A,OK[CR][LF]",
    };
    EXPECT_EQ(WithoutClock(ReadFile(Path("timeline.csv")), ','), csv);
    const std::vector<std::string> text = WithoutClock(ReadFile(Path("timeline.txt")), ' ');
    ASSERT_EQ(text.size(), 3u);
    EXPECT_EQ(text[2].substr(0, 28), "   +0.100 \x8e\xf3\x90\x4d   4F 4B 0D 0A");
    EXPECT_TRUE(dialogs_->shown.empty());

    // Its rows do not wrap: the hex and text columns are reached by scrolling sideways.
    EXPECT_GT(form_->CommLogMemo->horizontalScrollBar()->maximum(), 0);

    form_->TabControl->setCurrentIndex(0);
    EXPECT_EQ(form_->CommLogMemo->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(form_->IdleGapEdit->isVisible());
    EXPECT_EQ(LogAsSaved(*form_), "4F 4B 0D 0A ");
}

}  // namespace
}  // namespace tarvik::test
