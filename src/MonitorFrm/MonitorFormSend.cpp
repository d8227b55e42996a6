// Sending: the send line, the control-character buttons, the stored texts,
// and the line-control and purge buttons.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <stdexcept>

#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/RepeatSender.h"
#include "MonitorFrm/Tag.h"
#include "MonitorThread/CommMessages.h"
#include "MonitorThread/CommandCaptions.h"
#include "platform/codepage/Cp932.h"
#include "sendtext/ControlTexts.h"
#include "sendtext/SendText.h"
#include "sendtext/StoredText.h"

namespace tarvik {

namespace {

QString FromCp932(const std::string& text) {
    return QString::fromStdString(Cp932ToUtf8(text));
}

}  // namespace

// A character that CP932 cannot encode is refused by name, before anything
// is stored.
std::string TMonitorForm::SendDataEditCp932() const {
    return StoredTextOf(SendDataEdit->text().toStdString());
}

// The send line as a send text in the chosen encoding; a character the
// encoding cannot hold is refused by name, before anything is sent.
std::string TMonitorForm::SendDataEditText() const {
    return TypedSendText(encoding_, SendDataEdit->text().toStdString());
}

// A stored text (kept in CP932) as a send text in the chosen encoding.
std::string TMonitorForm::MemorySendText(int tag) const {
    return StoredSendText(encoding_, FMemories.at(static_cast<std::size_t>(tag - 1)));
}

void TMonitorForm::PostCommand(EngineCommand command) const {
    tarvik::PostCommand(FThread->ThreadID(), std::move(command));
}

void TMonitorForm::SendText(const std::string& text) {
    PostWrite(text, 0);
}

bool TMonitorForm::PostWrite(const std::string& text, WPARAM ticket) {
    if (!FThread) return false;
    // A request the queue takes belongs to the engine from then on; one it
    // refuses is released at once.
    return tarvik::PostCommand(
        FThread->ThreadID(),
        WriteCommand{std::make_unique<WriteRequest>(WriteRequest{ParseSendText(text), ticket})});
}

// The text a button sends: the send line for 送信, the stored text for M1
// to M4.
std::string TMonitorForm::TextOf(QPushButton* button) const {
    if (button == SendButton) return SendDataEditText();
    return MemorySendText(TagOf(button));
}

void TMonitorForm::RepeatSendClick(QPushButton* button) {
    if (!FThread) return;
    const std::string text = TextOf(button);
    if (button != SendButton && text.empty()) {
        environment_.dialogs->ShowMessage(
            this, MessageKind::Information,
            QString::fromUtf8("%1 には送信データが登録されていません").arg(button->text()));
        return;
    }
    // An invalid text is refused with the parser's message, once, before
    // anything is asked or sent.
    ParseSendText(text);
    const std::optional<RepeatPlan> plan =
        environment_.dialogs->AskRepeatPlan(this, button->text());
    // Monitoring may have stopped while the dialog was open.
    if (!plan || !FThread) return;
    repeater_->Start(button, text, *plan);
}

void TMonitorForm::SendButtonClick() {
    SendText(SendDataEditText());
}

void TMonitorForm::ClearEditButtonClick() {
    SendDataEdit->clear();
}

void TMonitorForm::CtrlButton1Click(QObject* sender) {
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 8) return;
    const auto text = kControlTexts[static_cast<std::size_t>(tag - 1)].text;
    if (CtrlDirectCheck->isChecked()) {
        SendText(std::string(text));
    } else {
        SendDataEdit->insert(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    }
}

void TMonitorForm::MemoryButton1Click(QObject* sender) {
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 4) return;
    const std::string& stored = FMemories[static_cast<std::size_t>(tag - 1)];
    if (stored.empty()) return;
    if (MemoryDirectCheck->isChecked()) {
        SendText(MemorySendText(tag));
    } else {
        SendDataEdit->setText(FromCp932(stored));
    }
}

void TMonitorForm::AddMemoryButton1Click(QObject* sender) {
    if (SendDataEdit->text().isEmpty()) return;
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 4) return;
    FMemories[static_cast<std::size_t>(tag - 1)] = SendDataEditCp932();
    SetMemoryHint(tag);
}

void TMonitorForm::SetMemoryHint(int tag) {
    MemoryButtons()[static_cast<std::size_t>(tag - 1)]->setToolTip(
        FromCp932(FMemories[static_cast<std::size_t>(tag - 1)]));
}

void TMonitorForm::EscapeButton1Click(QObject* sender) {
    if (!FThread) return;
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 8) return;
    PostCommand(EscapeCommand{kEscapeButtons[static_cast<std::size_t>(tag - 1)].code});
}

void TMonitorForm::PurgeRXButtonClick(QObject* sender) {
    if (!FThread) return;
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 2) return;
    PostCommand(PurgeCommand{kPurgeButtons[static_cast<std::size_t>(tag - 1)].code});
}

}  // namespace tarvik
