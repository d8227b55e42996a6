// The receive log: chunks from the engine, the three renderings, clearing
// and saving.

#include <QTabBar>
#include <chrono>
#include <filesystem>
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
    ShowLogFault();
    AppendLogEntry();
}

void TMonitorForm::WMCommEvent(const TMessage& message) {
    if (!FromCurrentEngine(message)) return;
    const auto kind = message.WParam == COMM_EVENT_DEVICE_LOST ? LogMarkKind::DeviceLost
                                                               : LogMarkKind::DeviceBack;
    const char* device = message.LParam != 0 ? reinterpret_cast<const char*>(message.LParam) : "";
    FLogMarks.Record({FLog.ByteCount(), kind, device, std::chrono::system_clock::now()});
}

namespace {

// Log bytes saved between two progress reports.
constexpr std::uint64_t kSaveStep = std::uint64_t{1} << 20;

const char* LogFaultText(TempFileFault fault) {
    switch (fault) {
        case TempFileFault::None:
            return nullptr;
        case TempFileFault::NoFolder:
            return "一時ファイルを作成できないため、受信ログをメモリに保持しています";
        case TempFileFault::DiskFull:
            return "ディスクがいっぱいのため、受信ログをメモリに保持しています";
        case TempFileFault::WriteFailed:
            return "一時ファイルに書き込めないため、受信ログをメモリに保持しています";
    }
    return nullptr;
}

}  // namespace

// The log keeps every byte when its file fails; the status bar says so once,
// when it happens.
void TMonitorForm::ShowLogFault() {
    const TempFileFault fault = FLog.Fault();
    if (fault == shownLogFault_) return;
    shownLogFault_ = fault;
    if (const char* text = LogFaultText(fault)) SetStatusText(QString::fromUtf8(text));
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
    FLogMarks.Clear();
    shownLogFault_ = TempFileFault::None;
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
    SaveLogTo(*chosen);
}

// Writes the rendering a piece at a time, reporting progress between pieces;
// a cancelled save removes what it wrote and says so.
void TMonitorForm::SaveLogTo(const QString& chosen) {
    const std::filesystem::path path(chosen.toStdU16String());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("ファイル " + chosen.toStdString() + " を作成できません");
    }
    LogRenderingWriter writer(FLog, DisplayMode(), file);
    const auto progress = environment_.dialogs->StartSaveProgress(this);
    bool written = true;
    while (written && !writer.Done()) {
        written = writer.Step(kSaveStep);
        const double done = writer.LogBytesTotal() == 0
                                ? 1.0
                                : static_cast<double>(writer.LogBytesDone()) /
                                      static_cast<double>(writer.LogBytesTotal());
        if (written && !writer.Done() && !progress->Update(writer.Written(), done)) {
            file.close();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            environment_.dialogs->ShowMessage(
                this, MessageKind::Information,
                QString::fromUtf8("保存を中止しました。書きかけのファイルは削除しました"));
            return;
        }
    }
    file.close();
    if (!written || file.fail()) throw std::runtime_error("ストリームへの書き込みエラー");
}

}  // namespace tarvik
