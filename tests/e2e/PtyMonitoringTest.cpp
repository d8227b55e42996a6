// The window with the real engine on a pseudo-terminal: received bytes in
// all three renderings, sending, a port with nothing behind it, and saving.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <fstream>
#include <sstream>

#include "FormHarness.h"
#include "LinkedPseudoTerminal.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/LogFormat.h"
#include "platform/comm/CommPort.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

QString U(const char* text) {
    return QString::fromUtf8(text);
}

class PtyMonitoringTest : public FormTest {
  protected:
    TMonitorFormEnvironment RealEnvironment() {
        TMonitorFormEnvironment environment = Environment();
        environment.dosdevicesParent = comm::ExecutableFolder();
        environment.engine = DefaultEngineEnvironment();
        environment.createEngine = nullptr;
        return environment;
    }
    void StartOn(int port) {
        form_ = std::make_unique<TMonitorForm>(RealEnvironment());
        form_->show();
        SelectAllLists();
        form_->BaudRateCombo->setCurrentIndex(12);  // 115200
        form_->PortEdit->SetValue(port);
        form_->OpenButton->click();
    }
    void Stop() {
        form_->CloseButton->click();
        // The engine keeps the port until its next cycle.
        QTest::qWait(450);
    }
    // Lets the engine run two of its 200 ms cycles.
    void AwaitCycles() { QTest::qWait(450); }

    LinkedPseudoTerminal line_end_;
};

TEST_F(PtyMonitoringTest, StartsOnTheLinkedPortAndShowsEveryByteInEachMode) {
    StartOn(line_end_.Port());
    EXPECT_TRUE(form_->Monitoring());
    EXPECT_TRUE(form_->PortDeviceLabel->accessibleName().startsWith(
        QStringLiteral("COM%1 = /dev/pts/").arg(line_end_.Port())))
        << form_->PortDeviceLabel->accessibleName().toStdString();
    // A pseudo-terminal has no modem lines: the counts show, the lamps stay grey.
    ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "0"; }));
    EXPECT_EQ(form_->RBuffBytesPanel->text(), "0");
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    AwaitCycles();
    line_end_.Write(all);
    ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == all.size(); }));
    EXPECT_TRUE(dialogs_->shown.empty());
    for (const auto mode : {dmText, dmCharacter, dmHex}) {
        form_->TabControl->setCurrentIndex(static_cast<int>(mode));
        EXPECT_EQ(form_->CommLogMemo->Text(), FormatLogEntry(all, mode)) << mode;
    }
}

TEST_F(PtyMonitoringTest, SentTextAndControlCodesArriveAtTheFarEnd) {
    StartOn(line_end_.Port());
    form_->SendDataEdit->setText("AT\\r\\n");
    form_->SendButton->click();
    EXPECT_EQ(line_end_.Read(4), (Bytes{0x41, 0x54, 0x0D, 0x0A}));
    form_->CtrlDirectCheck->setChecked(true);
    form_->CtrlButton1->click();
    form_->CtrlButton7->click();
    form_->CtrlButton8->click();
    EXPECT_EQ(line_end_.Read(3), (Bytes{0x02, 0x0D, 0x0A}));
    form_->SendDataEdit->setText("\\q");
    form_->SendButton->click();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "invalid send format.");
    EXPECT_TRUE(line_end_.Read(1, std::chrono::milliseconds(450)).empty());
}

TEST_F(PtyMonitoringTest, ChunksAfterStopAreDroppedAndTheSavedTextIsTheReceivedBytes) {
    StartOn(line_end_.Port());
    AwaitCycles();
    const Bytes received = {'O', 'K', 0x00, 0x0D, 0x0A, 0x82, 0xA0};
    line_end_.Write(received);
    ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == received.size(); }));
    Stop();
    line_end_.Write({'X'});
    AwaitCycles();
    EXPECT_EQ(form_->Log().ByteCount(), received.size());

    form_->TabControl->setCurrentIndex(2);
    const QString file = folder_.filePath("text.txt");
    dialogs_->saveFiles = {file};
    form_->SaveButton->click();
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), std::string(received.begin(), received.end()));
}

TEST_F(PtyMonitoringTest, APortWithNothingBehindItAbortsWithTheOpenFailure) {
    DeadPortLink dead;
    StartOn(dead.Port());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_->shown.empty(); }));
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Warning, U("監視を中断しました")}));
    EXPECT_EQ(form_->StatusText(), U("COMポートがオープンできません"));
    EXPECT_FALSE(form_->Monitoring());
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->CloseButton->isEnabled());
}

}  // namespace
}  // namespace tarvik::test
