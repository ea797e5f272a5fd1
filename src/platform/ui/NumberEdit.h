#pragma once
// A text editor for numbers (a point as decimal separator, a leading minus);
// empty means no value, and so does a sign or a point on its own: a number
// not yet typed.

#include <QLineEdit>

namespace ui {

// Whether typed text is a number or no number at all (empty, a lone sign or
// point): digits, one leading minus and (unless integersOnly) one point.
bool isNumberText(const QString& text, bool integersOnly);
// True when the text is such; otherwise says so, naming the box by its
// caption and the text, and returns false: the caller keeps the value it had.
bool acceptNumberText(const QString& text, bool integersOnly, const QString& caption);

// A number box. It takes digits, one leading minus and (unless it holds
// integers) one decimal point. Other text stays in the box while it is
// typed, so nothing is dropped behind the user's back; acceptTyped() then
// refuses it with a message that names the box by its caption.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr, bool integersOnly = false);

    // The caption the box's field is known by (a column's title).
    void setCaption(const QString& caption) { caption_ = caption; }
    QString caption() const { return caption_; }

    // No number typed: empty, or a lone sign or point.
    bool isEmpty() const;
    // The text is a number or no number at all (empty, a lone sign or point).
    bool holdsNumber() const;
    // True when the text is one; otherwise says so, naming the caption and
    // the text, and returns false: the caller keeps the value it had.
    bool acceptTyped() const;
    double value() const;
    void setValue(double value);

private:
    bool integersOnly_;
    QString caption_;
};

} // namespace ui
