/*
 * Asks for a repeat interval and either a number of sends or an open end. The constructor fills
 * the controls from an initial plan, and Plan() reads them back into a new one. The dialog only
 * collects the choice: its buttons accept or reject it, and the caller reads Plan() afterwards.
 */
#include "MonitorFrm/RepeatSendDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "MonitorFrm/CSpinEdit.h"
#include "MonitorFrm/Dialogs.h"

namespace tarvik {

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

TRepeatSendDialog::TRepeatSendDialog(const QString& what, const RepeatPlan& initial,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName("RepeatSendDialog");
    // Both values go into one arg call, so a "%1" inside the button's caption would not be taken
    // for a place marker.
    setWindowTitle(U("%1 - 繰り返し送信 (%2)").arg(U(kApplicationTitle), what));

    IntervalEdit = new TCSpinEdit(kRepeatIntervalMin, kRepeatIntervalMax, initial.intervalMs, this);
    IntervalEdit->setObjectName("IntervalEdit");
    CountRadio = new QRadioButton(U("回数"), this);
    CountRadio->setObjectName("CountRadio");
    // An initial plan without a count still puts 10 in the disabled field, as a starting value
    // should the user switch to a count.
    CountEdit = new TCSpinEdit(1, kRepeatCountMax, initial.count.value_or(10), this);
    CountEdit->setObjectName("CountEdit");
    UntilStoppedRadio = new QRadioButton(U("停止するまで"), this);
    UntilStoppedRadio->setObjectName("UntilStoppedRadio");
    (initial.count ? CountRadio : UntilStoppedRadio)->setChecked(true);
    // Set by hand because an initial plan without a count never toggles CountRadio, and the
    // connection below is made only after the initial check. From then on the field follows the
    // radio button.
    CountEdit->setEnabled(initial.count.has_value());
    connect(CountRadio, &QRadioButton::toggled, CountEdit, &QWidget::setEnabled);

    auto* intervalLabel = new QLabel(U("送信間隔 (ms):"), this);
    intervalLabel->setBuddy(IntervalEdit);
    IntervalEdit->setAccessibleName(U("送信間隔 (ms)"));
    IntervalEdit->setAccessibleDescription(
        U("%1 から %2 まで").arg(kRepeatIntervalMin).arg(kRepeatIntervalMax));
    CountEdit->setAccessibleName(U("回数"));

    // The two radio buttons exclude each other without a button group because both have the dialog
    // as their parent; giving one a different parent would break that.
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(CountRadio);
    countRow->addWidget(CountEdit);
    auto* form = new QFormLayout;
    form->addRow(intervalLabel, IntervalEdit);
    form->addRow(countRow);
    form->addRow(UntilStoppedRadio);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(U("開始"));
    buttons->button(QDialogButtonBox::Cancel)->setText(U("キャンセル"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// The count stays empty when "until stopped" is chosen, which RepeatButton shows as an open end. A
// number left in the disabled count field is ignored.
RepeatPlan TRepeatSendDialog::Plan() const {
    RepeatPlan plan;
    plan.intervalMs = IntervalEdit->BoundedValue();
    if (CountRadio->isChecked()) plan.count = CountEdit->BoundedValue();
    return plan;
}

}  // namespace tarvik
