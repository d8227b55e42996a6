// Starting and stopping the engine, its abort, the close question and the
// line status panel, with the engine on a simulated line.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <system_error>

#include "FormHarness.h"
#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/Shape.h"
#include "MonitorThread/CommMessages.h"

namespace tarvik::test {
namespace {

// Each test begins with a visible, idle window. Runs are numbered from 1, so a message dispatched
// with 1 belongs to the first run of the test.
class MonitoringTest : public FormTest {
  protected:
    void SetUp() override { Show(); }

    // The expected arrays in the tests follow this order: CTS, DSR, RLSD, XOffR, XOffS.
    std::array<QColor, 5> LampColours() const {
        return {form_->CTSShape->BrushColor(), form_->DSRShape->BrushColor(),
                form_->RLSDShape->BrushColor(), form_->XOffRShape->BrushColor(),
                form_->XOffSShape->BrushColor()};
    }
    // Lets the engine run a few more cycles (each waits for the window).
    void RunCycles(std::size_t cycles = 3) {
        const auto before = Calls(comm::sim::Call::ClearCommError).size();
        ASSERT_TRUE(WaitUntil(
            [&] { return Calls(comm::sim::Call::ClearCommError).size() >= before + cycles; }));
    }
};

TEST_F(MonitoringTest, StartIsRefusedWhileAListHasNoSelection) {
    for (QComboBox* missing : {form_->BaudRateCombo, form_->ParityCombo, form_->StopBitsCombo,
                               form_->RTSCombo, form_->DTRCombo}) {
        // All lists are selected again in each round, so exactly one is without a selection; index
        // -1 clears a combo box.
        SelectAllLists();
        missing->setCurrentIndex(-1);
        dialogs_->shown.clear();
        form_->OpenButton->click();
        ASSERT_EQ(dialogs_->shown.size(), 1u) << missing->objectName().toStdString();
        EXPECT_EQ(dialogs_->shown[0],
                  (ShownMessage{MessageKind::Information, U("通信設定を指定してください")}));
        EXPECT_FALSE(form_->Monitoring());
        EXPECT_TRUE(form_->OpenButton->isEnabled());
        EXPECT_FALSE(form_->CloseButton->isEnabled());
    }
    // The refusal comes before any engine tries the port, so the open counter has not moved in any
    // of the five rounds.
    EXPECT_EQ(*opens_, 0);
}

TEST_F(MonitoringTest, StartBuildsTheLineSettingsAndEntersTheRunningState) {
    form_->BaudRateCombo->setCurrentIndex(6);  // 9600
    form_->ParityCombo->setCurrentIndex(1);    // even
    form_->StopBitsCombo->setCurrentIndex(2);  // two
    form_->RTSCombo->setCurrentIndex(1);       // toggle
    form_->DTRCombo->setCurrentIndex(2);       // always off
    form_->ByteSizeEdit->SetValue(7);
    form_->CTSCheck->setChecked(true);
    // The button is clicked directly because Start() would first set all five lists back to their
    // first item.
    form_->OpenButton->click();
    ASSERT_TRUE(form_->Monitoring());
    EXPECT_FALSE(form_->OpenButton->isEnabled());
    EXPECT_TRUE(form_->CloseButton->isEnabled());
    EXPECT_TRUE(form_->SendButton->isEnabled());
    EXPECT_FALSE(form_->BaudRateCombo->isEnabled());
    // The engine applies the settings after the click has returned, so the control block may only
    // be read once the call is in the journal.
    ASSERT_TRUE(WaitUntil([&] { return !Calls(comm::sim::Call::SetCommState).empty(); }));
    const comm::DCB dcb = line_->DeviceControlBlock();
    EXPECT_EQ(dcb.BaudRate, 9600u);
    // List positions are not the control block's values: even parity is item 1 but value 2, RTS
    // toggle is item 1 but value 3, and DTR always off is item 2 but value 0.
    EXPECT_EQ(dcb.Parity, 2);
    EXPECT_EQ(dcb.StopBits, 2);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fRtsControl, 3u);
    EXPECT_EQ(dcb.fDtrControl, 0u);
}

TEST_F(MonitoringTest, StatusReportsLightTheLampsAndShowTheCounts) {
    Start();
    // Bits 0 and 3 are set, so the first and fourth lamps turn yellow. The flags are set before
    // the counts, so a report that shows the new count also carries the new flags.
    line_->SetHoldFlags(0b01001);  // fCtsHold and fXoffHold
    line_->SetQueueCounts(0, 1234567);
    ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "1,234,567"; }));
    EXPECT_EQ(form_->RBuffBytesPanel->text(), "0");
    EXPECT_EQ(LampColours(), (std::array<QColor, 5>{clYellow, clGray, clGray, clYellow, clGray}));

    line_->SetHoldFlags(0b1100000);  // bits 5 and 6 are not shown
    // A receive count above 0 would make the engine read that many bytes.
    line_->SetQueueCounts(0, 4294967295u);
    // The largest 32-bit value; read as a signed number it would show as -1.
    ASSERT_TRUE(WaitUntil([&] { return form_->SBuffBytesPanel->text() == "4,294,967,295"; }));
    EXPECT_EQ(form_->RBuffBytesPanel->text(), "0");
    EXPECT_EQ(LampColours(), (std::array<QColor, 5>{clGray, clGray, clGray, clGray, clGray}));
}

