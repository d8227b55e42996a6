/*
 * Reports how far a save has come and whether it may go on. The saving code calls Update
 * repeatedly; the clock starts in the constructor, and the dialog is made by the first call after
 * the delay. A false result means the user has cancelled.
 */
#include "MonitorFrm/SaveProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace tarvik {

namespace {

constexpr qint64 kShowAfterMs = 500;
constexpr int kSteps = 1000;

// Digits in groups of three, as the count panels show them.
QString Grouped(std::uint64_t value) {
    QString digits = QString::number(value);
    // Commas go in from the right so that earlier positions stay valid: 1234567 takes one at 4,
    // then at 1, giving 1,234,567. Three digits or fewer get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

}  // namespace

QString SaveProgressText(std::uint64_t written) {
    return QString::fromUtf8("保存しています... %1 バイト").arg(Grouped(written));
}

TQtSaveProgress::TQtSaveProgress(QWidget* parent) : parent_(parent) {
    started_.start();
}

// Defined here, where QProgressDialog is a complete type, as the unique_ptr needs to delete it.
TQtSaveProgress::~TQtSaveProgress() = default;

bool TQtSaveProgress::Update(std::uint64_t written, double done) {
    if (!dialog_) {
        if (started_.elapsed() < kShowAfterMs) return true;
        dialog_ = std::make_unique<QProgressDialog>(
            SaveProgressText(written), QString::fromUtf8("キャンセル"), 0, kSteps, parent_);
        dialog_->setObjectName("SaveProgress");
        dialog_->setWindowTitle(QString::fromUtf8(kApplicationTitle));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        // Without these two, Qt would reset and hide the dialog on reaching kSteps, though the
        // save may still call Update.
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }
    dialog_->setLabelText(SaveProgressText(written));
    // The fraction is scaled to the bar: 0.25 becomes 250 of 1000 steps.
    dialog_->setValue(static_cast<int>(done * kSteps));
    // Runs before the cancel state is read, so a click waiting in the event queue counts at once.
    // Other handlers of the window can run here too.
    QCoreApplication::processEvents();
    return !dialog_->wasCanceled();
}

}  // namespace tarvik
