#pragma once
// A date editor showing "yyyy-MM-dd", with a drop-down calendar. It also
// holds "no date": its text is then empty. Emptying the text gives no date;
// choosing a date or typing one ends it. The day, month and year are typed
// over section by section; a digit typed into an empty box or over its whole
// text (Ctrl+A) starts a date typed whole, with or without separators
// (2026-12-14, 2026/12/14, 2026.12.14, 20261214), taken once it is complete
// or at Enter or when the box is left; a text that is no date is refused
// with a message and the box keeps its date.

#include <QDateEdit>

namespace ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    bool isNull() const;
    void setNull();
    // The date shown; an invalid date when there is none.
    QDate dateOrNull() const;
    // Shows the date, or no date when it is invalid.
    void setDateOrNull(const QDate& date);

    // An emptied text is a whole answer: no date.
    QValidator::State validate(QString& input, int& pos) const override;

    // A date typed whole: year, month and day with or without separators
    // (-, /, . or blank); an invalid date when the text is none.
    static QDate parseTyped(const QString& text);
    // A date being typed whole, not yet taken.
    bool isTyping() const { return typing_; }

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showTyped();
    // Takes the date typed whole; false when the text was none (refused).
    bool takeTyped();
    bool typing_ = false;
    QString typed_;
};

} // namespace ui
