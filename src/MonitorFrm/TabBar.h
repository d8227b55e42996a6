#pragma once

// The display-mode tabs, 26 pixels high.

#include <QTabBar>

namespace tarvik {

class TTabBar : public QTabBar {
    Q_OBJECT

  public:
    using QTabBar::QTabBar;

  protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        size.setHeight(26);
        return size;
    }
};

}  // namespace tarvik
