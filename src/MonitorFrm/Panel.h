#pragma once

// The window's layout frames: a panel that holds controls, and a bevel, the
// sunken line that separates a group's controls. Assistive technology sees a
// panel as a pane and a bevel as an unnamed separator, not as frames.

#include <QFrame>

namespace tarvik {

class TPanel : public QFrame {
    Q_OBJECT

  public:
    using QFrame::QFrame;
};

class TBevel : public QFrame {
    Q_OBJECT

  public:
    explicit TBevel(QWidget* parent);
};

}  // namespace tarvik
