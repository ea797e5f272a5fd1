#pragma once
// The text a written PDF gives back (a reader's search, copy, pdftotext) is
// the text that was drawn. A PDF names each glyph's text in its font's
// ToUnicode map, which the writer fills from the font's own character map:
// for a glyph two characters share, the first the map lists. The CJK fonts
// share a glyph between an ideograph and its radical form (工 and ⼯ U+2F2F,
// 页 and ⻚ U+2EDA), and the radical comes first, so 工资 read back as
// radicals. Once the file is written, each such glyph is given the character
// that was drawn with it.
//
//   print::nameDrawnText(fileName, drawn);   // after QPainter::end()

#include <QFont>
#include <QString>
#include <vector>

namespace print {

// A text drawn in a font.
struct DrawnText {
    QFont font;
    QString text;
};

// Rewrites the written PDF's text maps where a glyph names a character that
// was not drawn while a drawn character of the same font has that glyph.
// A file it cannot read as the writer wrote it is left as it is. False
// when the file could not be read or written.
bool nameDrawnText(const QString& pdfFile, const std::vector<DrawnText>& drawn);

// The same over the file's bytes; the bytes unchanged when nothing is to be
// named or they are not as the writer writes them.
QByteArray nameDrawnText(const QByteArray& pdf, const std::vector<DrawnText>& drawn);

} // namespace print