TEST_F(MonitoringTest, ALineErrorTextStaysInTheStatusBarUntilReplaced) {
    Start();
    // With two errors in one report the texts are joined without a separator, framing before
    // parity.
    line_->RaiseErrors(0x0008 | 0x0004);  // framing and parity
    const QString both =
        U("ハードウェアがフレーミングエラーを検出しましたハードウェアがパリティーエラーを検出しまし"
          "た");
    ASSERT_TRUE(WaitUntil([&] { return form_->StatusText() == both; }));
    // Later cycles bring no error, and a report without a text must not empty the status bar.
    RunCycles();
    EXPECT_EQ(form_->StatusText(), both);
}

TEST_F(MonitoringTest, StopResetsLampsAndCountsKeepsTheTextAndIgnoresLateReports) {
    Start();
    line_->SetHoldFlags(0b11111);
    line_->SetQueueCounts(5, 6);
    line_->RaiseErrors(0x0010);
    // Waits for both the count and the error text, so that the stop below has something to reset
    // and something to keep.
    ASSERT_TRUE(WaitUntil(
        [&] { return form_->RBuffBytesPanel->text() == "5" && !form_->StatusText().isEmpty(); }));
    const QString text = form_->StatusText();
    form_->CloseButton->click();
    EXPECT_FALSE(form_->Monitoring());
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->CloseButton->isEnabled());
    EXPECT_EQ(LampColours(), (std::array<QColor, 5>{clGray, clGray, clGray, clGray, clGray}));
    EXPECT_TRUE(form_->RBuffBytesPanel->text().isEmpty());
    EXPECT_TRUE(form_->SBuffBytesPanel->text().isEmpty());
    EXPECT_EQ(form_->StatusText(), text);

    // A report the stopping engine still sends changes nothing.
    form_->Dispatch({CommStatus{nullptr, "x"}, 1});
    // The wait spins the window's loop, so reports the stopping engine had already sent are
    // delivered too before the panel is checked again.
    EXPECT_TRUE(WaitForEngineEnd());
    EXPECT_EQ(LampColours(), (std::array<QColor, 5>{clGray, clGray, clGray, clGray, clGray}));
    EXPECT_TRUE(form_->RBuffBytesPanel->text().isEmpty());
    EXPECT_EQ(form_->StatusText(), text);
}

