// The lookups on a real account: a typed value found at once, a miss that
// opens the table's picker and reopens the caller's data set on the chosen
// row, a cancelled picker; the department tree.

#include "LookupFixture.h"

#include "common/ProcessValues.h"
#include "forms/TypeBase.h"
#include "masterdata/lookups/Lookups.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/Connection.h"
#include "platform/ui/DataGrid.h"

#include <QTreeWidget>

using lookups_test::Case;
using lookups_test::LookupFunction;
using lookups_test::LookupFixture;
using testing_support::ScriptedDialogs;

namespace {

// One row per lookup, in the field order of Case. The row picked after a miss always differs from
// the direct hit, so a result left over from the first query cannot pass for the picked one. X01
// and A01 are inserted with StopFlag 1, so the direct queries for expenses and settlement accounts
// are expected to find retired rows too. Store and Card are the two that expect a read-only data
// set after a pick.
const Case cases[] = {
    {"Employee", masterdata::LookupEmployee, "EmployeeName", "张三", "EmployeeNo", "1111000001", "选择员工", "E02", "1111000002", false},
    {"Salesman", masterdata::LookupSalesman, "EmployeeCode", "E04", "EmployeeNo", "1111000004", "选择员工", "E01", "1111000001", false},
    {"Supplier", masterdata::LookupSupplier, "SupplierName", "O'Brien 五金", "SupplierNo", "1111000002", "选择供应商", "S01", "1111000001", false},
    {"Client", masterdata::LookupClient, "ClientCode", "C01", "ClientNo", "1111000001", "选择客户", "C02", "1111000002", false},
    {"Expense", masterdata::LookupExpense, "ExpenseCode", "X01", "ExpenseNo", "1111000001", "选择费用/收入项目", "X02", "1111000002", false},
    {"SettleAccount", masterdata::LookupSettleAccount, "AccSubjectCode", "A01", "AccSubjectNo", "1111000001", "选择结算帐户", "A02", "1111000002", false},
    {"Store", masterdata::LookupStore, "StoreCode", "W02", "StoreNo", "1111000002", "选择仓库", "W01", "1111000001", true},
    {"Card", masterdata::LookupCard, "CardsCode", "K01", "CardNo", "1111000001", "选择会员卡/储值卡", "K02", "1111000002", true},
    {"Shop", masterdata::LookupShop, "ShopCode", "P01", "ShopNo", "1111000001", "选择零售店", "P02", "1111000002", false},
    {"Cashier", masterdata::LookupCashier, "CashierName", "收银乙", "CashierNo", "1111000002", "选择收银员", "R01", "1111000001", false},
    {"WorkCenter", masterdata::LookupWorkCenter, "WCenterCode", "Z01", "WCenterNo", "1111000001", "选择工作中心", "Z02", "1111000002", false},
    {"Process", masterdata::LookupProcess, "ProcessCode", "P002", "ProcessNo", "1111000002", "选择工序", "P001", "1111000001", false},
    {"BillType", masterdata::LookupBillType, "BillName", "MrpCal", "BillName", "MrpCal", "选择表单名", "BOM", "BOM", false},
};

} // namespace

TEST_F(LookupFixture, EveryLookupFindsPicksOrComesBackEmpty)
{
    // A failed ASSERT leaves only checkLookup, so the loop still goes on to the remaining lookups,
    // and the trace set there names the one that failed.
    for (const Case& c : cases)
        checkLookup(c);
}

// Looks for values that a lookup's own condition must keep out, or that match no code in full.
// Each call has to miss, open the picker and return false, because nothing is chosen there. The
// picker's list then shows whether it applies the same condition as the direct query.
TEST_F(LookupFixture, FixedConditionsHoldInTheDirectQueryAndInThePicker)
{
    struct Filtered {
        LookupFunction lookup;
        const char* keyField;
        const char* value;
        QStringList listed;   // what the picker offers for the text
    };
    // E03 has StopFlag 1 and E02 has CountermanFlag 0, so their pickers list nothing. W0 is no
    // store's code, so the direct query misses, but the picker matches it as part of a code and
    // lists W01 and W02.
    const Filtered filtered[] = {
        {masterdata::LookupEmployee, "EmployeeCode", "E03", {}},                  // retired
        {masterdata::LookupSalesman, "EmployeeCode", "E02", {}},                  // no salesman
        {masterdata::LookupSupplier, "SupplierCode", "S03", {}},                  // retired
        {masterdata::LookupStore, "StoreCode", "W0", {"W01", "W02"}},             // retired W03 not offered
    };
    for (const Filtered& f : filtered) {
        SCOPED_TRACE(f.value);
        db::DataSet rows;
        ScriptedDialogs script;
        QStringList offered;
        // The body only reads the list and selects no row, so the lookup returns false even for
        // W0, where two rows are offered. The codes come back sorted, so the expected lists must
        // be in sorted order.
        LookupFixture::nextModal<forms::TfrmSelect>(script, [&](forms::TfrmSelect* picker) { offered = listed(picker); });
        EXPECT_FALSE(f.lookup(account.connection(), QString::fromUtf8(f.keyField), QString::fromUtf8(f.value), QString(), rows));
        EXPECT_EQ(offered, f.listed);
        EXPECT_TRUE(rows.isEmpty());
    }
}

