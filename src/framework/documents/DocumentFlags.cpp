/*
 * Builds and runs the SQL that reads or changes a stored document's columns and deletes its rows,
 * and words the message of a failed save. Table and column names are joined into the text through
 * name(), while values travel as parameters. Updates and deletes mostly go through run() and
 * single-value reads through firstValue(). The status writes put the expected old state into their
 * WHERE clause and take a count of zero changed rows as a refusal. No function here begins or
 * commits a transaction, so a caller that needs several of them to succeed together must hold one
 * around them.
 */
#include "framework/documents/DocumentFlags.h"

#include "common/AccountUpgrade.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"

#include <stdexcept>

namespace framework {

namespace {

// Table and column names are the program's own; anything but a plain name is
// refused before it reaches a statement.
const QString& name(const QString& text)
{
    // The empty test comes first because text[0] needs a character to exist. An empty name leaves
    // plain false and ends in the throw below.
    bool plain = !text.isEmpty() && (text[0].isLetter() || text[0] == QLatin1Char('_'));
    // Letters, digits, underscore and # pass, so "Order_2" is accepted, while "a.b", "a b" and
    // "2a" are refused. Quotes, blanks and semicolons therefore cannot reach the SQL text.
    for (QChar c : text)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'));
    if (!plain)
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("无效的表名或列名：") + text);
    // Hands back the caller's own string by reference, so the result is valid only as long as the
    // argument is.
    return text;
}

// Returns how many rows the statement changed. setAudit and MarkHasRed compare it with 0; the
// other callers drop it, so for them a number that matches no row passes silently.
std::int64_t run(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    return connection.execute(sql, &params);
}

// The first column of the first row of the query, null when it has no rows.
db::Value firstValue(db::Connection& connection, const QString& sql, const QString& param, const QString& value)
{
    db::DataSet rows(&connection);
    rows.setLockType(db::LockType::ReadOnly);
    rows.setCommandText(sql);
    rows.parameters().set(param, value);
    rows.open();
    // With no rows there is no current record to read field 0 from, so an empty Value is returned
    // instead.
    if (rows.isEmpty())
        return {};
    return rows.field(0).value();
}

// Moves CheckFlag from one state to the other in a single UPDATE. Test and write are one
// statement, so of two programs marking the same document only the first changes a row; the second
// gets 0 and throws the refusal. A number with no stored row gives the same refusal.
void setAudit(db::Connection& connection, const QString& table, const QString& orderNo, const db::Value& checkMan, const db::Value& checkDate,
              int flag, const QString& refusal)
{
    db::Parameters params;
    params.set(QStringLiteral("CheckMan"), checkMan);
    params.set(QStringLiteral("CheckDate"), checkDate);
    params.set(QStringLiteral("CheckFlag"), flag);
    params.set(QStringLiteral("OrderNo"), orderNo);
    // The state the row must be in now, the opposite of the one being written: flag 1 requires 0,
    // flag 0 requires 1. IsNull in the WHERE makes a null CheckFlag count as 0, so a row never
    // marked can be audited but not un-audited.
    const QString from = flag == 1 ? QStringLiteral("0") : QStringLiteral("1");
    if (run(connection, QStringLiteral("update ") + name(table)
                + QStringLiteral(" set CheckMan=:CheckMan,CheckDate=:CheckDate,CheckFlag=:CheckFlag where OrderNo=:OrderNo ")
                + QStringLiteral("And IsNull(CheckFlag,0)=") + from,
            params)
        == 0)
        throw DocumentRefusal(refusal);
}

// Two lookups must both succeed: this document has a BillOrderNo, and an audited source row
// carries this document's number in linkField and meets sourceCondition. The BillOrderNo value
// itself is only tested for being non-empty; the source is found through linkField.
// sourceCondition is appended to the SQL as it stands, so it must be fixed text that starts with "
// And".
bool generatedBy(db::Connection& connection, const QString& table, const QString& sourceTable, const QString& orderNo, const QString& linkField,
                 const QString& sourceCondition)
{
    const db::Value billOrderNo = firstValue(connection, QStringLiteral("Select BillOrderNo From ") + name(table)
                                                 + QStringLiteral(" Where OrderNo=:OrderNo "),
                                             QStringLiteral("OrderNo"), orderNo);
    if (billOrderNo.toString().isEmpty())
        return false;
    const db::Value source = firstValue(connection, QStringLiteral("Select OrderNo From ") + name(sourceTable) + QStringLiteral(" Where ")
                                            + name(linkField) + QStringLiteral("=:OrderNo And IsNull(CheckFlag,0)=1 ")
                                            + sourceCondition,
                                        QStringLiteral("OrderNo"), orderNo);
    return !source.toString().isEmpty();
}

} // namespace