TEST_F(MonitoringTest, APortThatCannotBeOpenedEndsInTheWarningAndTheIdleState) {
    *portPresent_ = false;
    SelectAllLists();
    form_->OpenButton->click();
    // The click only starts the engine; the failure to open is reported later through the window's
    // loop.
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_->shown.empty(); }));
    EXPECT_EQ(dialogs_->shown[0], (ShownMessage{MessageKind::Warning, U("監視を中断しました")}));
    EXPECT_FALSE(form_->Monitoring());
    // The box says only that monitoring was interrupted; the reason stays in the status bar.
    EXPECT_EQ(form_->StatusText(), U("COMポートがオープンできません"));
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->SendButton->isEnabled());
    EXPECT_TRUE(form_->RBuffBytesPanel->text().isEmpty());
}

TEST_F(MonitoringTest, ASetUpFailureShowsItsTextThenTheWarning) {
    // The port opens, but applying the settings fails. The text given here comes back in brackets
    // in the status bar.
    line_->FailCall(comm::sim::Call::SetCommState, 87, "refused");
    SelectAllLists();
    form_->OpenButton->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialogs_->shown.empty(); }));
    EXPECT_EQ(dialogs_->shown[0].text, U("監視を中断しました"));
    EXPECT_EQ(form_->StatusText(), U("デバイスの設定に失敗しました（refused）"));
    EXPECT_FALSE(form_->Monitoring());
}

TEST_F(MonitoringTest, StartEmptiesTheStatusBarAndLeavesTheLampsAlone) {
    Start();
    line_->RaiseErrors(0x0001);
    ASSERT_TRUE(WaitUntil([&] { return !form_->StatusText().isEmpty(); }));
    form_->CloseButton->click();
    ASSERT_TRUE(WaitForEngineEnd());
    Start();
    // Start() has waited for cycles of the new run, so the text was removed by the start and no
    // report has put it back.
    EXPECT_TRUE(form_->StatusText().isEmpty());
}

TEST_F(MonitoringTest, AnAbortFromAnEarlierEngineLeavesTheCurrentRunAlone) {
    Start();
    // Run numbers start at 1; this is the first run, so 7 is some other engine.
    form_->Dispatch({CommAborted{}, 7});
    EXPECT_TRUE(form_->Monitoring());
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(form_->CloseButton->isEnabled());
    // Its status and data do not reach this run's panel either.
    comm::COMSTAT stat{};
    // Nothing is queued on the line, so 42 could only come from this report.
    stat.cbInQue = 42;
    form_->Dispatch({CommStatus{&stat, nullptr}, 7});
    EXPECT_NE(form_->RBuffBytesPanel->text(), "42");
    // The engine in FThread still ends the run when it aborts.
    form_->Dispatch({CommAborted{}, 1});
    // The window is idle by now, so the fixture's destructor will not press Close; the engine has
    // to be told to end here.
    engines_.back()->Terminate();  // the report was made up; the engine still runs
    EXPECT_FALSE(form_->Monitoring());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, U("監視を中断しました"));
}

TEST_F(MonitoringTest, AnAbortWhileIdleStillWarnsAndAppliesTheIdleState) {
    // No engine has been created in this test, so the number belongs to no run; the warning is
    // shown all the same.
    form_->Dispatch({CommAborted{}, 3});
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(form_->OpenButton->isEnabled());
}

TEST_F(MonitoringTest, AnEngineThatCannotBeCreatedIsShownAndTheWindowStaysIdle) {
    TMonitorFormEnvironment environment = Environment();
    environment.createEngine = [](int, const LineSettings&,
                                  WindowHandle) -> std::unique_ptr<TMonitorThread> {
        // The exception std::thread throws when the system cannot start another thread.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread");
    };
    // Replaces the window made by SetUp(). The changed environment must be complete before this,
    // as the form receives it on construction.
    form_ = std::make_unique<TMonitorForm>(environment);
    form_->show();
    SelectAllLists();
    form_->OpenButton->click();
    EXPECT_FALSE(form_->Monitoring());
    EXPECT_TRUE(form_->OpenButton->isEnabled());
    EXPECT_FALSE(form_->CloseButton->isEnabled());
    EXPECT_FALSE(form_->SendButton->isEnabled());
    EXPECT_TRUE(form_->BaudRateCombo->isEnabled());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].kind, MessageKind::Error);
    // Only the beginning is compared, because the description that std::system_error adds after it
    // differs between standard libraries.
    EXPECT_TRUE(dialogs_->shown[0].text.startsWith("thread"))
        << dialogs_->shown[0].text.toStdString();
}

