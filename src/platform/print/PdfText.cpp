/*
 * Corrects the text maps of a finished PDF so that copied or searched text gives the characters
 * that were drawn. Two characters can share one glyph, and a map may then name the one that was
 * not drawn. DrawnGlyphs learns from the drawn texts which character each glyph stood for,
 * renamedMap rewrites a map with it, and lengthEdit and edited keep stream lengths and the
 * cross-reference table in step. Edits are collected against the original bytes and applied
 * together at the end. When the file's structure is not as expected, the original bytes are
 * returned.
 */
#include "platform/print/PdfText.h"

#include <QByteArray>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <optional>

namespace print {

namespace {

// ---- which character a glyph was drawn for ------------------------------------------

// The characters drawn, and for each font drawn in, the character each of its
// glyphs was drawn for.
class DrawnGlyphs {
public:
    // Groups the texts by font key, so each font is resolved once, and records the glyph of every
    // character under every raw font found for it.
    explicit DrawnGlyphs(const std::vector<DrawnText>& drawn)
    {
        // Holds indexes rather than pointers, since fonts_ may move its elements as it grows.
        QHash<QString, std::size_t> fontAt;
        for (const DrawnText& d : drawn) {
            const QString key = d.font.key();
            auto at = fontAt.constFind(key);
            if (at == fontAt.cend()) {
                at = fontAt.insert(key, fonts_.size());
                Font font;
                // the font the text of each script is set in: CJK text in the
                // font that holds it, which may not be the one named
                for (const QFontDatabase::WritingSystem system :
                     {QFontDatabase::Any, QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese}) {
                    const QRawFont raw = QRawFont::fromFont(d.font, system);
                    if (raw.isValid())
                        font.raws.push_back(raw);
                }
                fonts_.push_back(std::move(font));
            }
            Font& font = fonts_[*at];
            for (const char32_t c : d.text.toUcs4()) {
                drawn_.insert(c);
                // Which of the raw fonts the text was set in is not known here, so the character
                // is entered under each that has a glyph for it.
                for (std::size_t r = 0; r < font.raws.size(); ++r) {
                    const quint32 glyph = glyphOf(font.raws[r], c);
                    // When two drawn characters share a glyph, the first one drawn keeps it. Glyph
                    // 0 is the missing-glyph box, which would tie unrelated characters together.
                    if (glyph != 0 && !font.drawnFor.contains({r, glyph}))
                        font.drawnFor.insert({r, glyph}, c);
                }
            }
        }
    }

    bool empty() const { return drawn_.isEmpty(); }

    // The character drawn with the glyph the text map names `named`: itself
    // when it was drawn or no drawn character shares its glyph.
    char32_t drawnFor(char32_t named)
    {
        // A drawn character is never renamed, even if another drawn character uses the same glyph.
        if (drawn_.contains(named))
            return named;
        if (const auto known = cache_.constFind(named); known != cache_.cend())
            return *known;
        char32_t found = named;
        // Looks for a font in which the named character has a glyph that something else was drawn
        // with, and stops at the first hit. For example, if the radical U+2F00 is named but only
        // U+4E00 was drawn and both share a glyph, the result is U+4E00.
        for (const Font& font : fonts_) {
            for (std::size_t r = 0; r < font.raws.size() && found == named; ++r) {
                const quint32 glyph = glyphOf(font.raws[r], named);
                if (glyph != 0)
                    found = font.drawnFor.value({r, glyph}, named);
            }
            if (found != named)
                break;
        }
        // Characters that keep their name are cached too, so the fonts are searched once per
        // character however many maps name it.
        cache_.insert(named, found);
        return found;
    }

private:
    struct Font {
        std::vector<QRawFont> raws;
        // Keyed by the index into raws and the glyph number, because glyph numbers of different
        // raw fonts have nothing to do with each other.
        QHash<std::pair<std::size_t, quint32>, char32_t> drawnFor;
    };

    static quint32 glyphOf(const QRawFont& raw, char32_t c)
    {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        // A character that does not come out as exactly one glyph cannot be matched by number and
        // counts as having none.
        return glyphs.size() == 1 ? glyphs.front() : 0;
    }

