#pragma once

// "文字コード": the choice of the text encoding (CP932, UTF-8, EUC-JP) as a
// submenu of the log view's context menu. It sets how typed characters become
// bytes and how テキストモード reads them; the window keeps the choice.

#include <QMenu>
#include <array>

#include "platform/codepage/TextEncoding.h"

class QAction;

namespace tarvik {

class EncodingMenu : public QMenu {
    Q_OBJECT

  public:
    explicit EncodingMenu(QWidget* parent = nullptr);

    TextEncoding Encoding() const { return encoding_; }
    // Ticks `encoding` without reporting it as chosen.
    void SetEncoding(TextEncoding encoding);
    // The action that chooses `encoding`.
    QAction* ActionOf(TextEncoding encoding) const;
    // Adds this menu to the end of every context menu `view` opens. The view
    // builds its menu afresh each time, as a child of its own; the menu is
    // extended when the view polishes it, before it is shown.
    void ExtendContextMenusOf(QWidget* view);

  signals:
    // The user chose an encoding other than the one ticked.
    void EncodingChosen(TextEncoding encoding);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TextEncoding encoding_ = TextEncoding::Cp932;
    std::array<QAction*, kTextEncodings.size()> actions_{};
};

}  // namespace tarvik
