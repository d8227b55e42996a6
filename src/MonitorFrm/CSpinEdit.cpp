#include "MonitorFrm/CSpinEdit.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>

namespace tarvik {

namespace {

std::optional<int> ParseInteger(const QString& text) {
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    // A number beyond what an int holds is still a number beyond the bounds.
    return static_cast<int>(std::clamp<qlonglong>(number, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

}  // namespace

TCSpinEdit::TCSpinEdit(int minValue, int maxValue, int value, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minValue), max_(maxValue) {
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    SetValue(value);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TCSpinEdit::ValueTextChanged);
}

int TCSpinEdit::Value() const {
    return ParseInteger(text()).value_or(min_);
}

int TCSpinEdit::BoundedValue() const {
    return Clamp(Value());
}

void TCSpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(Clamp(value)));
}

void TCSpinEdit::stepBy(int steps) {
    const long long next = static_cast<long long>(BoundedValue()) + steps;
    SetValue(static_cast<int>(std::clamp<long long>(next, min_, max_)));
    lineEdit()->selectAll();
}

QValidator::State TCSpinEdit::validate(QString& input, int& /*pos*/) const {
    static const QRegularExpression partial(QStringLiteral("^\\s*[-+]?\\d*\\s*$"));
    if (ParseInteger(input)) return QValidator::Acceptable;
    // An empty field or a lone sign can still become a number; anything else
    // typed is refused keystroke by keystroke, and what a program puts there
    // reads as MinValue.
    return partial.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled TCSpinEdit::stepEnabled() const {
    if (!isEnabled() || isReadOnly()) return StepNone;
    StepEnabled steps = StepNone;
    if (BoundedValue() < max_) steps |= StepUpEnabled;
    if (BoundedValue() > min_) steps |= StepDownEnabled;
    return steps;
}

void TCSpinEdit::focusOutEvent(QFocusEvent* event) {
    SetValue(Value());
    QAbstractSpinBox::focusOutEvent(event);
}

int TCSpinEdit::Clamp(int value) const {
    return std::clamp(value, min_, max_);
}

}  // namespace tarvik
