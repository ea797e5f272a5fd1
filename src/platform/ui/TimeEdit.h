#pragma once
// A time editor showing "HH:mm:ss".

#include <QTimeEdit>

namespace ui {

class TimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit TimeEdit(QWidget* parent = nullptr);
};

} // namespace ui
