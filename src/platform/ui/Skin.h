#pragma once
// The program's look: a deep-blue style sheet and a font that shows Chinese.

class QApplication;

namespace ui {

void applySkin(QApplication& app);

} // namespace ui
