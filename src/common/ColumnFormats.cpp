#include "common/ColumnFormats.h"

#include "platform/db/DataSet.h"

#include <QRegularExpression>

namespace common {

QHash<QString, QString> TableColumnFormats(db::Connection& connection, const QString& table)
{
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
    if (unformatted.empty())
        return;

    static const QRegularExpression tableRe(QStringLiteral("\\b(?:From|Join)\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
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
    // A result converted to a decimal type ("Convert(numeric(18,4),Sum(Case …)) As Taken")
    // shows the places it was converted to.
    static const QRegularExpression convertRe(
        QStringLiteral("\\bConvert\\s*\\(\\s*(?:numeric|decimal)\\s*\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)\\s*,"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression asRe(QStringLiteral("\\s*As\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QHash<QString, QString> converted;   // lower-case result name -> its format
    for (auto m = convertRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        int depth = 1;   // inside Convert(
        qsizetype at = match.capturedEnd();
        for (; at < sqlTemplate.size() && depth > 0; ++at)
            depth += sqlTemplate[at] == QLatin1Char('(') ? 1 : sqlTemplate[at] == QLatin1Char(')') ? -1 : 0;
        const int places = match.captured(1).toInt();
        if (const auto name = asRe.match(sqlTemplate, at, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption); name.hasMatch() && places > 0)
            converted.insert(name.captured(1).toLower(), QStringLiteral("0.") + QString(places, QLatin1Char('0')));
    }
    QHash<QString, QString> summed;   // lower-case result name -> the column it sums
    for (auto m = sumRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        summed.insert(match.captured(2).toLower(), match.captured(1).toLower());
    }
    for (const int i : unformatted) {
        db::Field f = rows.field(i);
        const QString name = f.name().toLower();
        const QString column = summed.value(name, name);
        if (const auto format = converted.constFind(name); format != converted.constEnd())
            f.setDisplayFormat(*format);
        else if (const auto format = formats.constFind(column); format != formats.constEnd())
            f.setDisplayFormat(*format);
    }
}

} // namespace common
