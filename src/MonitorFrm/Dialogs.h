#pragma once

// The window's message boxes and its save dialog behind one small interface,
// so that tests answer them without a person. Every box is modal and
// captioned with the application title.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "sendtext/RepeatPlan.h"

class QWidget;

namespace tarvik {

inline constexpr const char* kApplicationTitle = "Tarvik";

enum class MessageKind {
    Information,  // OK button
    Question,     // Yes and No buttons
    Warning,      // OK button
    Error,        // the standard exception display: stop icon, OK button
};

// The progress of one save of the log. The window reports after every piece
// it writes; a dialog with the bytes written and a cancel button shows once the
// save has run for about half a second.
class TSaveProgress {
  public:
    virtual ~TSaveProgress() = default;
    // `written` bytes are in the file and `done` (0 to 1) of the log is saved;
    // false once the user asked to stop.
    virtual bool Update(std::uint64_t written, double done) = 0;
};

class TDialogs {
  public:
    virtual ~TDialogs() = default;
    // Shows a modal box; true when a question was answered Yes (always true
    // for the other kinds).
    virtual bool ShowMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;
    // Runs the log's save dialog; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent) = 0;
    // Runs the timeline's save dialog, which offers CSV besides text.
    virtual std::optional<QString> ChooseTimelineFile(QWidget* parent) {
        return ChooseSaveFile(parent);
    }
    // The progress of a save that starts now.
    virtual std::unique_ptr<TSaveProgress> StartSaveProgress(QWidget* parent) = 0;
    // Asks how the text of button `what` is to be repeated; nothing when
    // cancelled.
    virtual std::optional<RepeatPlan> AskRepeatPlan(QWidget* parent, const QString& what) = 0;
};

// QMessageBox and QFileDialog.
class TQtDialogs : public TDialogs {
  public:
    bool ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent) override;
    std::optional<QString> ChooseTimelineFile(QWidget* parent) override;
    std::unique_ptr<TSaveProgress> StartSaveProgress(QWidget* parent) override;
    std::optional<RepeatPlan> AskRepeatPlan(QWidget* parent, const QString& what) override;

  private:
    RepeatPlan lastPlan_;  // the dialog opens with the user's last choice
};

}  // namespace tarvik
