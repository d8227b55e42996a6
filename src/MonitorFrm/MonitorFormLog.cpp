// The receive log: chunks from the engine, the three renderings, clearing
// and saving.

#include <QTabBar>
#include <fstream>
#include <span>
#include <stdexcept>

#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/CommMessages.h"
#include "logformat/LogWriter.h"

namespace tarvik {

void TMonitorForm::WMCommReceived(const TMessage& message) {
    if (!FromCurrentEngine(message)) return;
    if (message.LParam == 0) return;
    const auto* chunk = reinterpret_cast<const ReceivedChunk*>(message.LParam);
    FLog.Append(std::span<const std::uint8_t>(chunk->bytes));
    AppendLogEntry();
}

TLogDisplayMode TMonitorForm::DisplayMode() const {
    switch (TabControl->currentIndex()) {
        case 1:
            return dmCharacter;
        case 2:
            return dmText;
        default:
            return dmHex;
    }
}

// The memo renders in the mode of the selected tab: TabControlChange keeps
// the two together.
void TMonitorForm::AppendLogEntry() {
    CommLogMemo->LogAppended();
}

void TMonitorForm::RedrawLog() {
    CommLogMemo->SetMode(DisplayMode());
}

void TMonitorForm::ClearLog() {
    FLog.Clear();
    CommLogMemo->LogCleared();
}

void TMonitorForm::TabControlChange() {
    RedrawLog();
}

void TMonitorForm::ClearButtonClick() {
    ClearLog();
}

void TMonitorForm::SaveButtonClick() {
    const std::optional<QString> chosen = environment_.dialogs->ChooseSaveFile(this);
    if (!chosen) return;
    std::ofstream file(std::filesystem::path(chosen->toStdU16String()),
                       std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("ファイル " + chosen->toStdString() + " を作成できません");
    }
    const bool written = WriteLogRendering(FLog, DisplayMode(), file);
    file.close();
    if (!written || file.fail()) throw std::runtime_error("ストリームへの書き込みエラー");
}

}  // namespace tarvik