void MarkAudited(db::Connection& connection, const QString& table, const QString& orderNo, const QString& checkMan,
                 const QDateTime& checkDate)
{
    setAudit(connection, table, orderNo, checkMan, db::Value(checkDate), 1, QStringLiteral("该单已审核，不能再次审核。"));
}

void MarkUnaudited(db::Connection& connection, const QString& table, const QString& orderNo)
{
    setAudit(connection, table, orderNo, QString(), db::Value(), 0, QStringLiteral("该单未审核，不能反审核。"));
}

// Works like setAudit: the WHERE accepts only a row whose HasRed is 0 or null, so a second
// reversal changes nothing and is refused.
void MarkHasRed(db::Connection& connection, const QString& table, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    if (run(connection, QStringLiteral("Update ") + name(table) + QStringLiteral(" Set HasRed=1 Where OrderNo=:OrderNo And IsNull(HasRed,0)=0"),
            params)
        == 0)
        throw DocumentRefusal(QStringLiteral("该单已冲红，不能再次冲红。"));
}

void SetFlagField(db::Connection& connection, const QString& table, const QString& orderNo, const QString& fieldName,
                  bool clear)
{
    db::Parameters params;
    params.set(QStringLiteral("CheckFlag"), clear ? 0 : 1);
    params.set(QStringLiteral("OrderNo"), orderNo);
    // Unlike the Mark functions, this tests no earlier state: setting a flag that is already set
    // succeeds again. The parameter is called CheckFlag whichever column fieldName names.
    run(connection, QStringLiteral("update ") + name(table) + QStringLiteral(" set  ") + name(fieldName)
            + QStringLiteral("=:CheckFlag where OrderNo=:OrderNo "),
        params);
}

void OpenTablesByKey(db::Connection& connection, const QString& masterTable, const QString& detailTable,
                     const QString& keyField, const db::Value& keyValue, db::DataSet* masterSet, db::DataSet* detailSet)
{
    const auto openOne = [&](const QString& table, db::DataSet* set) {
        if (!set)
            return;
        // A set still open from an earlier document is closed before its connection, lock type and
        // command are replaced.
        if (set->isOpen())
            set->close();
        set->setConnection(&connection);
        set->setLockType(db::LockType::BatchOptimistic);
        set->setCommandText(QStringLiteral("select * from %1 where %2=:KeyValue").arg(name(table), name(keyField)));
        set->parameters().set(QStringLiteral("KeyValue"), keyValue);
        set->open();
    };
    // Both tables are searched by the same keyField and value, so the column must exist in each
    // table that is opened. For a null set the table name is not even checked.
    openOne(masterTable, masterSet);
    openOne(detailTable, detailSet);
}

void SetDocumentField(db::Connection& connection, const QString& table, const QString& orderNo, const QString& field,
                      const QString& value)
{
    db::Parameters params;
    params.set(QStringLiteral("Value"), value);
    params.set(QStringLiteral("OrderNo"), orderNo);
    run(connection, QStringLiteral("update ") + name(table) + QStringLiteral(" set ") + name(field)
            + QStringLiteral("= :Value where orderNo=:OrderNo"),
        params);
}

