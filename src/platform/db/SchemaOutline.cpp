#include "platform/db/SchemaOutline.h"

#include "platform/db/Rows.h"

#include <QHash>
#include <algorithm>

namespace db {

namespace {

// SysColumns' type numbers by name.
QString typeName(int xtype)
{
    static const QHash<int, QString> names = {
        {34, QStringLiteral("image")},     {35, QStringLiteral("text")},      {36, QStringLiteral("uniqueidentifier")},
        {40, QStringLiteral("date")},      {48, QStringLiteral("tinyint")},   {52, QStringLiteral("smallint")},
        {56, QStringLiteral("int")},       {58, QStringLiteral("smalldatetime")}, {59, QStringLiteral("real")},
        {60, QStringLiteral("money")},     {61, QStringLiteral("datetime")},  {62, QStringLiteral("float")},
        {99, QStringLiteral("ntext")},     {104, QStringLiteral("bit")},      {106, QStringLiteral("decimal")},
        {108, QStringLiteral("numeric")},  {122, QStringLiteral("smallmoney")}, {127, QStringLiteral("bigint")},
        {165, QStringLiteral("varbinary")}, {167, QStringLiteral("varchar")}, {173, QStringLiteral("binary")},
        {175, QStringLiteral("char")},     {231, QStringLiteral("nvarchar")}, {239, QStringLiteral("nchar")},
    };
    return names.value(xtype, QStringLiteral("type%1").arg(xtype));
}

} // namespace

QStringList schemaOutline(Connection& connection)
{
    QStringList lines;
    forEachRow(connection,
               QStringLiteral("Select o.name, c.name, c.xtype, c.length, c.prec, c.scale, c.isnullable "
                              "From SysObjects o Join SysColumns c On c.id=o.id Where o.xtype='U'"),
               [&](const Row& row) {
                   const int xtype = int(row.toInt(2));
                   QString type = typeName(xtype);
                   if (xtype == 106 || xtype == 108)
                       type += QStringLiteral("(%1,%2)").arg(row.toInt(4)).arg(row.toInt(5));
                   else if (xtype == 167 || xtype == 175 || xtype == 165 || xtype == 173)
                       type += QStringLiteral("(%1)").arg(row.toInt(3));
                   else if (xtype == 231 || xtype == 239)
                       type += QStringLiteral("(%1)").arg(row.toInt(3) / 2);
                   lines << QStringLiteral("%1 %2 %3 %4")
                                .arg(row.toString(0).trimmed(), row.toString(1).trimmed(), type,
                                     row.toInt(6) ? QStringLiteral("null") : QStringLiteral("not null"));
               });
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        const int byFolded = QString::compare(a, b, Qt::CaseInsensitive);
        return byFolded != 0 ? byFolded < 0 : a < b;
    });
    return lines;
}

} // namespace db
