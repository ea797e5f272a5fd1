#pragma once
// Pictures of the windows the tests build, saved as PNG files under the build
// tree (<build>/screenshots/<name>.png) for a person to look at.

#include <QString>

class QWidget;

namespace testing_support {

// Grabs the widget's window (the MDI sub-window of a form in the forms' MDI
// area) and returns the file written; empty when nothing could be written.
QString saveScreenshot(QWidget* widget, const QString& name);

} // namespace testing_support
