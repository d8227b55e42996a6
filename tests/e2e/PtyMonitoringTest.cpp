// The window with the real engine on a pseudo-terminal: received bytes in
// the hex, character and text renderings, sending, a port with nothing
// behind it, and saving.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "FormHarness.h"
#include "LinkedPseudoTerminal.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountFormat.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/CommMessages.h"
#include "logformat/LogFormat.h"
#include "platform/comm/CommPort.h"
#include "platform/comm/posix/DeviceHolders.h"
#include "support/Spawn.h"
#include "support/WaitUntil.h"

namespace tarvik::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class PtyMonitoringTest : public FormTest {
  protected:
    // The real engine on real ports; the engines are recorded as the
    // harness records them.
    TMonitorFormEnvironment RealEnvironment() {
        TMonitorFormEnvironment environment = Environment();
        environment.dosdevicesParent = LinkFolder();
        environment.engine = DefaultEngineEnvironment(LinkFolder());
        environment.createEngine = RecordingEngines(environment.engine);
        return environment;
    }
    void StartOn(int port) { StartOn(port, RealEnvironment()); }
    void StartOn(int port, TMonitorFormEnvironment environment) {
        form_ = std::make_unique<TMonitorForm>(std::move(environment));
        form_->show();
        SelectAllLists();
        form_->BaudRateCombo->setCurrentIndex(12);  // 115200
        form_->PortEdit->SetValue(port);
        form_->OpenButton->click();
    }
    // Waits for the first line status: the port is open and configured.
    void AwaitMonitoring() {
        ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "0"; }));
    }

    LinkedPseudoTerminal line_end_;
};

TEST_F(PtyMonitoringTest, StartsOnTheLinkedPortAndShowsEveryByteInEachMode) {
    StartOn(line_end_.Port());
    EXPECT_TRUE(form_->Monitoring());
    EXPECT_TRUE(form_->PortDeviceLabel->accessibleName().startsWith(
        QStringLiteral("COM%1 = /dev/pts/").arg(line_end_.Port())))
        << form_->PortDeviceLabel->accessibleName().toStdString();
    // A pseudo-terminal has no modem lines: the counts show, the lamps stay grey.
    AwaitMonitoring();
    EXPECT_EQ(form_->RBuffBytesPanel->text(), "0");
    Bytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
    line_end_.Write(all);
    ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == all.size(); }));
    EXPECT_TRUE(dialogs_->shown.empty());
    for (const auto mode : {dmText, dmCharacter, dmHex}) {
        form_->TabControl->setCurrentIndex(static_cast<int>(mode));
        EXPECT_EQ(LogAsSaved(*form_), FormatLogEntry(all, mode)) << mode;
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
    // The refused text sent nothing: the next byte to arrive is the next send.
    form_->SendDataEdit->setText("Z");
    form_->SendButton->click();
    EXPECT_EQ(line_end_.Read(1), (Bytes{'Z'}));
}

TEST_F(PtyMonitoringTest, ChunksAfterStopAreDroppedAndTheSavedTextIsTheReceivedBytes) {
    StartOn(line_end_.Port());
    AwaitMonitoring();
    const Bytes received = {'O', 'K', 0x00, 0x0D, 0x0A, 0x82, 0xA0};
    line_end_.Write(received);
    ASSERT_TRUE(WaitUntil([&] { return form_->Log().ByteCount() == received.size(); }));
    // A byte that reaches the stopped engine in its last cycle is not shown.
    form_->CloseButton->click();
    line_end_.Write({'X'});
    TMonitorThread* stopped = engines_.back();
    ASSERT_TRUE(WaitUntil([&] { return stopped->WaitFor(std::chrono::milliseconds(0)); }));
    EXPECT_EQ(form_->Log().ByteCount(), received.size());

    form_->TabControl->setCurrentIndex(2);
    const QString file = folder_.filePath("text.txt");
    dialogs_->saveFiles = {file};
    form_->SaveButton->click();
    EXPECT_EQ(testsupport::ReadWholeFile(file.toStdString()),
              std::string(received.begin(), received.end()));
}

TEST_F(PtyMonitoringTest, ClosingWhileMonitoringReturnsWithThePortFreeForAnotherProgram) {
    StartOn(line_end_.Port());
    AwaitMonitoring();
    dialogs_->answers = {true};
    EXPECT_TRUE(form_->close());
    EXPECT_NE(comm::OpenCommPort(BuildPortName(line_end_.Port()), LinkFolder()), nullptr);
}

TEST_F(PtyMonitoringTest, APortWithNothingBehindItAbortsWithTheOpenFailure) {
    DeadPortLink dead;
    StartOn(dead.Port());
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_->shown.empty(); }));
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Warning, U("監視を中断しました")}));
    const QString text = form_->StatusText();
    EXPECT_TRUE(text.startsWith(U("COMポートがオープンできません（")) &&
                text.endsWith(U(": デバイスがありません (ENOENT)）")))
        << text.toStdString();
    EXPECT_FALSE(form_->Monitoring());
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->CloseButton->isEnabled());
}

// A pasted text longer than a line edit takes by default (32767
// characters) is sent whole.
TEST_F(PtyMonitoringTest, AMegabyteTextInTheSendLineArrivesWhole) {
    StartOn(line_end_.Port());
    ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "0"; }));
    std::string text(1u << 20, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    }
    form_->SendDataEdit->insert(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    ASSERT_EQ(form_->SendDataEdit->text().size(), static_cast<qsizetype>(text.size()));
    form_->SendButton->click();
    const Bytes arrived = line_end_.Read(text.size(), testsupport::kPatience);
    EXPECT_EQ(arrived.size(), text.size());
    EXPECT_TRUE(std::equal(arrived.begin(), arrived.end(), text.begin()));
}

