// The line status panel: hold lamps, queue counts and the status text.

#include <QLabel>
#include <QStatusBar>

#include "MonitorFrm/CountFormat.h"
#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/Shape.h"
#include "platform/codepage/Cp932.h"
#include "platform/comm/CommTypes.h"

namespace tarvik {

namespace {

std::array<TShape*, 5> Lamps(const TMonitorForm& form) {
    // Bit 0 fCtsHold to bit 4 fXoffSent of the status word.
    return {form.CTSShape, form.DSRShape, form.RLSDShape, form.XOffRShape, form.XOffSShape};
}

}  // namespace

void TMonitorForm::WMCommStatus(const TMessage& message) {
    if (!FromCurrentEngine(message)) return;
    if (message.WParam != 0) {
        const auto* stat = reinterpret_cast<const comm::COMSTAT*>(message.WParam);
        const comm::DWORD holds = comm::HoldFlags(*stat);
        int bit = 0;
        for (TShape* lamp : Lamps(*this)) {
            lamp->SetBrushColor((holds >> bit++) & 1u ? clYellow : clGray);
        }
        RBuffBytesPanel->setText(FormatCount(stat->cbInQue));
        SBuffBytesPanel->setText(FormatCount(stat->cbOutQue));
    }
    if (message.LParam != 0) {
        const auto* text = reinterpret_cast<const char*>(message.LParam);
        SetStatusText(QString::fromStdString(Cp932ToUtf8(text)));
    }
}

void TMonitorForm::ResetStatusIndicators() {
    for (TShape* lamp : Lamps(*this)) lamp->SetBrushColor(clGray);
    RBuffBytesPanel->clear();
    SBuffBytesPanel->clear();
}

void TMonitorForm::SetStatusText(const QString& text) {
    StatusBarText->setText(text);
}

QString TMonitorForm::StatusText() const {
    return StatusBarText->text();
}

}  // namespace tarvik
