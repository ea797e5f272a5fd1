#pragma once
// A text editor that accepts numbers only (a point as decimal separator, a
// leading minus); empty means no value, and so does a sign or a point on its
// own: a number not yet typed.

#include <QLineEdit>

class QValidator;

namespace ui {

// The validator of NumberEdit, for other boxes that take numbers only.
QValidator* newNumberValidator(bool integersOnly, QObject* parent);

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr, bool integersOnly = false);

    // No number typed: empty, or a lone sign or point.
    bool isEmpty() const;
    double value() const;
    void setValue(double value);
};

} // namespace ui