TEST_F(MonitoringTest, CloseWhileMonitoringAsksAndNoKeepsItRunning) {
    Start();
    // The scripted answers are used in order; false stands for No.
    dialogs_->answers = {false};
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->Monitoring());
    EXPECT_TRUE(form_->isVisible());
    // A refused close must not save either: the settings file has not been created.
    EXPECT_TRUE(ReadSettings().empty());
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0],
              (ShownMessage{MessageKind::Question, U("通信監視中ですが、終了しますか？")}));
    RunCycles();  // the engine goes on
}

TEST_F(MonitoringTest, CloseWhileMonitoringAnsweredYesWaitsForTheEngineToCloseThePortAndSaves) {
    Start();
    dialogs_->answers = {true};
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->Monitoring());
    // Checked without waiting, so close() itself must have lasted until the engine let go of the
    // port.
    EXPECT_FALSE(line_->IsOpen());
    // No request was left pending on the line at the moment it was closed.
    EXPECT_EQ(line_->PendingAtClose(), 0u);
    EXPECT_NE(ReadSettings().find("[Device]"), std::string::npos);
}

TEST_F(MonitoringTest, AWindowDestroyedWhileMonitoringWaitsForTheEngineToCloseThePort) {
    Start();
    // The window goes away without a stop or a question, so its destructor alone has to end the
    // engine and wait for the port.
    form_.reset();
    EXPECT_FALSE(line_->IsOpen());
}

TEST_F(MonitoringTest, AStartRightAfterAStopRunsOnceTheStoppedEngineHasClosedThePort) {
    // There is no WaitForEngineEnd() between stop and start, so each new engine may meet a port
    // that the stopped one still holds.
    for (int run = 0; run < 20; ++run) {
        Start();
        form_->CloseButton->click();
    }
    Start();
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_TRUE(form_->StatusText().isEmpty());
    // Twenty rounds and the last start make 21 opens. A higher number would mean that an engine
    // had tried the port while it was still in use.
    EXPECT_EQ(opens_->load(), 21);
}

TEST_F(MonitoringTest, CloseWhileIdleAsksNothing) {
    form_->ExitButton->click();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(dialogs_->shown.empty());
    // The settings are saved on closing even though no run was ever started.
    EXPECT_NE(ReadSettings().find("[Memory]"), std::string::npos);
}

TEST_F(MonitoringTest, AnAbortWhileTheCloseQuestionIsOpenIsHandledInsideIt) {
    Start();
    dialogs_->answers = {false};
    dialogs_->whileOpen = [&](const ShownMessage& message) {
        // The warning that follows the abort goes through the same dialogs; without this check it
        // would dispatch another abort from inside itself.
        if (message.kind != MessageKind::Question) return;
        // The engine's reports are handled while the box is open.
        const auto before = Calls(comm::sim::Call::ClearCommError).size();
        // Waits for two more cycles while the question is open, which shows that the box does not
        // hold up the engine.
        EXPECT_TRUE(
            WaitUntil([&] { return Calls(comm::sim::Call::ClearCommError).size() > before + 1; }));
        form_->Dispatch({CommAborted{}, 1});
        engines_.back()->Terminate();  // the report was made up; the engine still runs
    };
    // The answer No keeps the window open, but the run has already been ended by the abort and
    // does not come back.
    EXPECT_FALSE(form_->close());
    EXPECT_FALSE(form_->Monitoring());
    // The question is recorded first, since it was open when the warning appeared.
    ASSERT_EQ(dialogs_->shown.size(), 2u);
    EXPECT_EQ(dialogs_->shown[1].kind, MessageKind::Warning);
    EXPECT_TRUE(form_->OpenButton->isEnabled());
}

}  // namespace
}  // namespace tarvik::test
