/*
 * Copies the user's data of one account into another over two open connections. CopyUserData
 * empties a fixed set of tables in the new account, walks the table list in the old account's
 * XTTables level by level and hands each table to CopyTableRows, which matches columns by name.
 * Document numbering and print templates follow, as they need merging with what the new account
 * brings. No transaction is opened here, so an error leaves the rows written so far unless the
 * caller undoes them.
 */
#include "common/AccountCopy.h"

#include "common/ServerAdmin.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QStringList>

namespace common {

namespace {

// Emptied in this order before the old account's data comes in.
const QStringList UserTables{
    QStringLiteral("JBUser"),         QStringLiteral("JBOrgan"),         QStringLiteral("JBAccountDetail"),
    QStringLiteral("JBSTInOutType"),  QStringLiteral("JBExpenseType"),   QStringLiteral("JBClientLevel"),
    QStringLiteral("KHBChanceLevel"), QStringLiteral("KHBClientKind"),   QStringLiteral("KHBCreditLevel"),
    QStringLiteral("KHBIndustry"),    QStringLiteral("KHBInterviewType"), QStringLiteral("KHBSourece"),
    QStringLiteral("KHBStatus"),      QStringLiteral("KHContactKind"),   QStringLiteral("KHContactMeans"),
    QStringLiteral("XTUserLog")};

// Both ends are included; a table registered with a level outside -3 to 8 is not copied.
constexpr int LowestLevel = -3;
constexpr int HighestLevel = 8;

// The columns of a JBBill row that the account's use has set: the prefix and
// the counters of both numbering modes.
const QStringList NumberingColumns{QStringLiteral("PreNo"), QStringLiteral("OrderNo"), QStringLiteral("BillLine"),
                                   QStringLiteral("BillDate"), QStringLiteral("BillCount")};

// JBBill is a system table (the new account brings its own document types),
// but the prefixes and counters in it are the user's: without them the new
// account would start its numbers again and clash with the copied documents.
// Carried over by BillName onto the types the new account has.
void carryDocumentNumbering(db::Connection& oldAccount, db::Connection& newAccount)
{
    db::DataSet bills(&oldAccount);
    bills.setLockType(db::LockType::ReadOnly);
    bills.setCommandText(QStringLiteral("Select BillName,%1 From JBBill").arg(NumberingColumns.join(QLatin1Char(','))));
    bills.open();

    QStringList assignments;
    for (const QString& column : NumberingColumns)
        assignments << QStringLiteral("%1=:%1").arg(column);
    const QString update = QStringLiteral("Update JBBill Set %1 Where BillName=:BillName").arg(assignments.join(QLatin1Char(',')));
    // A document type that the new account lacks matches no row, so its Update changes nothing. A
    // type the old account lacks keeps the numbering the new account came with.
    for (bills.first(); !bills.eof(); bills.next()) {
        db::Parameters params;
        params.set(QStringLiteral("BillName"), bills.fieldByName(QStringLiteral("BillName")).value());
        for (const QString& column : NumberingColumns)
            params.set(column, bills.fieldByName(column).value());
        newAccount.execute(update, &params);
    }
}

} // namespace

// Rows are added to whatever the target already holds; emptying it is up to the caller. The table
// names and the condition are joined into the SQL as they are, so they must be valid SQL text.
void CopyTableRows(db::Connection& source, db::Connection& target, const QString& sourceTable,
                   const QString& targetTable, const QString& where, IdentityValues identity)
{
    // Checked first so that the error names the missing table and nothing has been read or written
    // yet.
    if (!TableExists(target, targetTable))
        throw db::Error(db::ErrorCode::General,
                        QStringLiteral("目标帐套中没有表%1，数据无法复制").arg(targetTable));

    db::DataSet rows(&source);
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(QStringLiteral("select * from %1  Where %2")
                            .arg(sourceTable, where.isEmpty() ? QStringLiteral("1=1") : where));
    rows.open();

    db::DataSet targetRows(&target);
    targetRows.setLockType(db::LockType::ReadOnly);
    // Opened for its column list; the rows in it are not used.
    targetRows.setCommandText(QStringLiteral("select * from %1 ").arg(targetTable));
    targetRows.open();

    // The target's writable columns the source also has.
    QStringList columns;
    std::vector<int> sourceColumns;
    for (int i = 0; i < targetRows.fieldCount(); ++i) {
        const db::ColumnInfo& info = targetRows.columnInfo(i);
        if (info.table.isEmpty())
            continue;   // computed
        // Left out of the insert, the column gets fresh numbers from the target, so copied rows
        // cannot clash with the numbers already there.
        if (info.autoIncrement && identity == IdentityValues::Renumber)
            continue;
        const int from = rows.fieldIndex(info.name);
        // A column the source lacks is left to the target's default, and a source column unknown
        // to the target is dropped without notice.
        if (from < 0)
            continue;
        columns << info.name;
        sourceColumns.push_back(from);
    }
    // Without a shared column the insert would have an empty column list, which is not valid SQL.
    if (columns.isEmpty())
        return;

    QStringList markers;
    // Parameters are named by position, not by column. For the columns Id and Name the statement
    // ends in (Id,Name) values(:P0,:P1).
    for (int i = 0; i < columns.size(); ++i)
        markers << QStringLiteral(":P%1").arg(i);
    const QString insert = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(targetTable, columns.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
    for (int row = 0; row < rows.rowCount(); ++row) {
        db::Parameters params;
        // Both lists were filled together, so entry i of sourceColumns is the source position of
        // entry i of columns.
        for (int i = 0; i < columns.size(); ++i)
            params.set(QStringLiteral("P%1").arg(i), rows.value(row, sourceColumns[size_t(i)]));
        target.execute(insert, &params);
    }
}

void CopyUserData(db::Connection& oldAccount, db::Connection& newAccount)
{
    // The new account may already have rows in these tables, and they would mix or clash with the
    // copied ones.
    for (const QString& table : UserTables)
        DeleteRows(newAccount, table, QString());

    db::DataSet tables(&oldAccount);
    tables.setLockType(db::LockType::ReadOnly);
    // A SysDefault of null counts as 0, so such a table is treated as user data.
    tables.setCommandText(
        QStringLiteral("Select * From XTTables Where TLevel=:TLevel And IsNull(SysDefault,0)=0"));
    for (int level = LowestLevel; level <= HighestLevel; ++level) {
        // The query is closed before the level changes and reopened, so that it runs again with
        // the new value.
        tables.close();
        tables.parameters().set(QStringLiteral("TLevel"), level);
        tables.open();
        for (tables.first(); !tables.eof(); tables.next()) {
            const QString table = tables.fieldByName(QStringLiteral("TableName")).asString().trimmed();
            // The version rows describe the account's own structure. Copying them would bring the
            // old account's version into the new one.
            if (table.compare(QLatin1String("XTUpgrade"), Qt::CaseInsensitive) == 0)
                continue;
            CopyTableRows(oldAccount, newAccount, table, table);
        }
    }
    carryDocumentNumbering(oldAccount, newAccount);
    MergeReports(oldAccount, newAccount);
}

// The new account's templates win over old ones of the same module and name. With A and B in the
// new account and A and C in the old, the names become #A and #B, then A and C are added, A is
// deleted because #A exists, and stripping the mark leaves A, B and C.
void MergeReports(db::Connection& oldAccount, db::Connection& newAccount)
{
    // The mark tells the new account's rows from the copied ones, so it must be set before the
    // copy.
    newAccount.execute(QStringLiteral("update XTReport set ReportName='#'+ReportName"));
    CopyTableRows(oldAccount, newAccount, QStringLiteral("XTReport"), QStringLiteral("XTReport"), QString(),
                  IdentityValues::Renumber);
    newAccount.execute(QStringLiteral(
        "delete XTReport from XTReport a where left(a.ReportName,1)<>'#'and exists ( select ModuleNo from XTReport b "
        "where b.ModuleNo=a.ModuleNo and right(b.ReportName,len(b.ReportName)-1)=a.ReportName)"));
    newAccount.execute(QStringLiteral(
        "update XTReport set ReportName=right(ReportName,len(ReportName)-1) where left(ReportName,1)='#'"));
}

} // namespace common
