#pragma once

// The small dialog of "繰り返し送信...": the interval in milliseconds and a
// number of sends or "停止するまで". Typed numbers outside their bounds are
// brought to the nearest bound, as in the window's other number fields.

#include <QDialog>

#include "sendtext/RepeatPlan.h"

class QRadioButton;

namespace tarvik {

class TCSpinEdit;

class TRepeatSendDialog : public QDialog {
    Q_OBJECT

  public:
    // `what` names the button whose text repeats ("送信", "M1" ...).
    TRepeatSendDialog(const QString& what, const RepeatPlan& initial, QWidget* parent);

    RepeatPlan Plan() const;

    TCSpinEdit* IntervalEdit;
    QRadioButton* CountRadio;
    TCSpinEdit* CountEdit;
    QRadioButton* UntilStoppedRadio;
};

}  // namespace tarvik
