/*
 * Keeps the database side of user-defined reports: their module rows, menu names and deletion.
 * RegisterModule relies on its caller for the transaction, while DeleteReport opens its own.
 * Conditions in XTFCondition hang on the module's ModuleNo, not its id, so renaming and deleting
 * first look that name up with ModuleNoOf.
 */
#include "reports/customreports/CustomReportStore.h"

#include "common/RecordKeys.h"
#include "common/SqlTemplates.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"


namespace customreports {

namespace {

db::Parameters params(std::initializer_list<std::pair<const char*, QString>> values)
{
    db::Parameters p;
    for (const auto& [name, value] : values)
        p.set(QString::fromLatin1(name), value);
    return p;
}

} // namespace

// Compares the numbers, not the texts, as "Z2" sorts after "Z10". Names with anything but a number
// after the Z are passed over: Z2, Z10 and ZAB give Z11, and no such name at all gives Z1.
QString NextMenuName(db::Connection& connection)
{
    qint64 largest = 0;
    db::forEachRow(connection, QStringLiteral("select MenuName from XTModule where MenuName like 'Z%' "),
                   [&](const db::Row& row) {
                       bool whole = false;
                       const qint64 n = row.toString(0).trimmed().mid(1).toLongLong(&whole);
                       if (whole && n > largest)
                           largest = n;
                   });
    return QStringLiteral("Z%1").arg(largest + 1);
}

// Returns a null string when no module has this id.
QString ModuleNoOf(db::Connection& connection, const QString& moduleId)
{
    QString moduleNo;
    db::Parameters p = params({{"ModuleId", moduleId}});
    db::forEachRow(connection, QStringLiteral("Select ModuleNo From XTModule Where ModuleId=:ModuleId"),
                   [&](const db::Row& row) { moduleNo = row.toString(0); }, &p);
    return moduleNo;
}

// The module's own id is left out, so that a report saved under an unchanged name does not collide
// with itself.
bool ModuleNoTaken(db::Connection& connection, const QString& moduleNo, const QString& moduleId)
{
    bool taken = false;
    db::Parameters p = params({{"ModuleNo", moduleNo.trimmed()}, {"ModuleId", moduleId}});
    db::forEachRow(connection,
                   QStringLiteral("Select ModuleId From XTModule Where ModuleNo=:ModuleNo And ModuleId<>:ModuleId"),
                   [&](const db::Row&) { taken = true; }, &p);
    return taken;
}

// With an id, renames that module and returns the same id; without one, adds a module and returns
// the new id, which the caller must store in the report row.
QString RegisterModule(db::Connection& connection, const QString& moduleId, const QString& moduleNo,
                       const QString& moduleName)
{
    if (!moduleId.isEmpty()) {
        // Read before the update below overwrites it, as the conditions are found by the old name.
        const QString old = ModuleNoOf(connection, moduleId);
        db::Parameters p = params({{"New", moduleNo}, {"Old", old}, {"Name", moduleName}, {"ModuleId", moduleId}});
        connection.execute(QStringLiteral("update XTFCondition set ModuleNo=:New where ModuleNo=:Old"), &p);
        connection.execute(QStringLiteral("update XTModule set ModuleNo=:New, ModuleName=:Name where ModuleId=:ModuleId"), &p);
        return moduleId;
    }
    const QString menuName = NextMenuName(connection);
    const QString newId = common::NextCode(connection, QStringLiteral("XTModule"), QStringLiteral("ModuleId"), 6);
    db::Parameters p = params({{"ModuleId", newId}, {"GroupNo", QStringLiteral("11110054")}, {"ModuleNo", moduleNo},
                               {"ModuleName", moduleName}, {"MenuName", menuName}});
    connection.execute(QStringLiteral("Insert into XTModule(ModuleId,GroupNo,ModuleNo,ModuleName, MenuName,IsMain,IsLeft)"
                                      "values(:ModuleId,:GroupNo,:ModuleNo,:ModuleName, :MenuName,1,1)"),
                       &p);
    return newId;
}

// Removes the report and what hangs on it, or nothing at all. It must not be called inside another
// transaction's work, since it begins and commits its own.
void DeleteReport(db::Connection& connection, const QString& dataNo, const QString& moduleId)
{
    const QString moduleNo = ModuleNoOf(connection, moduleId);
    db::Parameters p = params({{"ModuleNo", moduleNo}, {"ModuleId", moduleId}, {"DataNo", dataNo}});
    connection.beginTrans();
    try {
        // A report without a module has no fields of its own to lose.
        if (!moduleNo.isEmpty())
            connection.execute(QStringLiteral("delete from XTFCondition where ModuleNo=:ModuleNo"), &p);
        if (!moduleId.isEmpty())
            connection.execute(QStringLiteral("delete from XTJDQry where ModuleId=:ModuleId"), &p);
        connection.execute(QStringLiteral("delete from XTSqlField where DataNo=:DataNo"), &p);
        connection.execute(QStringLiteral("delete from XTSqlData where DataNo=:DataNo"), &p);
        connection.commitTrans();
    } catch (...) {
        connection.rollbackTrans();
        // Passed on so that the caller can tell the user.
        throw;
    }
}

// The template's place for a condition is filled with one that always holds, so the check sees a
// complete statement.
bool IsOneReadingSelect(db::Connection& connection, const QString& sql)
{
    return db::isOneReadingSelect(connection, common::FormatTemplate(sql, QStringLiteral("(1=1)")));
}

} // namespace customreports
