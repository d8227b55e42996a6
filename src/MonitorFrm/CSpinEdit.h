#pragma once

// A numeric field with up and down arrows whose value belongs to
// MinValue..MaxValue. Any integer can be typed; when the field loses the
// focus a number outside the bounds is brought to the nearest bound and text
// that is not a number is reset to MinValue. Until then Value() reads the
// typed number as it stands.

#include <QAbstractSpinBox>

namespace tarvik {

class TCSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // Read by the accessibility bridge as the field's current value.
    Q_PROPERTY(int value READ Value WRITE SetValue)

  public:
    TCSpinEdit(int minValue, int maxValue, int value, QWidget* parent);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    // The typed number; text that is not a number reads as MinValue.
    int Value() const;
    // Value() brought into the bounds.
    int BoundedValue() const;
    // Shows `value` brought into the bounds.
    void SetValue(int value);

    void stepBy(int steps) override;
    // The text field inside.
    QLineEdit* Editor() const { return lineEdit(); }

  signals:
    void ValueTextChanged();

  protected:
    QValidator::State validate(QString& input, int& pos) const override;
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int Clamp(int value) const;

    int min_;
    int max_;
};

}  // namespace tarvik