    QSet<char32_t> drawn_;
    QHash<char32_t, char32_t> cache_;
    std::vector<Font> fonts_;
};

// ---- the text maps ---------------------------------------------------------------------

QString fromHex(const QByteArray& hex)
{
    // Two bytes, high one first, make a UTF-16 code unit: 4E00 gives one character, D840DC00 the
    // surrogate pair of U+20000. A lone byte at the end is dropped.
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return text;
}

QByteArray toHex(const QString& text)
{
    QByteArray hex;
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The text a map names, renamed character by character.
QString renamed(const QString& text, DrawnGlyphs& glyphs)
{
    QString out;
    // Goes by whole code points, so a surrogate pair is looked up as one character and a name of
    // several characters is handled one at a time.
    for (const char32_t c : text.toUcs4()) {
        const char32_t drawn = glyphs.drawnFor(c);
        out += QString::fromUcs4(&drawn, 1);
    }
    return out;
}

// A ToUnicode CMap with its bfchar and bfrange entries renamed; nullopt when
// nothing changes.
std::optional<QByteArray> renamedMap(const QByteArray& map, DrawnGlyphs& glyphs)
{
    static const QRegularExpression hexToken(QStringLiteral("<([0-9A-Fa-f]*)>"));
    // Latin-1 maps each byte to one character and back, so the parts not rewritten come out byte
    // for byte.
    const QString text = QString::fromLatin1(map);
    QString out;
    bool changed = false;
    qsizetype at = 0;
    while (true) {
        const qsizetype chars = text.indexOf(QLatin1String("beginbfchar"), at);
        const qsizetype ranges = text.indexOf(QLatin1String("beginbfrange"), at);
        if (chars < 0 && ranges < 0)
            break;
        // Takes whichever kind of block starts first. The numbers 12 and 11 are the lengths of the
        // two opening keywords.
        const bool range = chars < 0 || (ranges >= 0 && ranges < chars);
        const qsizetype begin = (range ? ranges : chars) + (range ? 12 : 11);
        const qsizetype end = text.indexOf(range ? QLatin1String("endbfrange") : QLatin1String("endbfchar"), begin);
        // A block without its end keyword leaves the whole map as it is.
        if (end < 0)
            return std::nullopt;
        out += text.mid(at, begin - at);
        QString block;
        // Works on the form with one entry to a line; lines with another number of hex tokens are
        // copied unchanged.
        for (const QString& raw : text.mid(begin, end - begin).split(QLatin1Char('\n'))) {
            QString line = raw;
            QList<QRegularExpressionMatch> tokens;
            for (auto it = hexToken.globalMatch(line); it.hasNext();)
                tokens << it.next();
            // A single entry holds a glyph code and its text. Only the text between the second
            // pair of brackets is replaced.
            if (!range && tokens.size() == 2) {
                const QString named = fromHex(tokens[1].captured(1).toLatin1());
                const QString drawn = renamed(named, glyphs);
                if (drawn != named) {
                    line = line.left(tokens[1].capturedStart()) + QLatin1Char('<') + QString::fromLatin1(toHex(drawn))
                         + QLatin1Char('>') + line.mid(tokens[1].capturedEnd());
                    changed = true;
                }
            } else if (range && tokens.size() >= 3) {
                // Both forms of a range are first spelled out as a list of names. With codes 0003
                // to 0005 and the text 0041, the list is 0041, 0042, 0043.
                const bool array = line.contains(QLatin1Char('['));
                const uint low = tokens[0].captured(1).toUInt(nullptr, 16), high = tokens[1].captured(1).toUInt(nullptr, 16);
                QStringList names;
                if (array) {
                    for (qsizetype k = 2; k < tokens.size(); ++k)
                        names << fromHex(tokens[k].captured(1).toLatin1());
                } else if (high >= low && high - low < 0x10000) {
                    // the first text, its last code unit counting up
                    const QString first = fromHex(tokens[2].captured(1).toLatin1());
                    for (uint k = 0; k <= high - low && !first.isEmpty(); ++k) {
                        QString t = first;
                        t[t.size() - 1] = QChar(char16_t(first.back().unicode() + k));
                        names << t;
                    }
                }
                QStringList drawn;
                for (const QString& name : names)
                    drawn << renamed(name, glyphs);
                // Renamed texts need not count up by one any more, so a changed range is always
                // written in the array form, one text for each code.
                if (drawn != names) {
                    QString entries;
                    for (const QString& d : drawn)
                        entries += QLatin1Char('<') + QString::fromLatin1(toHex(d)) + QStringLiteral("> ");
                    line = QLatin1Char('<') + tokens[0].captured(1) + QStringLiteral("> <") + tokens[1].captured(1)
                         + QStringLiteral("> [") + entries.trimmed() + QLatin1Char(']');
                    changed = true;
                }
            }
            block += line + QLatin1Char('\n');
        }
        // Each line was given a line end, one more than split() took out.
        block.chop(1);
        out += block;
        // The end keyword is copied with the next piece, or with the rest of the map after the
        // loop.
        at = end;
    }
    // Tells the caller that this stream needs no edit.
    if (!changed)
        return std::nullopt;
    out += text.mid(at);
    return out.toLatin1();
}

// ---- the file --------------------------------------------------------------------------

struct Edit {
    qsizetype at = 0, length = 0;   // the bytes replaced
    QByteArray by;
};

// Where the writer put a stream's length: the number after /Length in its
// dictionary, or in the object a reference there names.
std::optional<Edit> lengthEdit(const QByteArray& pdf, qsizetype streamKeyword, qsizetype newLength)
{
    const qsizetype dictionary = pdf.lastIndexOf("<<", streamKeyword);
    const qsizetype objectStart = pdf.lastIndexOf(" obj", streamKeyword);
    // The nearest dictionary must open after the nearest object header; otherwise it belongs to an
    // earlier object.
    if (dictionary < 0 || dictionary < objectStart)
        return std::nullopt;
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(\\s+(\\d+)\\s+R)?"));
    const QString dict = QString::fromLatin1(pdf.mid(dictionary, streamKeyword - dictionary));
    const QRegularExpressionMatch match = length.match(dict);
    if (!match.hasMatch())
        return std::nullopt;
    // Without a reference the number stands in the dictionary itself. Text offsets equal byte
    // offsets because the dictionary was read as Latin-1.
    if (match.capturedLength(2) == 0)
        return Edit{dictionary + match.capturedStart(1), match.capturedLength(1), QByteArray::number(newLength)};
    // "/Length 12 0 R": "12 0 obj\nN\nendobj"
    const QByteArray object = "\n" + match.captured(1).toLatin1() + ' ' + match.captured(3).toLatin1() + " obj";
    // The line break in front of the object number keeps a search for "12 0 obj" from stopping at
    // "112 0 obj".
    const qsizetype at = pdf.indexOf(object);
    if (at < 0)
        return std::nullopt;
    qsizetype digits = at + object.size();
    while (digits < pdf.size() && (pdf[digits] == '\n' || pdf[digits] == '\r' || pdf[digits] == ' '))
        ++digits;
    qsizetype end = digits;
    while (end < pdf.size() && pdf[end] >= '0' && pdf[end] <= '9')
        ++end;
    // An object that does not start with a number is not taken for a length.
    if (end == digits)
        return std::nullopt;
    return Edit{digits, end - digits, QByteArray::number(newLength)};
}

// The bytes with the edits made and the cross-reference table moved with
// them; nullopt when the table is not as the writer writes it.
std::optional<QByteArray> edited(const QByteArray& pdf, std::vector<Edit> edits)
{
    // The copying below runs forward through the file and needs the edits in ascending order. A
    // length may lie before or after its stream, so they do not arrive that way.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    // Gives the new place of an original offset by adding the growth of every edit before it. If
    // the one edit at 500 replaces 2 bytes by 3, then 900 becomes 901 and 400 stays.
    const auto moved = [&](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.at < offset)
                shift += e.by.size() - e.length;
        return offset + shift;
    };
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    // Only a classic table, which starts with the word xref, can be moved here; a cross-reference
    // stream ends the attempt.
    if (!ok || xref <= 0 || xref >= startxref || !pdf.mid(xref).startsWith("xref"))
        return std::nullopt;
    // Everything from the table on is written from its own copy, so an edit there would be lost.
    for (const Edit& e : edits)
        if (e.at + e.length > xref)
            return std::nullopt;
    // the table's entries, each "oooooooooo ggggg n" and its end of line
    QByteArray table = pdf.mid(xref, startxref - xref);
    // Steps past the line with the word xref. If there is no line end, line is 0 and the loop does
    // not run.
    qsizetype line = table.indexOf('\n') + 1;
    while (line > 0 && line < table.size()) {
        const qsizetype end = table.indexOf('\n', line);
        if (end < 0)
            break;
        const QByteArray head = table.mid(line, end - line).trimmed();
        const QList<QByteArray> parts = head.split(' ');
        if (parts.size() == 2) {   // a subsection: first number, count
            const int count = parts[1].toInt();
            qsizetype entry = end + 1;
            // The PDF format fixes an entry at 20 bytes, with the offset in the first ten and the
            // type letter at position 17.
            for (int i = 0; i < count; ++i, entry += 20) {
                if (entry + 20 > table.size() || table[entry + 17] != 'n') {
                    // Free entries, marked f, hold no file offset and are kept; any other letter
                    // means the table was misread.
                    if (entry + 20 > table.size() || table[entry + 17] != 'f')
                        return std::nullopt;
                    continue;
                }
                const qsizetype offset = table.mid(entry, 10).toLongLong(&ok);
                if (!ok)
                    return std::nullopt;
                // Written with ten digits again, so the table keeps its length and the positions
                // of later entries stay valid.
                table.replace(entry, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
            }
            // Another subsection or the trailer may follow directly after the last entry.
            line = entry;
        } else if (head == "trailer" || head.startsWith("trailer")) {
            break;
        } else {
            return std::nullopt;
        }
    }
    QByteArray out;
    out.reserve(pdf.size() + 1024);
    qsizetype at = 0;
    // Copies the untouched bytes before each edit, then its replacement, and resumes behind the
    // bytes replaced. This relies on edits that do not overlap.
    for (const Edit& e : edits) {
        out += pdf.mid(at, e.at - at);
        out += e.by;
        at = e.at + e.length;
    }
    // The trailer is part of the table's copy and goes out unchanged; only the final offset is
    // written anew, since the table itself has moved.
    out += pdf.mid(at, xref - at);
    out += table;
    out += "startxref\n" + QByteArray::number(moved(xref)) + "\n%%EOF\n";
    return out;
}

} // namespace

QByteArray nameDrawnText(const QByteArray& pdf, const std::vector<DrawnText>& drawn)
{
    DrawnGlyphs glyphs(drawn);
    if (glyphs.empty())
        return pdf;
    std::vector<Edit> edits;
    // Searches the bytes as they stand, so it reaches maps in uncompressed streams. One
    // DrawnGlyphs serves them all and carries its cache from map to map.
    for (qsizetype found = pdf.indexOf("begincmap"); found >= 0; found = pdf.indexOf("begincmap", found + 9)) {
        // the stream holding it: "stream", an end of line, the map, "endstream"
        const qsizetype keyword = pdf.lastIndexOf("stream", found);
        // When the nearest "stream" is the tail of "endstream", this begincmap does not lie in an
        // open stream.
        if (keyword < 0 || pdf.mid(keyword - 3, 3) == "end")
            continue;
        qsizetype start = keyword + 6;
        if (pdf.mid(start, 2) == "\r\n")
            start += 2;
        else if (start < pdf.size() && pdf[start] == '\n')
            ++start;
        const qsizetype end = pdf.indexOf("endstream", found);
        if (end < 0)
            continue;
        // Only one line end is taken off, so blank lines that belong to the map survive.
        qsizetype stop = end;   // the end of line before "endstream" is no part of the map
        if (stop > start && pdf[stop - 1] == '\n')
            --stop;
        if (stop > start && pdf[stop - 1] == '\r')
            --stop;
        const std::optional<QByteArray> map = renamedMap(pdf.mid(start, stop - start), glyphs);
        if (!map)
            continue;
        // A stream whose stated length does not match its data would be damaged, so one length
        // that cannot be found drops the edits of all maps.
        const std::optional<Edit> length = lengthEdit(pdf, keyword, map->size());
        if (!length)
            return pdf;
        edits.push_back(*length);
        edits.push_back({start, stop - start, *map});
    }
    if (edits.empty())
        return pdf;
    // The result is either every edit or none: if the table cannot be moved, the input is
    // returned.
    return edited(pdf, std::move(edits)).value_or(pdf);
}

bool nameDrawnText(const QString& pdfFile, const std::vector<DrawnText>& drawn)
{
    QFile in(pdfFile);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = in.readAll();
    // Closed before the file is replaced below, as some systems refuse to replace an open file.
    in.close();
    const QByteArray named = nameDrawnText(pdf, drawn);
    // Covers both nothing to rename and a structure that could not be edited; either way the file
    // stays as it is and counts as success.
    if (named == pdf)
        return true;
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write
    // leaves the existing PDF whole.
    QSaveFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(named) != named.size())
        return false;
    return out.commit();
}

} // namespace print
