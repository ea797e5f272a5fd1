#pragma once
// Pictures of windows kept after a test run, for people to look at:
// <build tree>/artefacts/<folder>/<name>.png.

#include <QString>

class QWidget;

namespace testing_support {

// Grabs the widget as it is painted now and saves it; returns the file's path.
QString saveWindowPicture(QWidget& window, const QString& folder, const QString& name);

} // namespace testing_support