// The typed value closes a quote and adds a condition that is true for every row. Placed in the
// query text it would match employees; taken as a value it equals no code, so the picker opens, is
// left without a choice, and the data set stays empty.
TEST_F(LookupFixture, TypedTextIsAValueNeverSql)
{
    db::DataSet rows;
    ScriptedDialogs script;
    LookupFixture::nextModal<forms::TfrmSelect>(script, [](forms::TfrmSelect*) {});
    EXPECT_FALSE(masterdata::LookupEmployee(account.connection(), QStringLiteral("EmployeeCode"), QStringLiteral("x' or '1'='1"), QString(), rows));
    EXPECT_TRUE(rows.isEmpty());
    // Here the field name, not the value, carries the extra condition. The call must end in
    // db::Error instead of returning rows.
    EXPECT_THROW(masterdata::LookupEmployee(account.connection(), QStringLiteral("EmployeeCode='E01' or 1"), QStringLiteral("x"), QString(), rows),
                 db::Error);
}

// LookupDepartment returns false whether or not a department was chosen, so a caller has to look
// at the data set: still closed after a cancel, open on one row after a choice.
TEST_F(LookupFixture, DepartmentIsPickedFromTheTreeAndAnswersFalse)
{
    db::DataSet rows;
    {
        ScriptedDialogs script;
        LookupFixture::nextModal<forms::TfrmTypeBase>(script, [](forms::TfrmTypeBase*) {});
        EXPECT_FALSE(masterdata::LookupDepartment(account.connection(), rows));
        EXPECT_FALSE(rows.isOpen()) << "nothing chosen: the data set is left as it was";
    }
    ScriptedDialogs script;
    LookupFixture::nextModal<forms::TfrmTypeBase>(script, [](forms::TfrmTypeBase* tree) {
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->objectName(), QStringLiteral("frmDepartMent"));
        QTreeWidgetItem* top = tree->suitreeBase->topLevelItem(0);
        ASSERT_NE(top, nullptr);
        // Three departments are inserted, but 门市 has ParentNo 11110002 and hangs under 销售部, so the
        // top node has two children. child(1) is 销售部 and its child(0) is 门市.
        ASSERT_EQ(top->childCount(), 2);
        tree->TreeDblClick(top->child(1)->child(0));
    });
    EXPECT_FALSE(masterdata::LookupDepartment(account.connection(), rows));
    ASSERT_TRUE(rows.isOpen());
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("DepartmentName")).asString(), QStringLiteral("门市"));
}

namespace lookups_test {

// A list whose rows cannot be read reports it to its caller, and the list
// still writes the record's column when an item is chosen afterwards.
TEST_F(LookupFixture, ARecordChoiceWhoseRowsFailReportsItAndKeepsWriting)
{
    db::DataSet record(&account.connection());
    record.setCommandText(QStringLiteral("Select StoreNo,StoreName From JBStore Where StoreNo='1111000001'"));
    record.open();
    masterdata::RecordChoice choice(QStringLiteral("Select StoreNo,StoreName From NoSuchTable"));
    // The list has no parent window, so rowsConnection can only take the record's connection. The
    // record must be bound before the first reload.
    choice.setDataField(&record, QStringLiteral("StoreNo"));
    EXPECT_THROW(choice.reload(), db::Error);

    db::Parameters none;
    // Of the three stores, W03 has StopFlag 1, which leaves two items. The record holds
    // 1111000001, so reload selects item 0.
    choice.reload(QStringLiteral("Select StoreNo,StoreName From JBStore Where StopFlag=0 Order By StoreNo"), none);
    ASSERT_EQ(choice.count(), 2);
    EXPECT_EQ(choice.currentData().toString(), QStringLiteral("1111000001"));
    // Moving from item 0 to item 1 emits currentIndexChanged, which runs write and puts 1111000002
    // in the record's column. Setting the index that is already current would emit nothing and so
    // test nothing.
    choice.setCurrentIndex(1);
    EXPECT_EQ(record.fieldByName(QStringLiteral("StoreNo")).asString(), QStringLiteral("1111000002"));
}

} // namespace lookups_test
