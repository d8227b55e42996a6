// Sending: the send line, the control-character buttons, the stored texts,
// and the line-control and purge buttons.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <stdexcept>

#include "MonitorFrm/ButtonTables.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/Tag.h"
#include "MonitorThread/CommMessages.h"
#include "platform/codepage/Cp932.h"
#include "platform/messaging/ThreadMessageQueue.h"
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

void TMonitorForm::PostCommand(WPARAM command, LPARAM argument) const {
    PostThreadMessageA(FThread->ThreadID(), WM_COMM_COMMAND, command, argument);
}

void TMonitorForm::SendText(const std::string& text) {
    if (!FThread) return;
    auto request = std::make_unique<WriteRequest>(WriteRequest{ParseSendText(text)});
    // A request the queue takes belongs to the engine from then on; one it
    // refuses is released here.
    if (PostThreadMessageA(FThread->ThreadID(), WM_COMM_COMMAND, COMM_CMD_WRITE,
                           reinterpret_cast<LPARAM>(request.get()))) {
        request.release();
    }
}

void TMonitorForm::SendButtonClick() {
    SendText(SendDataEditCp932());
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
        SendText(stored);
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
    PostCommand(COMM_CMD_ESCAPE, kEscapeButtons[static_cast<std::size_t>(tag - 1)].code);
}

void TMonitorForm::PurgeRXButtonClick(QObject* sender) {
    if (!FThread) return;
    const int tag = TagOf(sender);
    if (tag < 1 || tag > 2) return;
    PostCommand(COMM_CMD_PURGE, kPurgeButtons[static_cast<std::size_t>(tag - 1)].code);
}

}  // namespace tarvik
