#pragma once
// The program's look, in one place: a deep-blue style sheet, a font that
// shows Chinese, Qt's own texts in Chinese (message-box buttons, the print
// preview's tool tips), the application icon, and the colour of grid titles.

#include <QColor>
#include <QString>

class QApplication;
class QIcon;
class QMdiArea;

namespace ui {

// Applied once at start-up, before the first window opens.
void applySkin(QApplication& app);
// The MDI area paints its own background; style sheets do not reach it.
void applySkin(QMdiArea& area);

// Installs Qt's Chinese translation (from Debian's Qt translations package);
// false when it is not installed. applySkin does this.
bool installChineseTranslation(QApplication& app);
// The icon of every window of the program.
QIcon applicationIcon();
// A style sheet colouring a grid's titles, row numbers and corner alike, for
// setting on the grid (it reaches its frozen view as well).
QString gridTitleStyleSheet(const QColor& background);

} // namespace ui
