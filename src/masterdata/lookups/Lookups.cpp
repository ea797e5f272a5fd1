/*
 * Turns a typed value into a row of a base table, using the caller's data set for both attempts.
 * The public functions pair a LookupTable with a picker class and pass through the lookup template
 * into LookupIn, which returns at once when the direct query finds something and otherwise runs
 * the picker and reopens the data set by key. The caller's column name becomes part of the SQL
 * text and is checked first, while the value is bound as a parameter. LookupDepartment takes a
 * separate path: it has no typed value and goes straight to the department window.
 */
#include "masterdata/lookups/Lookups.h"

#include "common/ProcessValues.h"
#include "forms/TypeBase.h"
#include "forms/registry/FormRegistry.h"
#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/SelectExpense.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QRegularExpression>
#include <functional>
#include <memory>

namespace masterdata {

namespace {

// The key column is the caller's choice of column, never typed text; a name
// that is not a plain column name is refused before it reaches the SQL.
void checkColumnName(const QString& keyField)
{
    // One qualifier is allowed, to match the alias "a" in some of the direct queries: "StoreCode"
    // and "a.StoreCode" pass, while "a.b.c", "1Code", "Code=1" and an empty name are refused.
    static const QRegularExpression column(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    if (!column.match(keyField).hasMatch())
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("查找的列名无效：") + keyField);
}

void openOn(db::Connection& connection, db::DataSet& dataSet, const QString& sql, const QString& parameter, const QString& value)
{
    // The data set may still be open from an earlier query, so it is closed before its connection,
    // text and parameters change.
    if (dataSet.isOpen())
        dataSet.close();
    dataSet.setConnection(&connection);
    dataSet.setCommandText(sql);
    // The set is replaced as a whole because LookupIn binds Value in its first query and Key in
    // its second; otherwise the old parameter would remain beside the new one.
    dataSet.parameters() = db::Parameters();
    dataSet.parameters().set(parameter, value);
    dataSet.open();
}

// `prepare` sets the picker's opening options before it shows.
template <class Picker>
bool lookup(db::Connection& connection, const LookupTable& table, const QString& keyField, const QString& value, const QString& extraWhere,
            db::DataSet& dataSet, const std::function<void(Picker&)>& prepare = {})
{
    // The picker is built inside the factory, so a direct hit creates no dialog. Capturing by
    // reference is sound because LookupIn calls the factory before it returns.
    return LookupIn(connection, table, keyField, value, extraWhere, dataSet, [&]() -> std::unique_ptr<forms::TfrmSelect> {
        auto picker = std::make_unique<Picker>(nullptr);
        // An empty std::function tests false, so lookups without opening options skip this step.
        if (prepare)
            prepare(*picker);
        return picker;
    });
}

// The pieces are joined as plain text, so their edges matter: directSql ends in "Where ",
// fixedCondition starts with " And " or is empty, and reopenSql ends in "where " because just the
// key comparison follows it. LookupStore on StoreCode with no extra condition gives "Select* From
// JBStore a Where 1=1 And a.StopFlag=0 and StoreCode=:Value", spacing aside.
const LookupTable Employees{"Select* From JBEmployee  Where ", " And StopFlag=0 ", "Select* From JBEmployee where ", false};
// Reads the same table as Employees; the added CountermanFlag=1 is what narrows it to salesmen, in
// the direct query and in the picker alike.
const LookupTable Salesmen{"Select* From JBEmployee  Where ", " And StopFlag=0 And CountermanFlag=1",
                           "Select* From JBEmployee where ", false};
const LookupTable Suppliers{"Select* From JBSupplier a Where ", " And a.StopFlag=0 ", "Select* From JBSupplier where ", false};
const LookupTable Clients{"Select* From JBClient a Where ", " And a.StopFlag=0 ", "Select* From JBClient where ", false};
const LookupTable Expenses{"Select* From JBExpense  Where ", "", "Select* From JBExpense where ", false};
const LookupTable SettleAccounts{"Select* From JBAccountDetail  Where ", "", "Select* From JBAccountDetail where ", false};
const LookupTable Stores{"Select* From JBStore a  Where ", " And a.StopFlag=0 ", "Select* From JBStore where ", true};
const LookupTable Cards{"Select* From QTCards  Where ", " And StopFlag=0 ", "Select* From QTCards where ", true};
const LookupTable Shops{"Select* From QTShop  Where ", "", "Select* From QTShop where ", false};
const LookupTable Cashiers{"Select* From QTCashier  Where ", "", "Select* From QTCashier where ", false};
const LookupTable WorkCenters{"Select* From JBWCenter  Where ", " And StopFlag=0 ", "Select* From JBWCenter where ", false};
const LookupTable Processes{"Select* From JBProcess  a Where ", " And a.StopFlag=0 ", "Select* From JBProcess where ", false};
const LookupTable BillTypes{"Select* From JBBill  Where ", "", "Select* From JBBill where ", false};

} // namespace

bool LookupIn(db::Connection& connection, const LookupTable& table, const QString& KeyField, const QString& Value,
              const QString& ExtraWhere, db::DataSet& DataSet,
              const std::function<std::unique_ptr<forms::TfrmSelect>()>& makePicker)
{
    // Comes before the data set is touched, so a refused name throws and leaves the caller's data
    // set as it was.
    checkColumnName(KeyField);
    // The neutral 1=1 gives the fixed condition, which begins with " And ", something to follow
    // when the caller passes none.
    QString condition = ExtraWhere.isEmpty() ? QStringLiteral(" 1=1 ") : ExtraWhere;
    condition += QString::fromUtf8(table.fixedCondition);
    openOn(connection, DataSet, QString::fromUtf8(table.directSql) + condition + QStringLiteral(" and ") + KeyField
                        + QStringLiteral("=:Value"),
           QStringLiteral("Value"), Value);
    // A hit may be several rows, for instance on a shared name; all of them stay in the data set,
    // and choosing among them is left to the caller.
    if (!DataSet.isEmpty())
        return true;

    // The factory must return a picker, since the pointer is used without a test.
    const std::unique_ptr<forms::TfrmSelect> picker = makePicker();
    picker->WorkOn(connection);
    // The picker is not told which column KeyField named, so the typed value goes in as both code
    // and name.
    picker->CodeText = Value;
    picker->NameText = Value;
    // The same text as in the direct query, fixed condition included, but without the comparison
    // on KeyField, which has just found nothing.
    picker->ExtraWhere = condition;
    picker->ShowModal();
    const bool selected = picker->Selected;
    picker->ExtraWhere.clear();
    if (DataSet.isOpen())
        DataSet.close();
    // Set while the data set is closed, ahead of the reopen, and after a cancel too. openOn leaves
    // the lock type alone, so it stays read-only for later queries on the same data set.
    if (table.readOnlyAfterPick)
        DataSet.setLockType(db::LockType::ReadOnly);
    // Cancelled: no key, so the data set opens empty.
    openOn(connection, DataSet, QString::fromUtf8(table.reopenSql) + picker->KeyField + QStringLiteral("=:Key"),
           QStringLiteral("Key"), selected ? picker->SelectedKey : QString());
    // The reopen above compares the picker's own key column, not the caller's KeyField, and leaves
    // out the condition: a store looked up by StoreCode is fetched again by the key of the chosen
    // row.
    return selected;
}

bool LookupEmployee(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectEmployee>(connection, Employees, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupSalesman(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectEmployee>(connection, Salesmen, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupSupplier(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectSupplier>(connection, Suppliers, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupClient(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectClient>(connection, Clients, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupExpense(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectExpense>(connection, Expenses, KeyField, Value, ExtraWhere, DataSet);
}

// Shares the Expenses table with LookupExpense, so the direct query does not tell income from
// expense items; the difference is confined to how the picker opens.
bool LookupIncome(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectExpense>(connection, Expenses, KeyField, Value, ExtraWhere, DataSet,
                                     [](TfrmSelectExpense& picker) { picker.OpenOnIncome = true; });
}

bool LookupSettleAccount(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectRePay>(connection, SettleAccounts, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupStore(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectStore>(connection, Stores, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupCard(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectCards>(connection, Cards, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupShop(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectQTShop>(connection, Shops, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupCashier(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectCashier>(connection, Cashiers, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupWorkCenter(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectWCenter>(connection, WorkCenters, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupProcess(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectProcess>(connection, Processes, KeyField, Value, ExtraWhere, DataSet);
}

// The picker row gives BillName as both key and code column, so document types are picked by name
// and not by a separate number.
bool LookupBillType(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet)
{
    return lookup<TfrmSelectTableName>(connection, BillTypes, KeyField, Value, ExtraWhere, DataSet);
}

bool LookupDepartment(db::Connection& connection, db::DataSet& DataSet)
{
    // Declared outside the block so that the picked number outlives the form, which is destroyed
    // before the data set is opened.
    QString picked;
    {
        // The department dialog of the base-data family, by its class name.
        const std::unique_ptr<QWidget> form(forms::createForm(QStringLiteral("TfrmDepartMent"), forms::FormRequest{.connection = &connection}));
        // The cast gives null when the registry returns no form or one of another type; nothing is
        // shown then and picked stays empty.
        if (auto* dialog = qobject_cast<forms::TfrmTypeBase*>(form.get())) {
            dialog->ShowModal();
            picked = dialog->PickedNo;
        }
    }
    // Unlike LookupIn, which reopens to an empty result after a cancel, this leaves the data set
    // alone when nothing was picked, so rows from an earlier query can still be in it.
    if (!picked.isEmpty())
        openOn(connection, DataSet, QStringLiteral("Select* From JBDepartMent where DepartMentNo=:No"), QStringLiteral("No"),
               picked);
    return false;
}


} // namespace masterdata
