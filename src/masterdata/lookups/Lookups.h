#pragma once
// Lookups of base data: a value typed into a document, report filter or
// editor (a code, a name, a number: the caller names the column) turned into
// the row of a base table. The direct query comes first; when it finds
// nothing the table's picker opens preset with the typed text, and the
// caller's data set is opened again on the row the user chose.
//
// Every lookup of the common shape returns true when the value was found
// (the data set open on the found rows, no dialog), otherwise whether a row
// was chosen in the picker (the data set open on it, or open and empty).
// ExtraWhere is the caller's condition (" 1=1 " when empty); each lookup
// adds its own fixed condition, and the picker lists only rows that both
// allow. The typed value is bound, never part of the SQL text. Each reads the
// connection its caller works on, and the picker it opens works on it too.
// Database errors reach the caller.

#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
class DataSet;
}
namespace forms {
class TfrmSelect;
}

namespace masterdata {

// A lookup of the common shape over its table: the direct query (then the
// condition and the key column), the lookup's own condition, the query
// opened on the picked key, and whether that one is read-only. A module
// whose table it is writes its lookup with LookupIn (the goods lookup:
// masterdata/goods/GoodsLookup.h).
struct LookupTable {
    const char* directSql;
    const char* fixedCondition;
    const char* reopenSql;
    bool readOnlyAfterPick;
};
// makePicker makes the table's picker, with its opening options set, when the
// direct query finds nothing.
bool LookupIn(db::Connection& connection, const LookupTable& table, const QString& KeyField, const QString& Value,
              const QString& ExtraWhere, db::DataSet& DataSet,
              const std::function<std::unique_ptr<forms::TfrmSelect>()>& makePicker);

bool LookupEmployee(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupSalesman(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupSupplier(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupClient(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
// Retired items are found too. The picker opens on the expenses, or on the income items (LookupIncome).
bool LookupExpense(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupIncome(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupSettleAccount(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
// The data set is read-only after a pick.
bool LookupStore(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
// The data set is read-only after a pick.
bool LookupCard(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupShop(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupCashier(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupWorkCenter(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
bool LookupProcess(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);
// Document types of the numbering table.
bool LookupBillType(db::Connection& connection, const QString& KeyField, const QString& Value, const QString& ExtraWhere, db::DataSet& DataSet);

// The department tree; a double click on a department opens the data set on
// it, otherwise the data set is left as it was. Always false: the caller
// tests whether the data set holds a row.
bool LookupDepartment(db::Connection& connection, db::DataSet& DataSet);

} // namespace masterdata