QString GetDocumentField(db::Connection& connection, const QString& table, const QString& field, const QString& orderNo)
{
    return firstValue(connection, QStringLiteral("select ") + name(field) + QStringLiteral(" from ") + name(table)
                          + QStringLiteral(" where orderno= :OrderNo"),
                      QStringLiteral("OrderNo"), orderNo)
        .toString();
}

bool IsDocumentFlagSet(db::Connection& connection, const QString& table, const QString& field, const QString& orderNo)
{
    return firstValue(connection, QStringLiteral("Select ") + name(field) + QStringLiteral(" From  ") + name(table)
                          + QStringLiteral(" Where OrderNo=:OrderNo"),
                      QStringLiteral("OrderNo"), orderNo)
               .toInt()
        == 1;
}

// The query asks for no order, so when several documents share the billOrderNo, the row the server
// returns first decides.
bool IsFlagSetByBillOrderNo(db::Connection& connection, const QString& table, const QString& field,
                            const QString& billOrderNo)
{
    return firstValue(connection, QStringLiteral("Select ") + name(field) + QStringLiteral(" from ") + name(table)
                          + QStringLiteral(" where BillOrderNo = :BillOrderNo"),
                      QStringLiteral("BillOrderNo"), billOrderNo)
               .toInt()
        == 1;
}

bool IsGeneratedBySettlement(db::Connection& connection, const QString& table, const QString& sourceTable,
                             const QString& orderNo, const QString& linkField)
{
    return generatedBy(connection, table, sourceTable, orderNo, linkField,
                       QStringLiteral(" And (SettleTypeFlag=1 Or SettleTypeFlag=3) "));
}

bool IsGeneratedByCollate(db::Connection& connection, const QString& table, const QString& sourceTable,
                          const QString& orderNo, const QString& linkField)
{
    return generatedBy(connection, table, sourceTable, orderNo, linkField, QStringLiteral(" And IsNull(CollateType,0)=1 "));
}

// Reads the line marks that UpdateLineQtyCheckOK writes, so it has to run after them to see their
// new values. Lines marked 0, null and 1 give 1; lines of 0 and null only, or no lines, give 0.
void UpdateQtyCheckFlag(db::Connection& connection, const QString& masterTable, const QString& detailTable,
                        const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    // One write that reads nothing back: in a transaction on a networked
    // server it goes out with the next statement.
    connection.executeWrite(QStringLiteral("update ") + name(masterTable)
                                + QStringLiteral(" set QtyCheckFlag=(Case When Exists (Select OrderNo From ") + name(detailTable)
                                + QStringLiteral(" Where OrderNo=:OrderNo And IsNull(QtyCheckOK,0)=1) Then 1 Else 0 End) "
                                                 "where OrderNo=:OrderNo "),
                            &params);
}

void UpdateLineQtyCheckOK(db::Connection& connection, const QString& detailTable, const QString& kindField,
                          const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("Exempt"), QStringLiteral("免检"));
    // A null kind does not equal the bound text in SQL, so such a line falls to the else branch
    // and gets 1.
    run(connection, QStringLiteral("update ") + name(detailTable) + QStringLiteral(" set QtyCheckOk=(Case when ") + name(kindField)
            + QStringLiteral("=:Exempt then 0 else 1 end) where OrderNo=:OrderNo "),
        params);
}

void RefuseStoredAudited(db::Connection& connection, const QString& mainTable, const QString& keyField,
                         const QString& orderNo)
{
    db::DataSet stored(&connection);
    stored.setLockType(db::LockType::ReadOnly);
    stored.setCommandText(QStringLiteral("Select * From %1 Where %2=:OrderNo").arg(name(mainTable), name(keyField)));
    stored.parameters().set(QStringLiteral("OrderNo"), orderNo);
    stored.open();
    // The query selects every column and looks for CheckFlag afterwards because a table may lack
    // it; naming it in the SQL would fail there. A table without the column, or a number with no
    // row, is not refused.
    const db::Field checkFlag = stored.findField(status::CheckFlag);
    if (checkFlag.isValid() && !stored.isEmpty() && checkFlag.asInteger() == 1)
        throw std::runtime_error(QStringLiteral("该单已审核，不允许操作！").toStdString());
}

