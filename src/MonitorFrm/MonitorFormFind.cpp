// Finding in the receive log: the "検索" button beside the tabs, and the find
// bar that opens under the log (Ctrl+F; F3 and Shift+F3 move between matches).
// The text encoding, chosen in the log view's context menu, sets how the
// pattern's typed characters become bytes, as it does for the send line.

#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "MonitorFrm/EncodingMenu.h"
#include "MonitorFrm/FindBar.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "logformat/ReceiveLogSnapshot.h"

namespace tarvik {

void TMonitorForm::BuildFindControls() {
    LogFindBar = new FindBar(
        DataPanel, [this] { return FLog.Snapshot(); }, [this] { return Encoding(); });
    LogFindBar->hide();
    // The log view's context menu ends with the text encoding.
    CommLogMemo->SetContextMenuHook([this](QMenu& menu) {
        AddEncodingMenu(menu, Encoding(),
                        [this](TextEncoding encoding) { Guarded([&] { SetEncoding(encoding); }); });
    });
}

void TMonitorForm::ConnectFindControls() {
    connect(SearchButton, &QPushButton::clicked, this, [this] { ShowFindBar(true); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
            [this] { ShowFindBar(true); });
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, [this] {
        if (LogFindBar->isVisible()) LogFindBar->FindNext();
    });
    connect(new QShortcut(QKeySequence::FindPrevious, this), &QShortcut::activated, this, [this] {
        if (LogFindBar->isVisible()) LogFindBar->FindPrevious();
    });
    connect(LogFindBar, &FindBar::Closed, this, [this] { ShowFindBar(false); });
    connect(LogFindBar, &FindBar::MatchChosen, this,
            [this](std::uint64_t position, std::uint64_t length) {
                chosenMatch_ = {position, length};
                CommLogMemo->SelectBytes(position, length);
            });
    connect(LogFindBar, &FindBar::MatchCleared, this, [this] { chosenMatch_.reset(); });
}

TextEncoding TMonitorForm::Encoding() const {
    return CommLogMemo->Encoding();
}

void TMonitorForm::SetEncoding(TextEncoding encoding) {
    CommLogMemo->SetEncoding(encoding);
    // The same pattern may stand for other bytes now.
    LogFindBar->EncodingChanged();
}

void TMonitorForm::ShowFindBar(bool shown) {
    if (shown) LogFindBar->Open();
    PlaceLogAndBars();
    if (!shown) CommLogMemo->setFocus();
}

// A mode shows the chosen match too, once it has laid the log out.
void TMonitorForm::SelectChosenMatch() {
    if (chosenMatch_) CommLogMemo->SelectBytes(chosenMatch_->first, chosenMatch_->second);
}

}  // namespace tarvik
