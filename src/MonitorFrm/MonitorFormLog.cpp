// The receive log: chunks from the engine, its renderings, clearing and
// saving.

#include <QLabel>
#include <QTabBar>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <vector>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/Dialogs.h"
#include "MonitorFrm/FindBar.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/logview/CommLogMemo.h"
#include "MonitorThread/CommMessages.h"
#include "logformat/LogWriter.h"
#include "loglayout/TimelineWriter.h"
#include "platform/clock/LocalTime.h"

namespace tarvik {

void TMonitorForm::WMCommReceived(const CommReceived& report, unsigned run) {
    if (!FromCurrentEngine(run)) return;
    const ReceivedChunk& chunk = report.chunk;
    const std::uint64_t start = FLog.ByteCount();
    FLog.Append(std::span<const std::uint8_t>(chunk.bytes));
    FTimeline.AddArrivals(start, chunk.arrivals);
    ShowLogFault();
    AppendLogEntry();
}

void TMonitorForm::WMCommEvent(const CommEvent& report, unsigned run) {
    if (!FromCurrentEngine(run)) return;
    FTimeline.AddEvent(report.event);
    AppendLogEntry();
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
        case 3:
            return dmTimeline;
        default:
            return dmHex;
    }
}

// The memo renders in the mode of the selected tab: TabControlChange keeps
// the two together.
void TMonitorForm::AppendLogEntry() {
    CommLogMemo->LogAppended();
    LogFindBar->LogGrew();
}

void TMonitorForm::RedrawLog() {
    CommLogMemo->SetMode(DisplayMode());
}

void TMonitorForm::ClearLog() {
    FLog.Clear();
    FTimeline.Clear();
    shownLogFault_ = TempFileFault::None;
    CommLogMemo->LogCleared();
    LogFindBar->LogCleared();
}

void TMonitorForm::TabControlChange() {
    PlaceLogAndBars();
    RedrawLog();
    SelectChosenMatch();
}

// Under the log, from the bottom of its place up: the idle gap while the
// timeline is shown and the find bar while it is open; the log takes the rest.
void TMonitorForm::PlaceLogAndBars() {
    constexpr QRect kLogPlace(4, 29, 549, 314);
    constexpr int kIdleGapHeight = 26;
    constexpr int kFindBarHeight = 30;
    const bool timeline = DisplayMode() == dmTimeline;
    int bottom = kLogPlace.bottom() + 1 - (timeline ? kIdleGapHeight : 0);
    if (LogFindBar->isVisibleTo(this)) {
        bottom -= kFindBarHeight;
        LogFindBar->setGeometry(kLogPlace.left(), bottom, kLogPlace.width(), kFindBarHeight);
    }
    CommLogMemo->setGeometry(kLogPlace.left(), kLogPlace.top(), kLogPlace.width(),
                             bottom - kLogPlace.top());
    IdleGapLabel->setVisible(timeline);
    IdleGapEdit->setVisible(timeline);
}

void TMonitorForm::IdleGapChange() {
    CommLogMemo->SetTimeline(&FTimeline, IdleGap());
    CommLogMemo->SetMode(DisplayMode());
}

void TMonitorForm::ClearButtonClick() {
    ClearLog();
}

void TMonitorForm::SaveButtonClick() {
    if (DisplayMode() == dmTimeline) {
        const std::optional<QString> chosen = environment_.dialogs->ChooseTimelineFile(this);
        if (chosen) SaveTimelineTo(*chosen);
        return;
    }
    const std::optional<QString> chosen = environment_.dialogs->ChooseSaveFile(this);
    if (!chosen) return;
    SaveLogTo(*chosen);
}

namespace {

std::ofstream CreateSaveFile(const QString& chosen) {
    std::ofstream file(std::filesystem::path(chosen.toStdU16String()),
                       std::ios::binary | std::ios::trunc);
    if (!file) {
        throw std::runtime_error("ファイル " + chosen.toStdString() + " を作成できません");
    }
    return file;
}

// Writes a piece at a time, reporting progress between pieces; a cancelled
// save removes what it wrote and says so.
template <typename Writer>
void WriteInPieces(Writer& writer, std::ofstream& file, const QString& chosen, TDialogs& dialogs,
                   QWidget* parent) {
    const auto progress = dialogs.StartSaveProgress(parent);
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
            std::filesystem::remove(std::filesystem::path(chosen.toStdU16String()), ignored);
            dialogs.ShowMessage(
                parent, MessageKind::Information,
                QString::fromUtf8("保存を中止しました。書きかけのファイルは削除しました"));
            return;
        }
    }
    file.close();
    if (!written || file.fail()) throw std::runtime_error("ストリームへの書き込みエラー");
}

}  // namespace

void TMonitorForm::SaveLogTo(const QString& chosen) {
    std::ofstream file = CreateSaveFile(chosen);
    LogRenderingWriter writer(FLog, DisplayMode(), file);
    WriteInPieces(writer, file, chosen, *environment_.dialogs, this);
}

// A name ending in .csv is saved as CSV, any other as text.
void TMonitorForm::SaveTimelineTo(const QString& chosen) {
    const auto format = chosen.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                            ? TimelineFileFormat::Csv
                            : TimelineFileFormat::Text;
    std::ofstream file = CreateSaveFile(chosen);
    TimelineWriter writer(FLog, FTimeline, IdleGap(), LocalUtcOffsetSeconds(WallClockNow()), format,
                          file);
    WriteInPieces(writer, file, chosen, *environment_.dialogs, this);
}

}  // namespace tarvik