// Chooses between one statement per table and one batch for all. Unchecked goes table by table at
// once; RefuseAudited first reads the stored master and may throw before anything is deleted; then
// tableByTable decides the form for the remaining cases.
void DeleteOrderRows(db::Connection& connection, const QString& mainTable, const QStringList& detailTables,
                     const QString& keyField, const QString& orderNo, RowDeletion how, bool tableByTable)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    const auto remove = [&](const QString& table) {
        return QStringLiteral(" Delete %1 Where %2=:OrderNo").arg(name(table), name(keyField));
    };
    const auto tableAfterTable = [&] {
        // Walks the detail tables backwards: with details A and B the statements run B, A, master.
        // The batch below takes them forwards: A, B, master.
        for (auto table = detailTables.crbegin(); table != detailTables.crend(); ++table)
            if (!table->isEmpty())
                run(connection, remove(*table), params);
        run(connection, remove(mainTable), params);
    };
    if (how == RowDeletion::Unchecked) {
        tableAfterTable();
        return;
    }
    if (how == RowDeletion::RefuseAudited)
        RefuseStoredAudited(connection, mainTable, keyField, orderNo);
    if (tableByTable) {
        tableAfterTable();
        return;
    }
    // nocount stops the server from reporting a row count for each delete in the batch. It is
    // switched off again at the end because the setting belongs to the connection, which later
    // statements share. The blank that remove() puts first keeps the statements apart.
    QString batch = QStringLiteral(" set nocount on ");
    for (const QString& table : detailTables)
        if (!table.isEmpty())
            batch += remove(table);
    batch += remove(mainTable) + QStringLiteral(" set nocount off");
    run(connection, batch, params);
}

// Moves the set's cursor through all rows and leaves it past the last one, so a caller that needs
// a current row must position it again.
void StampDetailOrderNo(db::DataSet& dataSet, const QString& orderNo)
{
    db::Field field = dataSet.fieldByName(QStringLiteral("OrderNo"));
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        dataSet.edit();
        field.setValue(orderNo);   // Field handles are bound to the data set, not the row
        dataSet.post();
    }
}

QString SaveErrorText(const std::exception& error, const std::function<QString(const QString&)>& captionOf)
{
    const QString head = QStringLiteral("单据保存失败！失败原因：");
    // Tested before the general provider branch, so an error that an account upgrade would cure
    // gets the upgrade text instead of the provider's wording.
    if (common::IsMissingUntilUpgraded(error))
        return head + common::AccountNotUpgradedText();
    if (const auto* provider = dynamic_cast<const db::Error*>(&error)) {
        if (provider->code() == db::ErrorCode::DuplicateKey)
            return head + QStringLiteral("单号不允许重复，而您输入的单号已经存在。");
        // captionOf may be an empty function, which would throw when called, so it is tested
        // first. Without a caption the provider's message is shown unchanged.
        const QString caption = captionOf && !provider->column().isEmpty() ? captionOf(provider->column()) : QString();
        if (caption.isEmpty())
            return head + provider->message();
        if (provider->code() == db::ErrorCode::ForeignKey)
            return head + caption + QStringLiteral("不存在：") + provider->value();
        // Replaces the column name only where it stands in single quotes: with column X and
        // caption 供应商, 'X' becomes '供应商', while an X inside a longer word stays. The replacement
        // is made on a copy, leaving the error's own message alone.
        return head + QString(provider->message()).replace(QLatin1Char('\'') + provider->column() + QLatin1Char('\''),
                                                           QLatin1Char('\'') + caption + QLatin1Char('\''));
    }
    return head + QString::fromStdString(error.what());
}

void ShowSaveError(const std::exception& error, const std::function<QString(const QString&)>& captionOf)
{
    common::ShowError(SaveErrorText(error, captionOf));
}

} // namespace framework
