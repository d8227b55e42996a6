/*
 * Puts up the window's modal message boxes, save dialogs and repeat dialog with Qt and returns
 * each answer as a plain value. The two save choosers differ just in their filters and share one
 * routine that sets up and runs the dialog. A cancelled dialog comes back as an empty optional, so
 * callers handle no dialog codes. The repeat plan last accepted is the one state kept between
 * calls.
 */
#include "MonitorFrm/Dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "MonitorFrm/RepeatSendDialog.h"
#include "MonitorFrm/SaveProgress.h"

namespace tarvik {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Information:
            return QMessageBox::Information;
        case MessageKind::Question:
            return QMessageBox::Question;
        case MessageKind::Warning:
            return QMessageBox::Warning;
        case MessageKind::Error:
            return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumerators, as each of the four returns above.
    return QMessageBox::NoIcon;
}

}  // namespace

bool TQtDialogs::ShowMessage(QWidget* parent, MessageKind kind, const QString& text) {
    const bool question = kind == MessageKind::Question;
    QMessageBox box(IconOf(kind), QString::fromUtf8(kApplicationTitle), text,
                    question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    box.setObjectName(question ? "QuestionBox" : "MessageBox");
    const int answer = box.exec();
    // A box with just OK gives true however it was closed; a question gives true for Yes alone, so
    // dismissing it counts as No.
    return !question || answer == QMessageBox::Yes;
}

namespace {

std::optional<QString> RunSaveDialog(QWidget* parent, const QStringList& filters) {
    QFileDialog dialog(parent);
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // The suffix goes on a name typed without one: "log" becomes log.txt at first, as both lists
    // start with the text filter, and log.csv once the CSV filter is chosen.
    dialog.setDefaultSuffix("txt");
    // The suffix follows the chosen filter, so a CSV is named .csv.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            dialog.setDefaultSuffix(filter.contains(QStringLiteral("*.csv")) ? "csv" : "txt");
        });
    dialog.setSizeGripEnabled(true);
    // Qt's own dialog asks before an existing file is replaced, refuses a
    // folder that does not exist and adds nothing to a list of recent files.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}

}  // namespace

std::optional<QString> TQtDialogs::ChooseSaveFile(QWidget* parent) {
    return RunSaveDialog(parent, {QString::fromUtf8("テキストファイル (*.txt)"),
                                  QString::fromUtf8("すべてのファイル (*)")});
}

std::optional<QString> TQtDialogs::ChooseTimelineFile(QWidget* parent) {
    return RunSaveDialog(parent, {QString::fromUtf8("テキストファイル (*.txt)"),
                                  QString::fromUtf8("CSV ファイル (*.csv)"),
                                  QString::fromUtf8("すべてのファイル (*)")});
}

std::unique_ptr<TSaveProgress> TQtDialogs::StartSaveProgress(QWidget* parent) {
    return std::make_unique<TQtSaveProgress>(parent);
}

std::optional<RepeatPlan> TQtDialogs::AskRepeatPlan(QWidget* parent, const QString& what) {
    TRepeatSendDialog dialog(what, lastPlan_, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Reached only after acceptance, so cancelling leaves the earlier choice for the next opening.
    lastPlan_ = dialog.Plan();
    return lastPlan_;
}

}  // namespace tarvik
