#pragma once

// Context menus built anew each time they open. Qt gives an action that
// outlives its menu an accessible item only in the first menu it was shown
// in: in every later one the item is a null child and its focus events name
// no source, so a screen reader reaches it once per run. A menu made on each
// request, with actions of its own that go when it closes, has none of that.

#include <functional>

class QMenu;
class QWidget;

namespace tarvik {

// Gives `widget` a context menu that `fill` builds on each request.
void SetContextMenuBuilder(QWidget* widget, std::function<void(QMenu& menu)> fill);

}  // namespace tarvik
