#pragma once

// A message box during the run would stop the window thread in its modal
// loop with nobody to answer it. The watch notes the text of any modal
// window that opens and closes it, so the run ends and reports it.

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace tarvik::bench {

class BoxWatch : public QObject {
  public:
    BoxWatch();
    const QStringList& Seen() const { return seen_; }

  private:
    void Look();

    QTimer timer_;
    QStringList seen_;
};

}  // namespace tarvik::bench
