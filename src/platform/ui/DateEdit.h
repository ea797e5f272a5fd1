#pragma once
// A date editor showing "yyyy-MM-dd", with a drop-down calendar.

#include <QDateEdit>

namespace ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
};

} // namespace ui
