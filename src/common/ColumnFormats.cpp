/*
 * Works out how many decimal places the number columns of a query template should show when the
 * opened rows carry no format for them. GiveTemplateColumnFormats collects the bare number fields
 * and passes the template text to TemplateResultFormats. That asks TableColumnFormats for the
 * columns of each table it finds, then derives formats for the named results in three stages:
 * conversions, plain sums, and everything else by what it reads. The SQL is matched as text, not
 * parsed, and names are compared in lower case throughout.
 */
#include "common/ColumnFormats.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"

#include <QRegularExpression>

namespace common {

QHash<QString, QString> TableColumnFormats(db::Connection& connection, const QString& table)
{
    // The condition 1=2 is never true, so the query brings back the column descriptions and no
    // rows. The table name goes into the statement as it stands, so it must be a plain, possibly
    // dotted name, which is what the pattern in TemplateResultFormats captures.
    QHash<QString, QString> formats;
    try {
        db::DataSet columns(&connection);
        columns.setLockType(db::LockType::ReadOnly);
        columns.setCommandText(QStringLiteral("Select * From ") + table + QStringLiteral(" Where 1=2"));
        columns.open();
        for (int i = 0; i < columns.fieldCount(); ++i)
            if (const db::Field f = columns.field(i); !f.displayFormat().isEmpty())
                formats.insert(f.name().toLower(), f.displayFormat());
    } catch (const std::exception&) {
        // Not a table (a temp table gone, a derived name): no formats.
    }
    return formats;
}

namespace {

// Counts the characters after the point: 0.0000 gives 6-1-1=4, and a format without a point gives
// 0.
int placesOf(const QString& format)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(format.size() - dot - 1);
}

// The expression a select item "<expression> As <name>" names, the "As" at
// `at`: back to the comma, Select or opening bracket that begins the item.
QString itemBefore(const QString& sql, qsizetype at)
{
    static const QRegularExpression selectWord(QStringLiteral("\\bSelect\\s*$"), QRegularExpression::CaseInsensitiveOption);
    // Scanning backwards, a closing bracket opens a nested level, so commas inside function calls
    // do not end the item. For "Select a.Qty,IsNull(b.InQty,0) As Done" the comma before 0 is
    // passed at depth 1, and the one before IsNull ends the scan at depth 0. An opening bracket
    // met at depth 0 encloses the item itself.
    int depth = 0;
    qsizetype from = at;
    for (; from > 0; --from) {
        const QChar c = sql[from - 1];
        if (c == QLatin1Char(')'))
            ++depth;
        else if (c == QLatin1Char('(') && depth-- == 0)
            break;
        else if (depth == 0 && c == QLatin1Char(','))
            break;
        else if (depth == 0 && c.isSpace() && selectWord.match(QStringView(sql).left(from)).hasMatch())
            break;
    }
    return sql.mid(from, at - from);
}

} // namespace

