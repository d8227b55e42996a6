#pragma once

// The save progress dialog: a modal progress bar with the bytes written and a
// cancel button, shown only when a save runs for longer than half a second.
// While it shows, the window's events are handled between the pieces of the
// save, so chunks from the engine keep arriving and the cancel button works.

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

#include "MonitorFrm/Dialogs.h"

class QProgressDialog;

namespace tarvik {

class TQtSaveProgress final : public TSaveProgress {
  public:
    explicit TQtSaveProgress(QWidget* parent);
    ~TQtSaveProgress() override;

    bool Update(std::uint64_t written, double done) override;

  private:
    QWidget* parent_;
    QElapsedTimer started_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// The dialog's text for `written` bytes: "保存しています... 1,234,567 バイト".
QString SaveProgressText(std::uint64_t written);

}  // namespace tarvik
