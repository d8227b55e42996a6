#pragma once

// "文字コード": the choice of the text encoding (CP932, UTF-8, EUC-JP) as a
// submenu of the log view's context menu. It sets how typed characters become
// bytes and how テキストモード reads them; the log view's layouts keep the
// choice, as they read the log with it, and the menu shows it when it opens.

#include <functional>

#include "platform/codepage/TextEncoding.h"

class QMenu;

namespace tarvik {

// Adds a separator and the submenu to the end of `menu`, with `current`
// ticked; choosing another encoding calls `choose`. The submenu and its
// actions are children of `menu` and go with it: a menu built anew each time
// it opens gives assistive technology items that live exactly as long as it.
void AddEncodingMenu(QMenu& menu, TextEncoding current,
                     const std::function<void(TextEncoding)>& choose);

}  // namespace tarvik
