// Starting and stopping the engine, the close question and the engine's
// abort report.

#include <QCheckBox>
#include <QComboBox>
#include <system_error>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/MonitorForm.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik {

namespace {

template <typename Table>
std::uint32_t CodeOf(const Table& table, const QComboBox* combo) {
    return table.codes.at(static_cast<std::size_t>(combo->currentIndex()));
}

}  // namespace

bool TMonitorForm::ListsSelected() const {
    for (const QComboBox* list : {BaudRateCombo, ParityCombo, StopBitsCombo, RTSCombo, DTRCombo}) {
        if (list->currentIndex() < 0) return false;
    }
    return true;
}

LineSettings TMonitorForm::BuildLineSettings() const {
    LineSettings settings;
    settings.BaudRate = CodeOf(kBaudRateTable, BaudRateCombo);
    settings.Parity = static_cast<std::uint8_t>(CodeOf(kParityTable, ParityCombo));
    settings.ByteSize = static_cast<std::uint8_t>(ByteSizeEdit->BoundedValue() & 0xFF);
    settings.StopBits = static_cast<std::uint8_t>(CodeOf(kStopBitsTable, StopBitsCombo));
    settings.OutxCtsFlow = CTSCheck->isChecked() ? 1 : 0;
    settings.OutxDsrFlow = DSRCheck->isChecked() ? 1 : 0;
    settings.RtsControl = CodeOf(kRtsControlTable, RTSCombo);
    settings.DtrControl = CodeOf(kDtrControlTable, DTRCombo);
    return settings;
}

void TMonitorForm::OpenButtonClick() {
    if (!ListsSelected()) {
        environment_.dialogs->ShowMessage(this, MessageKind::Information,
                                          QString::fromUtf8("通信設定を指定してください"));
        return;
    }
    const int port = PortEdit->BoundedValue();
    const LineSettings settings = BuildLineSettings();
    ApplyRunningState();
    ClearLog();
    SetStatusText({});
    // Each engine reports through a target of its own that carries its run
    // number, so reports of an engine that was stopped are told apart.
    const unsigned run = ++runCounter_;
    try {
        FThread = engines_.Adopt(
            environment_.createEngine(port, settings, std::make_shared<TWindowTarget>(link_, run)));
    } catch (const std::system_error&) {
        FThread = nullptr;
        ApplyIdleState();
        throw;
    }
    currentRun_ = run;
}

void TMonitorForm::CloseButtonClick() {
    if (FThread) FThread->Terminate();
    FThread = nullptr;
    ApplyIdleState();
    ResetStatusIndicators();
}

void TMonitorForm::ExitButtonClick() {
    close();
}

bool TMonitorForm::FormCloseQuery() {
    if (!FThread) return true;
    return environment_.dialogs->ShowMessage(this, MessageKind::Question,
                                             QString::fromUtf8("通信監視中ですが、終了しますか？"));
}

void TMonitorForm::FormClose() {
    EndEngines();
    // The user's settings folder is made at the first save; when that fails
    // the save reports the file it could not write.
    profile::CreateSettingsFolder(environment_.settingsFolder);
    SaveSettings(SettingsPath());
}

bool TMonitorForm::QuerySessionEnd() {
    return FormCloseQuery();
}

void TMonitorForm::WMCommAborted(unsigned run) {
    // An abort from an engine that was already stopped while another one
    // runs must not end the run of the engine in FThread.
    if (FThread && !FromCurrentEngine(run)) return;
    FThread = nullptr;
    environment_.dialogs->ShowMessage(this, MessageKind::Warning,
                                      QString::fromUtf8("監視を中断しました"));
    ApplyIdleState();
    ResetStatusIndicators();
}

}  // namespace tarvik
