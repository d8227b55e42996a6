#include "MonitorFrm/TabBar.h"

#include <algorithm>

namespace tarvik {

namespace {

constexpr int kTabHeight = 26;
// What a caption keeps on each side however narrow the row.
constexpr int kLeastMargin = 3;

}  // namespace

QSize TTabBar::tabSizeHint(int index) const {
    QSize size = QTabBar::tabSizeHint(index);
    size.setHeight(kTabHeight);
    int wanted = 0;
    int margins = 0;
    for (int i = 0; i < count(); ++i) {
        const int width = QTabBar::tabSizeHint(i).width();
        wanted += width;
        margins += width - fontMetrics().horizontalAdvance(tabText(i));
    }
    const int excess = wanted - width();
    if (excess <= 0 || margins <= 0) return size;
    // Each tab gives up its share of the excess, in proportion to its margins.
    const int caption = fontMetrics().horizontalAdvance(tabText(index));
    const int margin = size.width() - caption;
    const int cut = (excess * margin + margins - 1) / margins;
    size.setWidth(caption + std::max(2 * kLeastMargin, margin - cut));
    return size;
}

}  // namespace tarvik
