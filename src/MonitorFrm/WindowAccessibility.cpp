/*
 * Tells assistive technology what the window's own widgets are. A factory registered with Qt picks
 * an accessible interface by the widget's type: most get a plain one with a fitting role, while
 * count panels and bevels get classes that also change what is read out. The interfaces hold no
 * copy of the text and ask the widget each time. InstallWindowAccessibility has to run before Qt
 * first asks for a widget's interface, since Qt keeps the one it made.
 */
#include "MonitorFrm/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <algorithm>

#include "MonitorFrm/CountPanel.h"
#include "MonitorFrm/MonitorForm.h"
#include "MonitorFrm/Panel.h"
#include "MonitorFrm/Shape.h"

namespace tarvik {

namespace {

// A read-only, single-line text: the panel's count, without caret or selection.
class CountPanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit CountPanelAccessible(TCountPanel* panel)
        : QAccessibleWidget(panel, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters: with two base classes the text interface lies at another address than
        // the object, and a void pointer cannot correct that later.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        return state;
    }

    QString text(QAccessible::Text type) const override {
        // The count is given as the value, so the panel's name stays whatever Qt derives for it.
        if (type == QAccessible::Value) return Count();
        return QAccessibleWidget::text(type);
    }

    QString text(int startOffset, int endOffset) const override {
        const QString count = Count();
        const auto start = std::clamp<qsizetype>(startOffset, 0, count.size());
        // A negative end means up to the end of the text. With "1,234", offsets 2 and -1 give
        // "234"; offsets 4 and 2 give an empty text, as the end is never put before the start.
        const auto end =
            endOffset < 0 ? count.size() : std::clamp<qsizetype>(endOffset, start, count.size());
        return count.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Count().size()); }

    // The output offsets are set even though nothing is selected, so the caller does not read
    // uninitialised values.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    // -1 says that no character lies at the point, in keeping with the empty rectangles above.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

  private:
    // The cast relies on the constructor, which accepts nothing but a TCountPanel.
    QString Count() const { return static_cast<TCountPanel*>(widget())->text(); }
};

// A line has nothing to say; Qt would have it borrow its group's title.
class BevelAccessible : public QAccessibleWidget {
  public:
    explicit BevelAccessible(TBevel* bevel) : QAccessibleWidget(bevel, QAccessible::Separator) {}

    QString text(QAccessible::Text type) const override {
        // Only the name is blanked; description and other texts still come from Qt.
        return type == QAccessible::Name ? QString() : QAccessibleWidget::text(type);
    }
};

// The class name Qt passes is ignored, since qobject_cast also recognises derived classes. Qt
// takes over the returned interface; null leaves the object to other factories and Qt's own.
QAccessibleInterface* CreateWindowAccessible(const QString&, QObject* object) {
    if (auto* form = qobject_cast<TMonitorForm*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    if (auto* lamp = qobject_cast<TShape*>(object)) {
        return new QAccessibleWidget(lamp, QAccessible::Graphic);
    }
    if (auto* panel = qobject_cast<TCountPanel*>(object)) return new CountPanelAccessible(panel);
    if (auto* panel = qobject_cast<TPanel*>(object)) {
        return new QAccessibleWidget(panel, QAccessible::Pane);
    }
    if (auto* bevel = qobject_cast<TBevel*>(object)) return new BevelAccessible(bevel);
    return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
    // The static's initialiser runs once, so repeated calls register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(CreateWindowAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace tarvik
