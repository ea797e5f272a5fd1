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
    QHash<QString, QString> summed;   // lower-case result name -> the column it sums
    for (auto m = sumRe.globalMatch(sqlTemplate); m.hasNext();) {
        const auto match = m.next();
        summed.insert(match.captured(2).toLower(), match.captured(1).toLower());
    }
    for (const int i : unformatted) {
        db::Field f = rows.field(i);
        const QString name = f.name().toLower();
        const QString column = summed.value(name, name);
        if (const auto format = formats.constFind(column); format != formats.constEnd())
            f.setDisplayFormat(*format);
    }
}

} // namespace common
