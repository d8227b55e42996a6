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

// The order is the rule: WMCommStatus pairs entry n with bit n of the hold flags, so a swapped
// entry would light the wrong lamp.
std::array<TShape*, 5> Lamps(const TMonitorForm& form) {
    // Bit 0 fCtsHold to bit 4 fXoffSent of the status word.
    return {form.CTSShape, form.DSRShape, form.RLSDShape, form.XOffRShape, form.XOffSShape};
}

}  // namespace

void TMonitorForm::WMCommStatus(const CommStatus& report, unsigned run) {
    if (!FromCurrentEngine(run)) return;
    // A report may carry counters, a text or both; whichever pointer is null leaves its part of
    // the panel as it was.
    if (const comm::COMSTAT* stat = report.status) {
        const comm::DWORD holds = comm::HoldFlags(*stat);
        int bit = 0;
        for (TShape* lamp : Lamps(*this)) {
            // The shift reads the current bit and then moves on: holds of 5 (binary 00101) turns
            // CTSShape and RLSDShape yellow and the other three grey.
            lamp->SetBrushColor((holds >> bit++) & 1u ? clYellow : clGray);
        }
        RBuffBytesPanel->setText(FormatCount(stat->cbInQue));
        SBuffBytesPanel->setText(FormatCount(stat->cbOutQue));
    }
    if (report.text) SetStatusText(QString::fromStdString(Cp932ToUtf8(report.text)));
}

void TMonitorForm::ResetStatusIndicators() {
    for (TShape* lamp : Lamps(*this)) lamp->SetBrushColor(clGray);
    // The counts become empty rather than 0, so an idle panel differs from an engine reporting
    // empty queues.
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
