// The other codes typed into the lines of the line-editing base, each found
// or picked and its columns filled: lots, processes, employees, stores,
// expenses, settlement accounts and departments.

#include "framework/documents/RootOrderBill.h"

#include "common/Messages.h"
#include "framework/documents/LotLookup.h"
#include "framework/documents/RootOrderBillParts.h"
#include "masterdata/lookups/Lookups.h"
#include "masterdata/lookups/SelectMutilEmploy.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <optional>

namespace framework {

using namespace billparts;

// ---- Lots and processes ---------------------------------------------------------------------------------

namespace {

// The store whose lots are searched. The choice goes by which column the master has, not by its
// value: with an OutStoreNo column that column is used even when it is empty, StoreNo counts only
// without it, and a master with neither gives an empty text.
QString lotStore(db::DataSet& master)
{
    if (master.fieldIndex(QStringLiteral("OutStoreNo")) >= 0)
        return master.findField(QStringLiteral("OutStoreNo")).value().toString();
    if (master.fieldIndex(QStringLiteral("StoreNo")) >= 0)
        return master.findField(QStringLiteral("StoreNo")).value().toString();
    return {};
}

} // namespace

// Takes the typed lot text from the changed field and completes the line from the lot found for
// the current goods and store. PickLotNo does the same from the line's own LotNo, with the last
// argument of lookupLot true instead of false.
void TfrmRootOrderBill::ResolveLotNo(db::Field field)
{
    // LotNo is written back below; with its handler attached that write would start this lookup
    // again. The handler returns when quiet leaves scope, on the early return too.
    FieldHandlers::Detached quiet(handlers(), {qs("LotNo")});
    db::DataSet lot(&connection());
    lookupLot(connection(), field.asString(), lotStore(*dtsMain), lines().findField(qs("GoodsNo")).value().toString(), lot, false);
    // A result that is closed, empty or without a lot number counts as not found. The line is then
    // left as typed and is not put into editing.
    if (!lot.isOpen() || lot.isEmpty() || lot.findField(qs("LotNo")).value().toString().isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        lines().setIfPresent(QString::fromLatin1(name), lot.findField(QString::fromLatin1(name)).value());
}

// The field argument is not used: the search text is the LotNo already on the current line.
void TfrmRootOrderBill::PickLotNo(db::Field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("LotNo")});
    db::DataSet lot(&connection());
    lookupLot(connection(), lines().findField(qs("LotNo")).value().toString(), lotStore(*dtsMain),
              lines().findField(qs("GoodsNo")).value().toString(), lot, true);
    if (!lot.isOpen() || lot.isEmpty() || lot.findField(qs("LotNo")).value().toString().isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"LotNo", "InDate", "ValiDay"})
        lines().setIfPresent(QString::fromLatin1(name), lot.findField(QString::fromLatin1(name)).value());
}

// Works on the data set that owns the changed field, which need not be lines(), so the same code
// serves other sets with process columns.
void TfrmRootOrderBill::ResolveProcess(db::Field field)
{
    db::DataSet& set = *field.dataSet();
    FieldHandlers* handlers = handlersOf(set);
    // handlersOf may give null for a set without handlers, so the detaching is optional. Where it
    // happens it lasts to the end of the method and covers the writes of FillProcessLine.
    std::optional<FieldHandlers::Detached> quiet;
    if (handlers)
        quiet.emplace(*handlers, QStringList{qs("ProcessCode"), qs("ProcessName")});
    const QString text = field.asString();
    QString processNo;
    // Exact matches among processes not stopped, by code first and by name only if no code
    // matches. A text that is the code of one process and the name of another therefore gives the
    // one with that code.
    for (const char* column : {"ProcessCode", "ProcessName"}) {
        db::DataSet query(&connection());
        openQuery(query, qs("Select ProcessNo From JBProcess Where StopFlag=0 and %1=:Text").arg(QString::fromLatin1(column)),
                  qs("Text"), text);
        if (!query.isEmpty()) {
            processNo = query.field(0).asString();
            break;
        }
    }
    // Without an exact match the lookup by name opens with the typed text. If it brings nothing
    // back, processNo stays empty and the line is not touched.
    if (processNo.isEmpty()) {
        db::DataSet chosen(&connection());
        masterdata::LookupProcess(connection(), qs("ProcessName"), text, QString(), chosen);
        if (chosen.isOpen() && !chosen.isEmpty())
            processNo = chosen.findField(qs("ProcessNo")).value().toString();
    }
    if (!processNo.isEmpty())
        FillProcessLine(set, processNo);
}

