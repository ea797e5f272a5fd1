#pragma once
// A date editor showing "yyyy-MM-dd", with a drop-down calendar. It also
// holds "no date": its text is then empty. Emptying the text gives no date;
// choosing a date or typing a digit (which starts from today's date, its year
// being typed over) ends it.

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

protected:
    QDateTime dateTimeFromText(const QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace ui
