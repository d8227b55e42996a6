#pragma once

// A byte-count panel: the count right-aligned in a lowered frame, empty at
// start. Assistive technology reads it by its fixed name, and the count as
// its text.

#include <QLabel>

namespace tarvik {

class TCountPanel : public QLabel {
    Q_OBJECT

  public:
    TCountPanel(const QString& accessibleName, QWidget* parent);
};

}  // namespace tarvik
