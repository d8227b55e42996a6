#pragma once

// The application object: titled "Tarvik", Japanese standard buttons, and
// the standard exception display for anything that escapes an event handler.

#include <QApplication>
#include <QTranslator>
#include <memory>

namespace tarvik {

class TDialogs;

class TApplication : public QApplication {
    Q_OBJECT

  public:
    TApplication(int& argc, char** argv);

    // An exception that escapes the handling of an event is shown by the
    // standard exception display; the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    void ShowException(std::exception_ptr error);
    void SetDialogs(std::shared_ptr<TDialogs> dialogs);
    const std::shared_ptr<TDialogs>& Dialogs() const { return dialogs_; }

  private:
    QTranslator translator_;
    std::shared_ptr<TDialogs> dialogs_;
};

}  // namespace tarvik
