/*
 * Describes an account as a sorted list of text entries, its tables and views plus a digest for
 * each replaced system table, and keeps that list in a file per version. accountOutline makes the
 * list from a connection, readSchemaOutline reads a kept one back, and writeSchemaOutline compares
 * the two before it writes. Both sides must have the same form and order, which is why reading,
 * sorting and digesting even out spelling differences. withViewsRefreshed works on the source rows
 * instead: it puts the dropping and making of the views into the upgrade scripts.
 */
#include "AccountVersions.h"

#include "SourceError.h"

#include "admin/upgrade/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SchemaOutline.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace dbbuild {

namespace {

// Returns a pointer the caller may write through; adding a field to the row makes it invalid.
RowField* fieldOf(Row& row, const QString& name)
{
    for (RowField& f : row.fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The row's CurrVersion as a number. A missing field, a Null and text that is no number all leave
// `ok` false and throw, so a row without a version is not taken for version 0.
double numberOf(Row& row)
{
    const RowField* field = fieldOf(row, QStringLiteral("CurrVersion"));
    bool ok = false;
    const double number = field && field->value ? field->value->toDouble(&ok) : 0;
    if (!ok)
        throw SourceError(row.file, row.line, QStringLiteral("an XTUpgrade row needs its CurrVersion"));
    return number;
}

QString outlineFile(const QString& root, const QString& version)
{
    return root + QStringLiteral("/db/schema/") + version + QStringLiteral(".txt");
}

// Each line must start with #, because outlineLines skips such lines; any other would be read back
// as an entry.
const QString OutlineHeader = QStringLiteral(
    "# The account's tables at this version: a line per column, default, key and index, and each view with its\n"
    "# T-SQL (made by korvex_dbbuild --write-schema; the format is in platform/db/SchemaOutline.h), and a digest\n"
    "# of the rows of each system table the upgrade replaces (db/tool/AccountVersions.h).\n");

// The entries of an outline's text: a line each, but a line indented by
// blanks continues the one before (a view's T-SQL).
QStringList outlineLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // However deep a continuation is indented in the file, it is joined with a newline and
        // four blanks, so the indentation makes no difference in a comparison. A line "V_A"
        // followed by "  Select 1" becomes one entry of two lines. An indented line with nothing
        // before it starts an entry of its own.
        if (line.front().isSpace() && !lines.isEmpty())
            lines.back() += QStringLiteral("\n    ") + trimmed;
        else
            lines << trimmed;
    }
    return lines;
}

// An entry as a difference names it: a view by its first line.
QString shownEntry(const QString& entry)
{
    const qsizetype end = entry.indexOf(QLatin1Char('\n'));
    return end < 0 ? entry : entry.left(end) + QStringLiteral(" (its text)");
}

// The name of the view a batch makes, or empty.
QString createdView(const QString& batch)
{
    // Anchored at the start of the batch, with only blanks and -- comment lines allowed before it,
    // so a Create View further down in other SQL does not count.
    static const QRegularExpression view(
        QStringLiteral(R"(\A(?:\s*--[^\n]*\n)*\s*create\s+view\s+([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = view.match(batch);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A value as the digest reads it: a number by its value, a date with no
// time as the date alone, text without trailing blanks.
QString digestText(const db::Value& value)
{
    switch (value.type()) {
    // A sign of its own keeps Null apart from empty text.
    case db::Value::Type::Null: return QStringLiteral("\u2400");
    case db::Value::Type::Integer:
    // Both number types go through the same conversion, so 5 read as an integer and 5.0 read as a
    // real give "5". Fifteen significant digits leave out the last, inexact digits of a double.
    case db::Value::Type::Real: return QString::number(value.toDouble(), 'g', 15);
    default: break;
    }
    QString text = value.toString();
    static const QRegularExpression moment(QStringLiteral(R"(^(\d{4}-\d\d-\d\d)[ T](\d\d:\d\d:\d\d)(?:\.(\d*))?$)"));
    // Trailing zeros of the fraction are cut and T becomes a blank: 2020-01-31T08:30:00.500 gives
    // "2020-01-31 08:30:00.5", and 2020-01-31 00:00:00.000 gives "2020-01-31".
    if (const QRegularExpressionMatch m = moment.match(text); m.hasMatch()) {
        QString fraction = m.captured(3);
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        if (m.captured(2) == QLatin1String("00:00:00") && fraction.isEmpty())
            return m.captured(1);
        return m.captured(1) + QLatin1Char(' ') + m.captured(2) + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    }
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

QStringList rowDigests(db::Connection& connection, const QStringList& tables)
{
    // Every table's columns in one look at the catalogue.
    QHash<QString, std::pair<QString, QStringList>> columnsOf;   // folded table -> its name, its columns
    db::forEachRow(connection,
                   QStringLiteral("Select o.name, c.name From SysObjects o Join SysColumns c On c.id=o.id Where o.xtype='U'"),
                   [&](const db::Row& row) {
                       const QString table = row.toString(0).trimmed();
                       // The folded key finds a table however the caller writes it, while the
                       // catalogue's own spelling goes into the query and the entry.
                       auto& entry = columnsOf[table.toLower()];
                       entry.first = table;
                       entry.second << row.toString(1).trimmed();
                   });
    QStringList entries;
    for (const QString& table : tables) {
        const auto found = columnsOf.constFind(table.toLower());
        // A table the database does not have gives no entry and no error; in a comparison it shows
        // as an entry that is gone or new.
        if (found == columnsOf.cend())
            continue;
        QStringList columns = found->second;
        // Columns are read in the order of their names, so two databases that hold them in a
        // different order give the same digest.
        std::sort(columns.begin(), columns.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QStringList rows;
        db::forEachRow(connection, QStringLiteral("Select %1 From %2").arg(columns.join(QLatin1Char(',')), found->first),
                       [&](const db::Row& row) {
                           QStringList values;
                           for (int i = 0; i < row.size(); ++i)
                               values << digestText(row.value(i));
                           // The separators are control characters, so that the values "a", "bc"
                           // and "ab", "c" do not run together into the same text; another one
                           // parts the rows below.
                           rows << values.join(QChar(0x1f));
                       });
        // Sorted here and not by the query, since the order a server gives depends on its
        // collation.
        rows.sort();
        const QByteArray hash = QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1).toHex();
        entries << QStringLiteral("%1 rows %2 sha1 %3").arg(found->first).arg(rows.size()).arg(QString::fromLatin1(hash));
    }
    return entries;
}

QStringList systemRowsOutline(db::Connection& connection)
{
    return rowDigests(connection, upgrade::replacedSystemTables());
}

QStringList accountOutline(db::Connection& connection)
{
    QStringList outline = db::schemaOutline(connection) + systemRowsOutline(connection);
    // Entries that differ only in case are ordered by exact comparison, so the result does not
    // depend on the order in which the parts came. writeSchemaOutline compares whole lists and
    // relies on this.
    std::sort(outline.begin(), outline.end(), [](const QString& a, const QString& b) {
        const int byFolded = QString::compare(a, b, Qt::CaseInsensitive);
        return byFolded != 0 ? byFolded < 0 : a < b;
    });
    return outline;
}

bool isRowsEntry(const QString& entry)
{
    // Must fit the text rowDigests makes, 40 hex digits being the length of a SHA-1; a change of
    // one needs a change of the other.
    static const QRegularExpression digest(QStringLiteral(R"(^\S+ rows \d+ sha1 [0-9a-f]{40}$)"));
    return digest.match(entry).hasMatch();
}

QStringList tablesAndViewsOf(const QStringList& outline)
{
    QStringList entries;
    for (const QString& entry : outline)
        if (!isRowsEntry(entry))
            entries << entry;
    return entries;
}

Row& newestVersion(AccountSource& source)
{
    Row* newest = nullptr;
    for (Row& row : source.meta.rows)
        if (row.table.compare(QStringLiteral("XTUpgrade"), Qt::CaseInsensitive) == 0
            && (!newest || numberOf(row) > numberOf(*newest)))
            newest = &row;
    if (!newest)
        throw SourceError(source.modules.empty() ? QStringLiteral("src") : source.modules.front().folder, 0,
                          QStringLiteral("the meta rows hold no XTUpgrade row: an account needs its version"));
    return *newest;
}

QString versionText(const Row& version)
{
    // Two decimals always, so 1.1 becomes "1.10" and names the same file as 1.10. The cast is
    // harmless because numberOf only reads the row.
    return QString::number(numberOf(const_cast<Row&>(version)), 'f', 2);
}

QStringList readSchemaOutline(const QString& root, const QString& version)
{
    return readOutlineFile(outlineFile(root, version));
}

QStringList readOutlineFile(const QString& path)
{
    return outlineLines(readSourceFile(path));
}

// Entries are compared as whole texts, but a view is named by its first line alone, so a view
// whose text changed appears under both new and gone.
QString outlineDifference(const QStringList& made, const QStringList& kept)
{
    QStringList added, gone;
    for (const QString& line : made)
        if (!kept.contains(line))
            added << shownEntry(line);
    for (const QString& line : kept)
        if (!made.contains(line))
            gone << shownEntry(line);
    // Every entry is on both sides here, yet the lists may still differ in order or in how often
    // an entry occurs; only equal lists give the empty text.
    if (added.isEmpty() && gone.isEmpty())
        return made == kept ? QString() : QStringLiteral("the same lines in another order");
    return QStringLiteral("new: %1; gone: %2").arg(added.join(QStringLiteral(", ")), gone.join(QStringLiteral(", ")));
}

void writeSchemaOutline(AccountSource& source, const QString& root, const QStringList& outline)
{
    const Row& newest = newestVersion(source);
    const QString version = versionText(newest);
    const QString path = outlineFile(root, version);
    QFile file(path);
    if (file.exists()) {
        const QStringList kept = readSchemaOutline(root, version);
        // Nothing to write when the kept outline is the same. From here on the lists differ, and
        // apart from completing an outline of columns alone, the function throws and leaves the
        // file as it is.
        if (kept == outline)
            return;
        // An outline written when outlines held the columns alone is
        // completed, its columns unchanged.
        if (!isOutlineComplete(kept) && kept == columnsOf(outline))
            return writeOutlineFile(file, path, outline);
        // With equal tables and views the difference must lie in the digests, so the message
        // speaks of system rows and lists them; otherwise it asks for a TableSQL that changes the
        // tables.
        if (tablesAndViewsOf(kept) == tablesAndViewsOf(outline))
            throw SourceError(newest.file, newest.line,
                              QStringLiteral("the system rows the upgrade replaces (templates, modules, rights, the "
                                             "advanced-query fields, the table list) differ from those of version %1 "
                                             "(%2: %3), which accounts already carry: add an XTUpgrade row of the next "
                                             "version, which brings them to every account")
                                  .arg(version, path, outlineDifference(outline, kept)));
        throw SourceError(newest.file, newest.line,
                          QStringLiteral("the tables differ from those of version %1 (%2), which accounts already "
                                         "carry: add an XTUpgrade row of the next version whose TableSQL brings an "
                                         "account of version %1 to them")
                              .arg(version, path));
    }
    // Makes the folder for a first outline. Should that fail, opening the file fails next and
    // reports it.
    QDir().mkpath(QFileInfo(path).path());
    writeOutlineFile(file, path, outline);
}

QString outlineText(const QStringList& outline)
{
    return OutlineHeader + outline.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Replaces whatever the file holds; comparing with a kept outline is up to the caller and must
// come first. `file` must not be open yet, and it stays open until the caller closes or destroys
// it. `path` serves the error message.
void writeOutlineFile(QFile& file, const QString& path, const QStringList& outline)
{
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(outlineText(outline).toUtf8()) < 0)
        throw SourceError(path, 0, QStringLiteral("cannot write the outline: ") + file.errorString());
}

QStringList columnsOf(const QStringList& outline)
{
    QStringList columns;
    for (const QString& entry : outline)
        if (db::isColumnEntry(entry))
            columns << entry;
    return columns;
}

bool isOutlineComplete(const QStringList& outline)
{
    // An empty outline counts as not complete, as does one of columns alone.
    return std::any_of(outline.begin(), outline.end(), [](const QString& entry) { return !db::isColumnEntry(entry); });
}

// Changes the rows in place and does not look for its own earlier additions, so a second call on
// the same source would put the drops and creates in twice.
void withViewsRefreshed(AccountSource& source)
{
    QStringList names, creates;
    for (const ScriptFile& script : source.schema)
        for (const ScriptBatch& batch : script.batches)
            if (const QString view = createdView(batch.text); !view.isEmpty()) {
                names << view;
                creates << batch.text.trimmed();
            }
    // Without views the rows stay untouched and no empty fields are added.
    if (names.isEmpty())
        return;
    QStringList drops;
    // In reverse, because a view may read one made before it: for V_A and then V_B, V_B is dropped
    // first. The test for existence lets the script pass on an account that lacks the view.
    for (auto name = names.crbegin(); name != names.crend(); ++name)
        drops << QStringLiteral("If Exists(Select * From SysObjects Where Name='%1' And xtype='V') Drop View %1").arg(*name);
    // Joins a script to a row's field, before or after the text it has, and adds the field when
    // the row lacks it. With the field "A" and the script "S", `before` gives S, GO, A, and
    // otherwise A, GO, S. The GO between them matters because Create View must be the first
    // statement of its batch. A blank field takes the script alone.
    const auto prepend = [](Row& row, const QString& name, const QString& script, bool before) {
        RowField* field = fieldOf(row, name);
        if (!field) {
            row.fields.push_back({name, std::nullopt});
            field = &row.fields.back();
        }
        const QString own = field->value ? field->value->trimmed() : QString();
        const QString glue = QStringLiteral("\nGO\n");
        field->value = own.isEmpty() ? script + QLatin1Char('\n')
                       : before      ? script + glue + own + QLatin1Char('\n')
                                     : own + glue + script + QLatin1Char('\n');
    };
    Row* oldest = nullptr;
    for (Row& row : source.meta.rows)
        if (row.table.compare(QStringLiteral("XTUpgrade"), Qt::CaseInsensitive) == 0 && (!oldest || numberOf(row) < numberOf(*oldest)))
            oldest = &row;
    // The oldest row is recognised by its address, so another row of the same number still gets
    // the drops.
    for (Row& row : source.meta.rows)
        if (row.table.compare(QStringLiteral("XTUpgrade"), Qt::CaseInsensitive) == 0 && &row != oldest)
            prepend(row, QStringLiteral("TableSQL"), drops.join(QStringLiteral("\nGO\n")), true);
    // A source with a single version has the same row as oldest and newest: it gets the creates
    // but no drops.
    prepend(newestVersion(source), QStringLiteral("ProceViewSQL"), creates.join(QStringLiteral("\nGO\n")), false);
}

} // namespace dbbuild
