/*
 * Puts the program's skin on the application for a while, writes pictures of windows to disk, and
 * compares what the screen shows with what a widget paints. ProgramSkin changes the one
 * QApplication, which must exist before it and outlive it; the two functions keep nothing between
 * calls.
 */
#include "support/Screenshots.h"

#include "platform/ui/Skin.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace testing_support {

// The old font and style sheet are copied here, before the body replaces them, because the
// destructor has no other source for them.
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
    // Pending layout and paint events run first, otherwise a window just opened could be pictured
    // half laid out.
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

bool shownOnScreen(QWidget* widget, QWidget* clip)
{
    const QRect visible = QRect(widget->mapTo(clip, QPoint()), widget->size()).intersected(clip->rect());
    if (visible.isEmpty())
        return false;
    const QPoint at = clip->mapToGlobal(visible.topLeft());
    const QImage shown = widget->screen()->grabWindow(0, at.x(), at.y(), visible.width(), visible.height()).toImage();
    const QImage painted =
        widget->grab(QRect(widget->mapFrom(clip, visible.topLeft()), visible.size())).toImage().convertToFormat(shown.format());
    // The pixel loop walks both images by one set of coordinates, so they must have equal size.
    if (shown.isNull() || shown.size() != painted.size())
        return false;
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            same += shown.pixel(x, y) == painted.pixel(x, y);
    // Whole-number form of "at least 95 percent": a 200 by 100 widget has 20000 pixels and passes
    // with 19000 equal.
    return same * 100 >= qint64(shown.width()) * shown.height() * 95;
}

} // namespace testing_support
