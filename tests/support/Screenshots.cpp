#include "support/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testing_support {

QString saveScreenshot(QWidget* widget, const QString& name)
{
    if (!widget)
        return {};
    QApplication::processEvents();
    const QDir dir(QStringLiteral(KORVEX_SCREENSHOT_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString file = dir.absoluteFilePath(name + QStringLiteral(".png"));
    if (!widget->window()->grab().save(file))
        return {};
    return file;
}

} // namespace testing_support
