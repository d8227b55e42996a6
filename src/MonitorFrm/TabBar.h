#pragma once

// The display-mode tabs, 26 pixels high, in a row of the bar's width. Each tab
// is as wide as its caption and the style's margins; where that is wider than
// the row (a face wider than the window's stands in for it), the margins
// shrink first, so that every caption still shows whole without scroll arrows.

#include <QTabBar>

namespace tarvik {

class TTabBar : public QTabBar {
    Q_OBJECT

  public:
    using QTabBar::QTabBar;

  protected:
    QSize tabSizeHint(int index) const override;
};

}  // namespace tarvik
