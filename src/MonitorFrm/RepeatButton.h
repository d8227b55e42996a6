#pragma once

// A button while its text is sent repeatedly: shown pressed, and telling
// assistive technology the interval and the count, until it is given back
// as it was.

#include <QString>

#include "sendtext/RepeatPlan.h"

class QPushButton;

namespace tarvik {

class RepeatButton {
  public:
    // Shows `button` pressed for a repeat by `plan` (a button pressed before
    // is given back first).
    void Press(QPushButton* button, const RepeatPlan& plan);
    // Gives the pressed button back as it was; nothing when none is pressed.
    void Release();
    QPushButton* Button() const { return button_; }

  private:
    QPushButton* button_ = nullptr;
    QString description_;  // the button's own, given back when it is released
};

}  // namespace tarvik
