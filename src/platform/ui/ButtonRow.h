#pragma once
// A window's row of buttons, at its right edge.

#include <QHBoxLayout>
#include <initializer_list>

namespace ui {

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

} // namespace ui
