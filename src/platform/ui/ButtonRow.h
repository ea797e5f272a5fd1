#pragma once
// A window's buttons: one made by name, and a row of them at its right edge.

#include <QHBoxLayout>
#include <QString>
#include <initializer_list>

class QPushButton;

namespace ui {

// A push button named for its window's code and tests, which the Enter key
// of a dialog does not press unless it has the focus.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption);

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

} // namespace ui