// Reads the process afresh by its number and copies it with its work centre into the current row
// of dataSet. Columns the set does not have are skipped by setIfPresent.
void TfrmRootOrderBill::FillProcessLine(db::DataSet& dataSet, const QString& processNo)
{
    FieldHandlers* handlers = handlersOf(dataSet);
    std::optional<FieldHandlers::Detached> quiet;
    // Detaches for itself too, so that a direct caller need not do it before the code and name are
    // written.
    if (handlers)
        quiet.emplace(*handlers, QStringList{qs("ProcessCode"), qs("ProcessName")});
    db::DataSet process(&connection());
    // The left join keeps a process that has no work centre; its WCenterCode and WCenterName then
    // come back null.
    openQuery(process,
              qs("Select a.*,b.WCenterCode,b.WCenterName    From JBProcess a   Left Join JBWCenter b On a.WCenterNo=b. WCenterNo    "
                "Where ProcessNo=:ProcessNo "),
              qs("ProcessNo"), processNo);
    ui::beginEditing(dataSet);
    // An unknown number clears the number, code and name and leaves the method before the hook.
    // The other process columns keep what they held.
    if (process.isEmpty()) {
        dataSet.setIfPresent(qs("ProcessNo"), db::Value());
        dataSet.setIfPresent(qs("ProcessCode"), db::Value());
        dataSet.setIfPresent(qs("ProcessName"), QString());
        return;
    }
    for (const char* name : {"ProcessNo", "ProcessCode", "ProcessName", "WCenterNo", "WCenterCode", "WCenterName", "LabourRate",
                             "ReadyTime", "WorkTime", "MoveTime", "PMachine", "PPerson"})
        dataSet.setIfPresent(QString::fromLatin1(name), process.findField(QString::fromLatin1(name)).value());
    // Runs with the code and name handlers still detached, so a hook that writes those two columns
    // does not trigger another lookup.
    AfterFillProcessLine();
}

// Hook called once a process has been copied into the line, not when the line was cleared. It does
// nothing here.
void TfrmRootOrderBill::AfterFillProcessLine() {}

// ---- Employees ----------------------------------------------------------------------------------------------

void TfrmRootOrderBill::ResolveEmployee(db::Field field)
{
    // Tries the text as an exact code, then as an exact name. The first match goes to
    // FillEmployeeLine and ends the search, even when that refuses the employee as a duplicate.
    const QString text = field.asString();
    for (const char* column : {"EmployeeCode", "EmployeeName"}) {
        db::DataSet query(&connection());
        openQuery(query,
                  qs("Select EmployeeNo,EmployeeCode,EmployeeName from JBEmployee where %1=:Text ").arg(QString::fromLatin1(column)),
                  qs("Text"), text);
        if (!query.isEmpty()) {
            FillEmployeeLine(query.field(0).asString());
            return;
        }
    }
    // Without a match the picker opens with the text preset as both code and name, limited to
    // employees whose StopFlag is 0. Nothing is read back from it here.
    masterdata::TfrmselectMutilEmploy picker(this);
    picker.WorkOn(connection());
    picker.CodeText = text;
    picker.NameText = text;
    picker.ExtraWhere = qs(" a.StopFlag=0");
    picker.ShowModal();
}

// Puts an employee on the current line and returns true only if the columns were filled. A
// duplicate or an unknown number returns false.
bool TfrmRootOrderBill::FillEmployeeLine(const QString& employeeNo)
{
    db::DataSet& lines = this->lines();
    const db::Bookmark line = lines.bookmark();
    lines.disableControls();
    // Restores the row and the controls on each way out. It is declared before quiet and so
    // destroyed after it: the handlers are back before the cursor is moved and the controls are
    // enabled.
    struct Restore {
        db::DataSet& lines;
        db::Bookmark line;
        ~Restore()
        {
            // The bookmark may no longer be valid by then; the controls must be enabled again
            // regardless, or the grid would stay frozen.
            if (lines.bookmarkValid(line))
                lines.gotoBookmark(line);
            lines.enableControls();
        }
    } restore{lines, line};
    FieldHandlers::Detached quiet(handlers(), {qs("EmployeeCode"), qs("EmployeeName")});
    db::DataSet employee(&connection());
    openQuery(employee,
              qs("Select a.*,b.DepartMentCode,b.DepartMentName  From JBEmployee a left join JBDepartMent b on "
                "a.DepartMentNo=b.DepartMentNo  Where EmployeeNo=:EmployeeNo"),
              qs("EmployeeNo"), employeeNo);
    if (const int column = lines.fieldIndex(qs("EmployeeNo")); column >= 0) {
        for (int row = 0; row < lines.rowCount(); ++row) {
            // An employee may stand on one line only. If E01 is already in some row, entering E01
            // again shows the message and writes nothing. An empty number is never taken for a
            // duplicate, so several lines may be without an employee.
            if (lines.value(row, column).toString() == employeeNo && !employeeNo.isEmpty()) {
                common::ShowInfo(employee.findField(qs("EmployeeName")).value().toString() + QStringLiteral("已经选择"));
                return false;
            }
        }
    }
    ui::beginEditing(lines);
    if (employee.isEmpty()) {
        lines.setIfPresent(qs("EmployeeNo"), db::Value());
        lines.setIfPresent(qs("EmployeeCode"), db::Value());
        lines.setIfPresent(qs("EmployeeName"), QString());
        return false;
    }
    for (const char* name : {"EmployeeNo", "EmployeeCode", "EmployeeName"})
        lines.setIfPresent(QString::fromLatin1(name), employee.findField(QString::fromLatin1(name)).value());
    // The one column whose name differs between the two sides: the employee's Wage becomes the
    // line's Baseamt.
    lines.setIfPresent(qs("Baseamt"), employee.findField(qs("Wage")).value());
    AfterFillEmployeeLine();
    return true;
}

