#pragma once

// A lamp: an 18 x 18 rectangle filled with its brush colour and framed by a
// one-pixel black pen. It shows its hint on mouse-over, and the hint is also
// what assistive technology reads as its name; its description says
// whether it is lit.

#include <QColor>
#include <QWidget>

namespace tarvik {

inline const QColor clGray{128, 128, 128};
inline const QColor clYellow{255, 255, 0};

class TShape : public QWidget {
    Q_OBJECT

  public:
    TShape(const QString& hint, QWidget* parent);

    QColor BrushColor() const { return brush_; }
    void SetBrushColor(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Lets a screen reader tell a lit lamp from an unlit one.
    void UpdateDescription();

    QColor brush_ = clGray;
};

}  // namespace tarvik
