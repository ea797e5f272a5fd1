#include "support/Screenshots.h"

#include "platform/ui/Skin.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QWidget>

namespace testing_support {

ProgramSkin::ProgramSkin() : font_(QApplication::font()), styleSheet_(qApp->styleSheet())
{
    ui::applySkin(*qApp);
}

ProgramSkin::~ProgramSkin()
{
    qApp->setStyleSheet(styleSheet_);
    QApplication::setFont(font_);
}

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    QApplication::processEvents();
    const QDir dir(QStringLiteral(KORVEX_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString file = dir.absoluteFilePath(name + QStringLiteral(".png"));
    // A form in the MDI area is its sub-window, not the area with the others over it.
    QWidget* shown = widget->window();
    for (QWidget* w = widget; w && w != shown; w = w->parentWidget())
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
            shown = frame;
            break;
        }
    if (!shown->grab().save(file))
        return {};
    return file;
}

} // namespace testing_support