// Hook called only after an employee was filled in, with the code and name handlers still
// detached. It does nothing here.
void TfrmRootOrderBill::AfterFillEmployeeLine() {}

// ---- Stores, expenses, accounts, departments -------------------------------------------------------------

void TfrmRootOrderBill::ResolveLineStore()
{
    // StoreName is among the columns written below, so its handler is off until the method ends.
    FieldHandlers::Detached quiet(handlers(), {qs("StoreName")});
    db::DataSet store(&connection());
    masterdata::LookupStore(connection(), qs("StoreName"), QString(), QString(), store);
    if (!store.isOpen() || store.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"StoreNo", "StoreCode", "StoreName"})
        lines().setIfPresent(QString::fromLatin1(name), store.findField(QString::fromLatin1(name)).value());
}

// The setup decides whether the text is searched among incomes or expenses. Both results are read
// by the same Expense column names, so the rest need not know which it was.
void TfrmRootOrderBill::ResolveExpense(db::Field field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("ExpenseName")});
    db::DataSet expense(&connection());
    (billSetup_.incomeExpenses ? masterdata::LookupIncome : masterdata::LookupExpense)(connection(), qs("ExpenseName"),
                                                                                      field.asString(), QString(), expense);
    if (!expense.isOpen() || expense.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"ExpenseNo", "ExpenseCode", "ExpenseName"})
        lines().setIfPresent(QString::fromLatin1(name), expense.findField(QString::fromLatin1(name)).value());
}

void TfrmRootOrderBill::ResolveRePayAccount(db::Field field)
{
    // One method serves three account columns. The changed field's name selects the pair to write:
    // OutRePayName goes with OutRePayType, InRePayName with InRePayType, and any other field with
    // RePayName and RePayType.
    QString name = qs("RePayName"), type = qs("RePayType");
    if (field.name().compare(qs("OutRePayName"), Qt::CaseInsensitive) == 0) {
        name = qs("OutRePayName");
        type = qs("OutRePayType");
    } else if (field.name().compare(qs("InRePayName"), Qt::CaseInsensitive) == 0) {
        name = qs("InRePayName");
        type = qs("InRePayType");
    }
    FieldHandlers::Detached quiet(handlers(), {name});
    db::DataSet account(&connection());
    masterdata::LookupSettleAccount(connection(), qs("AccSubjectName"), QString(), QString(), account);
    // Editing starts before the result is checked because each outcome writes: a missing choice
    // clears the pair as well.
    ui::beginEditing(lines());
    const auto clearSide = [&] {
        lines().setIfPresent(type, db::Value());
        lines().setIfPresent(name, QString());
    };
    if (!account.isOpen() || account.isEmpty()) {
        clearSide();
        return;
    }
    const QString chosen = account.findField(qs("AccSubjectName")).value().toString();
    // Only the two sides of a transfer have a counterpart. For plain RePayName this stays empty
    // and the comparison below is skipped.
    const QString other = name == QLatin1String("InRePayName") ? qs("OutRePayName")
                        : name == QLatin1String("OutRePayName") ? qs("InRePayName")
                                                                : QString();
    // The sides are compared by account name. With "Cash" on the out side, choosing "Cash" for the
    // in side clears the in side and shows the message; the out side is kept.
    if (!other.isEmpty() && lines().findField(other).value().toString() == chosen) {
        clearSide();
        common::ShowInfo(QStringLiteral("转出帐户与转入帐户不能相同！"));
        return;
    }
    lines().setIfPresent(type, account.findField(qs("AccSubjectNo")).value());
    lines().setIfPresent(name, chosen);
}

void TfrmRootOrderBill::ResolveLineDepartment(db::Field field)
{
    FieldHandlers::Detached quiet(handlers(), {qs("DepartmentName"), qs("DepartmentCode")});
    const QString text = field.asString();
    db::DataSet department(&connection());
    for (const char* column : {"DepartMentCode", "DepartMentName"}) {
        // The same data set serves both queries and then the lookup, so it is closed before each
        // new use.
        department.close();
        openQuery(department, qs("Select* From JBDepartMent where %1=:Text").arg(QString::fromLatin1(column)), qs("Text"), text);
        if (!department.isEmpty())
            break;
    }
    // Neither code nor name matched exactly, so the user picks from the department lookup, which
    // does not receive the typed text.
    if (department.isEmpty()) {
        department.close();
        masterdata::LookupDepartment(connection(), department);
    }
    if (!department.isOpen() || department.isEmpty())
        return;
    ui::beginEditing(lines());
    for (const char* name : {"DepartmentNo", "DepartmentCode", "DepartmentName"})
        lines().setIfPresent(QString::fromLatin1(name), department.findField(QString::fromLatin1(name)).value());
}

} // namespace framework
