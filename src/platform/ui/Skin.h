#pragma once
// The program's look: a deep-blue style sheet and a font that shows Chinese.

class QApplication;
class QMdiArea;

namespace ui {

void applySkin(QApplication& app);
// The MDI area paints its own background; style sheets do not reach it.
void applySkin(QMdiArea& area);

} // namespace ui
