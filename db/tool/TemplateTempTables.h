#pragma once
// The temp tables shipped templates read, each as the window that runs the
// template makes it first (the explosion report's walk makes #BomExpend,
// reports/productiongrids/BomExpend.cpp): a template only reads, so the
// builder's checks and the tests that run every template on a connection of
// their own make them before it.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace dbbuild {

// The statements that make the temp tables `sql` reads, dropping any made
// before; a name no window makes gives "-- unknown temp table #Name", which
// fails where it runs.
inline QStringList templateTempTables(const QString& sql)
{
    static const QRegularExpression tempTable(QStringLiteral("#\\w+"));
    QStringList statements;
    for (auto m = tempTable.globalMatch(sql); m.hasNext();) {
        const QString table = m.next().captured(0);
        if (table.compare(QLatin1String("#BomExpend"), Qt::CaseInsensitive) == 0) {
            statements << QStringLiteral("If Object_Id('tempdb..#BomExpend') Is Not Null Drop Table #BomExpend")
                       << QStringLiteral("Create Table #BomExpend (TopNo varchar(20) Not Null, Direction int Not Null, L int Not Null, "
                                         "GoodsNo varchar(20) Not Null, LinkNo varchar(20) Null, OrderNo varchar(30) Null, "
                                         "CVersionNo varchar(20) Null, Quantity numeric(18,4) Null, LoseRate numeric(18,2) Null, "
                                         "SortKey varchar(4000) Not Null, GoodsPath varchar(4000) Not Null, Closed int Not Null)");
        } else {
            statements << QStringLiteral("Select * From unknown_temp_table_%1").arg(table.mid(1));
        }
    }
    return statements;
}

} // namespace dbbuild