// Stands between an engine and its window and keeps, on the engine's side,
// what each line status told the window: the bytes the port held and the
// bytes the log had by then. The panel shows such a count for one cycle only;
// kept here, it is seen however late the test looks.
class ReportWatch : public ReportTarget {
  public:
    explicit ReportWatch(WindowHandle window) : window_(std::move(window)) {}
    // Whether a report counted bytes still queued in the port while the
    // port had taken in `total` bytes in all.
    bool QueuedWithAllTakenIn(std::uint64_t total) const {
        std::lock_guard lock(mutex_);
        return std::any_of(reports_.begin(), reports_.end(), [&](const Report& report) {
            return report.queued > 0 && report.logged + report.queued >= total;
        });
    }
    std::string Reports() const {
        std::lock_guard lock(mutex_);
        std::ostringstream text;
        for (const Report& report : reports_) text << report.queued << "+" << report.logged << " ";
        return text.str();
    }

  protected:
    LRESULT Receive(const EngineReport& report) override {
        const LRESULT answer = SendReport(*window_, report);
        std::lock_guard lock(mutex_);
        if (const auto* received = std::get_if<CommReceived>(&report)) {
            logged_ += received->chunk.bytes.size();
        } else if (const auto* status = std::get_if<CommStatus>(&report);
                   status && status->status) {
            reports_.push_back({status->status->cbInQue, logged_});
        }
        return answer;
    }

  private:
    struct Report {
        std::uint64_t queued;
        std::uint64_t logged;
    };
    WindowHandle window_;
    mutable std::mutex mutex_;
    std::uint64_t logged_ = 0;
    std::vector<Report> reports_;
};

// The status texts the window shows for a port that goes wrong, in the
// locale the test runs in (ctest runs them under LANG=C and
// LANG=ja_JP.UTF-8): Japanese, and decoded without a replacement character.
class PtyStatusText : public PtyMonitoringTest {
  protected:
    void SetUp() override {
        PtyMonitoringTest::SetUp();
        // A locale that is not installed would silently be "C".
        if (const char* wanted = std::getenv("LC_ALL")) {
            ASSERT_STREQ(std::setlocale(LC_ALL, nullptr), wanted);
        }
    }
    void ExpectAbortedWith(const QString& text) {
        ASSERT_TRUE(WaitUntil([&] { return !dialogs_->shown.empty(); }));
        EXPECT_EQ(dialogs_->shown[0],
                  (ShownMessage{MessageKind::Warning, U("監視を中断しました")}));
        EXPECT_EQ(form_->StatusText(), text);
        EXPECT_FALSE(form_->StatusText().contains(QChar(0xFFFD)));
    }
};

TEST_F(PtyStatusText, AVanishedDeviceIsAwaitedAndItsCountsGoToZero) {
    std::shared_ptr<ReportWatch> watch;
    TMonitorFormEnvironment environment = RealEnvironment();
    environment.createEngine = [&watch, create = environment.createEngine](
                                   int port, const LineSettings& settings, WindowHandle window) {
        watch = std::make_shared<ReportWatch>(std::move(window));
        return create(port, settings, watch);
    };
    StartOn(line_end_.Port(), std::move(environment));
    AwaitMonitoring();
    line_end_.Write(Bytes(3000, 'x'));
    // The far end goes once the port has taken every byte in and a line
    // status has counted those of them not yet in the log (the
    // pseudo-terminal may hand them over in two pieces, counted by two
    // cycles); the engine reads them right after that report.
    ASSERT_TRUE(WaitUntil([&] { return watch->QueuedWithAllTakenIn(3000); }))
        << "queued+logged per report: " << watch->Reports();
    const std::string device = line_end_.SlavePath();
    line_end_.HangUp();
    // Once everything received before has been read, the engine lets go of
    // the dead port and waits for the device under the same link.
    const QString gone =
        U("デバイスが取り外されました。再接続を待っています（") + U(device.c_str()) + U("）");
    ASSERT_TRUE(WaitUntil([&] { return form_->StatusText() == gone; }))
        << form_->StatusText().toStdString();
    EXPECT_TRUE(WaitUntil([&] {
        return form_->RBuffBytesPanel->text() == "0" && form_->SBuffBytesPanel->text() == "0";
    }));
    EXPECT_EQ(form_->Log().ByteCount(), 3000u);
    EXPECT_FALSE(form_->StatusText().contains(QChar(0xFFFD)));
}

TEST_F(PtyStatusText, ARefusedSettingGivesItsReason) {
    form_ = std::make_unique<TMonitorForm>(RealEnvironment());
    form_->show();
    SelectAllLists();
    form_->ParityCombo->setCurrentIndex(2);  // "奇数"
    form_->PortEdit->SetValue(line_end_.Port());
    form_->OpenButton->click();
    ExpectAbortedWith(
        U("デバイスの設定に失敗しました（このデバイスはパリティ「奇数」を使えません）"));
}

TEST_F(PtyStatusText, ABusyDeviceNamesTheProgramThatHoldsIt) {
    const std::string path = line_end_.SlavePath();
    const pid_t cat = testsupport::Spawn({"cat", path}, "/dev/null");
    ASSERT_GT(cat, 0);
    ASSERT_TRUE(WaitUntil([&] { return comm::posix::FindProcessHolding(path).has_value(); }));

    StartOn(line_end_.Port());
    ExpectAbortedWith(U("COMポートがオープンできません（%1 は cat (PID %2) が使用中です）")
                          .arg(QString::fromStdString(path))
                          .arg(cat));
    kill(cat, SIGKILL);
    waitpid(cat, nullptr, 0);
}

}  // namespace
}  // namespace tarvik::test
