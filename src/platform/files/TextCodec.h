#pragma once
// Text in the program's legacy code page (GBK) and back, through iconv.
// Configuration files, spreadsheet text cells and anything another program
// of the system reads or writes byte for byte use this encoding.

#include <QByteArray>
#include <QString>

namespace files {

// GBK bytes of the text. A character GBK cannot hold becomes "?".
QByteArray toGbk(const QString& text);
// The text of GBK bytes. A byte sequence that is not GBK becomes U+FFFD.
QString fromGbk(const QByteArray& bytes);

} // namespace files