QHash<QString, QString> TemplateResultFormats(db::Connection& connection, const QString& sqlTemplate,
                                              QHash<QString, QString>* tableFormats)
{
    // A derived table is not captured here, because its bracket follows From directly, but the
    // tables named inside it are.
    static const QRegularExpression tableRe(QStringLiteral("\\b(?:From|Join)\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Captures the column, without alias or IsNull wrapper, and the result name:
    // "Sum(IsNull(a.Amount,0)) As Total" gives Amount and Total.
    static const QRegularExpression sumRe(
        QStringLiteral("\\bSum\\s*\\(\\s*(?:IsNull\\s*\\(\\s*)?(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)"
                       "\\s*(?:,\\s*0\\s*\\))?\\s*\\)\\s*As\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> formats;   // lower-case column name -> format, the first table's first
    QStringList read;
    for (auto m = tableRe.globalMatch(sqlTemplate); m.hasNext();) {
        const QString table = m.next().captured(1).toLower();
        if (read.contains(table))
            continue;
        read << table;
        const QHash<QString, QString> own = TableColumnFormats(connection, table);
        for (auto it = own.constBegin(); it != own.constEnd(); ++it)
            if (!formats.contains(it.key()))
                formats.insert(it.key(), it.value());
    }
    if (tableFormats)
        *tableFormats = formats;

    QHash<QString, QString> results;   // lower-case result name -> its format
    // A result converted to a decimal type ("Convert(numeric(18,4),Sum(Case …)) As Taken")
    // shows the places it was converted to.
    static const QRegularExpression convertRe(
        QStringLiteral("\\bConvert\\s*\\(\\s*(?:numeric|decimal)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)\\s*,"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asRe(QStringLiteral("\\s*As\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto m = convertRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        // The pattern has already consumed Convert's opening bracket and its type, so the count
        // starts at 1 and the loop leaves at just past the matching closing bracket.
        int depth = 1;   // inside Convert(
        qsizetype at = match.capturedEnd();
        for (; at < sqlTemplate.size() && depth > 0; ++at)
            depth += sqlTemplate[at] == QLatin1Char('(') ? 1 : sqlTemplate[at] == QLatin1Char(')') ? -1 : 0;
        const int places = match.captured(1).toInt();
        // The match is anchored there, so a Convert that is only part of a longer expression gives
        // no entry. Four places give 0.0000.
        if (const auto name = asRe.match(sqlTemplate, at, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
            name.hasMatch() && places > 0)
            results.insert(name.captured(1).toLower(), QStringLiteral("0.") + QString(places, QLatin1Char('0')));
    }
    // A sum of a column ("Sum(a.Amount) As Total") shows the column's places.
    for (auto m = sumRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        const QString name = match.captured(2).toLower();
        // A result already settled by a conversion keeps that format.
        if (const auto format = formats.constFind(match.captured(1).toLower());
            format != formats.constEnd() && !results.contains(name))
            results.insert(name, *format);
    }

    // Any other worked-out result ("a.Quantity-IsNull(a.InQty,0) As NotInQty",
    // "IsNull(w.HBQty,0) As Done" over a derived table's "Sum(d.Qty) As HBQty")
    // shows the most places among the columns and results it reads, found
    // again until nothing more is found.
    static const QRegularExpression itemRe(QStringLiteral("\\bAs\\s+([A-Za-z_][A-Za-z0-9_]*)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The lookahead drops function names and table aliases, so "a.Quantity-IsNull(a.InQty,0)"
    // reads quantity and inqty. SQL words such as Case stay in the list and matter only if a
    // column or result has that name.
    static const QRegularExpression nameRe(QStringLiteral("\\b([A-Za-z_][A-Za-z0-9_]*)\\b(?!\\s*[(.])"));
    std::vector<std::pair<QString, QStringList>> items;   // result -> the names its expression reads
    for (auto m = itemRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        const QString name = match.captured(1).toLower();
        if (results.contains(name))
            continue;
        QStringList reads;
        const QString expression = itemBefore(sqlTemplate, match.capturedStart());
        for (auto n = nameRe.globalMatch(expression); n.hasNext();)
            reads << n.next().captured(1).toLower();
        items.emplace_back(name, reads);
    }
    // Results may read other results that stand later in the text, so the passes repeat. Each
    // further pass needs at least one new result, and a settled one is skipped, so even names that
    // read each other cannot keep the loop going.
    for (bool found = true; found;) {
        found = false;
        for (const auto& [name, reads] : items) {
            if (results.contains(name))
                continue;
            QString best;
            for (const QString& read : reads) {
                // A name read as itself, as in "IsNull(w.Done,0) As Done", can only draw on a
                // table column. For other names a worked-out result goes before a column of the
                // same name. With 0.00 and 0.0000 among the reads, the second wins; on a tie the
                // first read stays.
                const QString format = read == name ? formats.value(read) : results.value(read, formats.value(read));
                if (!format.isEmpty() && !db::isMaskFormat(format) && (best.isEmpty() || placesOf(format) > placesOf(best)))
                    best = format;
            }
            if (!best.isEmpty()) {
                results.insert(name, best);
                found = true;
            }
        }
    }
    return results;
}

void GiveTemplateColumnFormats(db::Connection& connection, db::DataSet& rows, const QString& sqlTemplate)
{
    if (!rows.isOpen())
        return;
    std::vector<int> unformatted;
    for (int i = 0; i < rows.fieldCount(); ++i) {
        const db::Field f = rows.field(i);
        if (f.type() == db::FieldType::Float && f.displayFormat().isEmpty())
            unformatted.push_back(i);
    }
    // Leaves before any table is queried when no field needs a format.
    if (unformatted.empty())
        return;
    QHash<QString, QString> formats;
    const QHash<QString, QString> results = TemplateResultFormats(connection, sqlTemplate, &formats);
    for (const int i : unformatted) {
        db::Field f = rows.field(i);
        const QString name = f.name().toLower();
        // The result's format goes first, since a worked-out result may share its name with a
        // table column that has other places.
        if (const auto format = results.constFind(name); format != results.constEnd())
            f.setDisplayFormat(*format);
        else if (const auto format = formats.constFind(name); format != formats.constEnd())
            f.setDisplayFormat(*format);
    }
}

} // namespace common
