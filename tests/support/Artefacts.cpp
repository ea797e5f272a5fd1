/*
 * Renders a widget to a PNG in a folder beside the built program's, creating that folder first.
 */
#include "support/Artefacts.h"

#include "support/ProgramFolder.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace testing_support {

QString saveWindowPicture(QWidget& window, const QString& folder, const QString& name)
{
    const QString dir = QDir(ProgramFolder::builtProgramFolder()).absoluteFilePath(QStringLiteral("../artefacts/") + folder);
    // Saving a pixmap does not create missing folders.
    QDir().mkpath(dir);
    const QString file = QDir(dir).absoluteFilePath(name + QStringLiteral(".png"));
    window.grab().save(file);
    return file;
}

} // namespace testing_support
