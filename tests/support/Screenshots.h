#pragma once
// Pictures of the windows the tests build, saved as PNG files under the build
// tree (<build>/screenshots/<name>.png) for a person to look at.

#include <QFont>
#include <QString>

class QWidget;

namespace testing_support {

// The program's skin (style sheet and font, as main() applies them) for as
// long as it lives, so that pictures show what a user sees; the application's
// own are put back afterwards.
class ProgramSkin {
public:
    ProgramSkin();
    ~ProgramSkin();
    ProgramSkin(const ProgramSkin&) = delete;
    ProgramSkin& operator=(const ProgramSkin&) = delete;

private:
    QFont font_;
    QString styleSheet_;
};

// Grabs the widget's window (the MDI sub-window of a form in the forms' MDI
// area) and returns the file written; empty when nothing could be written.
QString saveScreenshot(QWidget* widget, const QString& name);

// Whether the screen, where the widget stands within `clip` (the MDI area's
// viewport), shows the widget as it paints itself, nearly every pixel (a
// caret may blink): another window over it shows otherwise. For a real
// display under a window manager.
bool shownOnScreen(QWidget* widget, QWidget* clip);

} // namespace testing_support
