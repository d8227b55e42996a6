#pragma once

// The window's message boxes and its save dialog behind one small interface,
// so that tests answer them without a person. Every box is modal and
// captioned with the application title.

#include <QString>
#include <optional>

class QWidget;

namespace tarvik {

inline constexpr const char* kApplicationTitle = "Tarvik";

enum class MessageKind {
    Information,  // OK button
    Question,     // Yes and No buttons
    Warning,      // OK button
    Error,        // the standard exception display: stop icon, OK button
};

class TDialogs {
  public:
    virtual ~TDialogs() = default;
    // Shows a modal box; true when a question was answered Yes (always true
    // for the other kinds).
    virtual bool ShowMessage(QWidget* parent, MessageKind kind, const QString& text) = 0;
    // Runs the log's save dialog; the chosen file, or nothing when cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent) = 0;
};

// QMessageBox and QFileDialog.
class TQtDialogs : public TDialogs {
  public:
    bool ShowMessage(QWidget* parent, MessageKind kind, const QString& text) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent) override;
};

}  // namespace tarvik
