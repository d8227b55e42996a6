// Starting and stopping the engine, the close question and the engine's
// abort report.

#include <system_error>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/MonitorForm.h"
#include "platform/profile/SettingsFolder.h"

namespace tarvik {

void TMonitorForm::OpenButtonClick() {
    const DeviceSettings device = DeviceOfControls();
    if (!AllListsSelected(device)) {
        environment_.dialogs->ShowMessage(this, MessageKind::Information,
                                          QString::fromUtf8("通信設定を指定してください"));
        return;
    }
    const int port = PortEdit->BoundedValue();
    const LineSettings settings = LineSettingsOf(device, {});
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
