#pragma once
// A text editor that accepts numbers only (a point as decimal separator, a
// leading minus); empty means no value.

#include <QLineEdit>

namespace ui {

class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr, bool integersOnly = false);

    bool isEmpty() const { return text().trimmed().isEmpty(); }
    double value() const;
    void setValue(double value);
};

} // namespace ui
