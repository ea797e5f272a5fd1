/*
 * Finds the table names that a module's C++ string literals and rows files mention, and reports
 * those owned by a module it may not reach. checkModuleTables first maps each table to the
 * manifest whose scripts create it, then reads every module's files, C++ through
 * stringLiteralWords and rows files through a loop over their lines. Both split text with
 * collectWords and hand words with their lines to one shared check. The owner map must be complete
 * before the first file is checked, since a word missing from it is passed over as no table.
 */
#include "TableCheck.h"
#include "GoScript.h"
#include "SourceError.h"

#include <QDir>
#include <QRegularExpression>

namespace dbbuild {

namespace {

// These accept letters of any script. stringLiteralWords uses them so to step over names in code,
// while collectWords adds its own ASCII test.
bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The whole identifiers of `text` (a literal's contents, a rows line), with their lines from `line`.
void collectWords(const QString& text, int line, std::vector<SourceWord>& out)
{
    for (int i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (identStart(c) && c.unicode() < 128) {
            // The word also ends at a non-ASCII letter, so 表JBGoods货 still gives JBGoods.
            int j = i;
            while (j < text.size() && identChar(text[j]) && text[j].unicode() < 128)
                ++j;
            out.push_back({text.mid(i, j - i), line});
            i = j;
        } else if (c.unicode() < 128 && c.isDigit()) {
            while (i < text.size() && identChar(text[i]) && text[i].unicode() < 128)
                ++i;   // 3JBGoods is no identifier
        } else {
            ++i;
        }
    }
}

} // namespace

// One forward scan in which every branch moves `i` on. A branch that jumps over line breaks adds
// them to `line` itself, because only the top of the loop counts them otherwise.
std::vector<SourceWord> stringLiteralWords(const QString& s)
{
    std::vector<SourceWord> out;
    int line = 1;
    bool lineStart = true;   // only blanks since the last line break
    for (int i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == QLatin1Char('#') && lineStart) {   // a preprocessor line: its "…" is a file name
            // Stops on the line break without consuming it, so that the top of the loop counts it
            // and sets lineStart again.
            while (i < s.size() && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (!c.isSpace())
            lineStart = false;
        if (s.mid(i, 2) == QLatin1String("//")) {
            while (i < s.size() && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? s.size() : end + 2;
            // Without this, every word after a comment of several lines would be reported too far
            // up.
            line += s.mid(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // An apostrophe between digits separates them (1'000); otherwise it opens a character literal.
            if (c == QLatin1Char('\'') && i > 0 && s[i - 1].isDigit()) {
                ++i;
                continue;
            }
            // A character literal is walked like a string though its text is dropped: the quote in
            // '"' would otherwise open a string.
            QString text;
            int j = i + 1;
            while (j < s.size() && s[j] != c && s[j] != QLatin1Char('\n')) {
                // Taking two characters at once keeps an escaped quote from closing the literal.
                // With the blank put in, "a\nJBGoods" gives a and JBGoods, not nJBGoods.
                if (s[j] == QLatin1Char('\\')) {
                    text += QLatin1Char(' ');   // \n, \t, \" end the word before them
                    j += 2;
                    continue;
                }
                text += s[j++];
            }
            if (c == QLatin1Char('"'))
                collectWords(text, line, out);
            i = j < s.size() && s[j] == c ? j + 1 : j;   // an unclosed literal ends at its line's end
        } else if (identStart(c)) {
            const int start = i;
            while (i < s.size() && identChar(s[i]))
                ++i;   // an identifier of the code, or a literal's prefix (u8, L)
            // Only these prefixes switch to raw reading. After u8 or L the quote is left for the
            // next round, where the branch above reads it with escapes.
            static const QStringList rawPrefixes = {QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
                                                    QStringLiteral("UR"), QStringLiteral("LR")};
            if (i < s.size() && s[i] == QLatin1Char('"') && rawPrefixes.contains(s.mid(start, i - start))) {
                const int open = s.indexOf(QLatin1Char('('), i + 1);
                if (open < 0)
                    break;
                // In R"x(JBGoods)x" the delimiter is x and the closing text is )x", so a )" inside
                // the content does not end the literal.
                const QString close = QLatin1Char(')') + s.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const int end = s.indexOf(close, open + 1);
                const int stop = end < 0 ? s.size() : end;
                collectWords(s.mid(open + 1, stop - open - 1), line, out);
                line += s.mid(i, stop - i).count(QLatin1Char('\n'));
                i = stop + close.size();
            }
        } else {
            ++i;
        }
    }
    return out;
}

BoundaryCheckResult checkModuleTables(const QString& srcRoot, const QString& exceptionsFile)
{
    ModuleBoundaries modules(srcRoot, exceptionsFile);
    // Holds pointers to the manifests of `modules`, which therefore has to outlive it.
    std::map<QString, const ModuleManifest*> owner;   // lower-case table name
    for (const ModuleManifest& m : modules.modules())
        for (const QString& script : m.tables)
            for (const ScriptBatch& batch : splitGoScript(readSourceFile(script))) {
                // Drops a schema in front, so dbo.JBGoods is filed under jbgoods. An empty name,
                // for a batch that creates no table, adds nothing.
                const QString table = createdTable(batch.text).section(QLatin1Char('.'), -1);
                if (!table.isEmpty())
                    owner[table.toLower()] = &m;
            }
    // The first part of the folder, such as admin for admin/system; it decides whether a module
    // belongs to a layer.
    const auto areaOf = [&](const ModuleManifest& m) { return modules.folderOf(m).section(QLatin1Char('/'), 0, 0); };

    BoundaryCheckResult result;
    for (const ModuleManifest& from : modules.modules()) {
        const auto check = [&](const QString& file, const std::vector<SourceWord>& words) {
            for (const SourceWord& w : words) {
                const auto it = owner.find(w.word.toLower());
                if (it == owner.end())
                    continue;
                const ModuleManifest& to = *it->second;
                // The exceptions are asked last, only for a pair that neither the layer rule nor
                // the dependencies allow.
                if (isLayerArea(areaOf(to)) || modules.reaches(from, to) || modules.excepted(from, to))
                    continue;
                result.errors << QStringLiteral("%1:%2: names table %3 of module %4, which module %5 does not depend on; "
                                                "add %4 to the depends: line of %6 (or move the statement to %4 behind a "
                                                "function or hook it registers)")
                                     .arg(QDir::cleanPath(file)).arg(w.line)
                                     .arg(w.word, to.name, from.name, QDir::cleanPath(from.file));
            }
        };
        for (const QString& file : ModuleBoundaries::filesOf(from, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}))
            check(file, stringLiteralWords(readSourceFile(file)));
        for (const QString& file : ModuleBoundaries::filesOf(from, {QStringLiteral("*.rows")})) {
            const QStringList lines = readSourceFile(file).split(QLatin1Char('\n'));
            std::vector<SourceWord> words;
            // A version's scripts (an XTUpgrade row) bring an account's
            // tables of every module up to date: they may name any table.
            bool inVersion = false;
            for (int i = 0; i < lines.size(); ++i) {
                QString line = lines[i];
                if (line.trimmed().startsWith(QLatin1Char('#')))
                    continue;
                // "== rows T" fills T; "== template K" fills the template tables.
                static const QRegularExpression section(QStringLiteral("^==\\s*(rows\\s+|template\\s+)?"));
                // The header's own words are cut off before collecting, so "== rows JBGoods"
                // leaves JBGoods and "rows" is not looked up as a table.
                if (const auto m = section.match(line); m.hasMatch()) {
                    if (m.captured(1).trimmed() == QLatin1String("template")) {
                        // The template's key is no table name, so the header is replaced by the
                        // table it fills and not collected.
                        words.push_back({QStringLiteral("XTSqlData"), i + 1});
                        inVersion = false;
                        continue;
                    }
                    line = line.mid(m.capturedLength());
                    // Set again at every header, so the exemption ends with the section. The name
                    // XTUpgrade itself is still collected below.
                    inVersion = line.trimmed().compare(QLatin1String("XTUpgrade"), Qt::CaseInsensitive) == 0;
                } else if (inVersion) {
                    continue;
                }
                collectWords(line, i + 1, words);
            }
            check(file, words);
        }
    }
    // Asked after the loops, once every pair the files need has been looked up.
    result.notes = modules.unusedExceptions(QStringLiteral("table name"));
    return result;
}

} // namespace dbbuild
