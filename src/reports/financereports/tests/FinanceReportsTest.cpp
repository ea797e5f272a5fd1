// The finance reports on a real account: the ledgers' figures reckoned by
// hand (payables, receivables, cash and bank), the running balance over
// hand-made rows, the drill-downs by type and by number prefix, the arrears
// by age against the server's date, the summaries filling their ledgers'
// edits and a date refused keeping the rows.
#include "reports/financereports/FinanceReportsModule.h"

#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"
#include "support/Text.h"
#include "support/Workbooks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;
using testing_support::panelEdit;

struct FinanceReportsTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        // Server clock: 2024-03-05. Two suppliers, two clients, two accounts;
        // audited documents only count (the last of each kind is not audited).
        account.exec({
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PreAmount) Values('S1','GYS1','甲供应商',500)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PreAmount) Values('S2','GYS2','乙供应商',100)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,PreAmount) Values('C1','KH1','甲客户',300)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,BeginAmount) Values('A1','ZH1','测试现金',1000)",
            "Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,BeginAmount) Values('A2','ZH2','测试银行',0)",
            // Payables: S1 300 in, 200 paid; S2 50 advanced for us in February, 70 in.
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('RK-1','2024-03-02','S1',1,300,1)",
            "Insert Into JHPay(OrderNo,OrderDate,SupplierNo,PayType,Amount,TAdjustAmount,RePayType,CheckFlag) "
            "Values('FK-1','2024-03-03','S1',1,200,0,'A1',1)",
            "Insert Into JHExpense(OrderNo,OrderDate,SupplierNo,ExpenseType,Amount,CheckFlag) Values('CF-1','2024-02-20','S2','对方垫付',50,1)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('RK-2','2024-03-04','S2',1,70,1)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('RK-3','2024-03-04','S2',1,999,0)",
            // Receivables: C1 120 out, 30 paid for it, 150 received.
            "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,CheckFlag) Values('CK-1','2024-03-02','C1',1,120,1)",
            "Insert Into XSExpense(OrderNo,OrderDate,ClientNo,ExpenseType,Amount,CheckFlag) Values('XF-1','2024-03-03','C1','我方垫付',30,1)",
            "Insert Into XSReceive(OrderNo,OrderDate,ClientNo,PayType,Amount,TAdjustAmount,RePayType,CheckFlag) "
            "Values('SK-1','2024-03-04','C1',1,150,0,'A1',1)",
            // Cash: 50 moved from the cash account to the bank.
            "Insert Into CWBank(OrderNo,OrderDate,Amount,CheckFlag) Values('YH-1','2024-03-04',50,1)",
            "Insert Into CWBankDetail(OrderNo,SerialNo,OutRePayType,InRePayType,Amount) Values('YH-1',1,'A1','A2',50)",
        });
    }

    // Runs a report with dates (and the edits given) on the panel.
    static void query(TfrmRootReport* report, const char* begin, const char* end,
                      std::initializer_list<std::pair<const char*, const char*>> edits = {})
    {
        panelEdit(report, "edtBeginDate")->setText(QString::fromLatin1(begin));
        panelEdit(report, "edtEndDate")->setText(QString::fromLatin1(end));
        for (const auto& [name, text] : edits)
            panelEdit(report, name)->setText(u(text));
        report->suiBtQuery->click();
        testing_support::settle();
    }

    // Amounts, two places.
    static QStringList amounts(TfrmRootReport* report, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *report->dtsReport;
        const int f = rows.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < rows.rowCount(); ++r)
            values << QString::number(rows.value(r, f).toDouble(), 'f', 2);
        return values;
    }

    std::vector<QWidget*> ownedBy(QWidget* owner)
    {
        std::vector<QWidget*> owned;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == owner)
                owned.push_back(sub->widget());
        return owned;
    }

    // Double-clicks each row in turn: the form name each opened on its
    // number ("" for none), the windows closed again.
    QStringList drilledForms(TfrmRootReport* report, const QString& numberColumn)
    {
        QStringList forms;
        for (int r = 0; r < report->dtsReport->rowCount(); ++r) {
            report->dtsReport->setRecNo(r + 1);
            const QString number = report->dtsReport->fieldByName(numberColumn).asString();
            report->DrillDown(report->DrillMode);
            testing_support::settle();
            const std::vector<QWidget*> opened = ownedBy(report);
            EXPECT_LE(opened.size(), 1u);
            if (opened.empty()) {
                forms << QString();
                continue;
            }
            forms << opened.front()->objectName();
            if (auto* document = qobject_cast<forms::TfrmRoot*>(opened.front()))
                EXPECT_EQ(document->request().orderNo, number);
            delete ui::subWindowOf(opened.front());
            testing_support::settle();
        }
        return forms;
    }
};

} // namespace

// The running balance over rows made by hand: an opening row then a
// payment; a second group's first row keeps its balance whatever its type;
// a first row that is no opening row gives its own movement.
TEST_F(FinanceReportsTest, TheRunningBalanceTakesTheOpeningRowsAndAddsTheMovements)
{
    struct Row {
        const char* group;
        const char* type;
        double in, out, delivered;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        QStringList balances;
    };
    const Case cases[] = {
        {"opening then payment", {{"S1", "期初应付", 0, 0, 500}, {"S1", "应付款", 0, 200, 0}}, {"500.00", "300.00"}},
        {"second group keeps its delivered balance",
         {{"S1", "期初应付", 0, 0, 500}, {"S1", "进货收货", 300, 0, 0}, {"S2", "进货收货", 70, 0, 40}, {"S2", "应付款", 0, 10, 0}},
         {"500.00", "800.00", "40.00", "30.00"}},
        {"first row no opening row", {{"S1", "进货收货", 300, 0, 999}, {"S1", "应付款", 0, 100, 0}}, {"300.00", "200.00"}},
        {"an opening row within a group restarts it",
         {{"S1", "期初应付", 0, 0, 5}, {"S1", "进货收货", 1, 0, 0}, {"S1", "期初应付", 0, 0, 50}, {"S1", "应付款", 0, 20, 0}},
         {"5.00", "6.00", "50.00", "30.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList selects;
        int serial = 0;
        for (const Row& r : c.rows)
            selects << QStringLiteral("Select %1 As Serial,'%2' As SupplierNo,'%3' As Type,%4 As HKAmount,0 As FYAmount,"
                                      "0 As YFAmount,%5 As FKAmount,0 As AdjustAmount,%6 As EnAmount")
                           .arg(++serial)
                           .arg(QString::fromLatin1(r.group), u(r.type))
                           .arg(r.in)
                           .arg(r.out)
                           .arg(r.delivered);
        db::DataSet rows;
        rows.setConnection(&account.connection());
        rows.setLockType(db::LockType::BatchOptimistic);
        rows.setCommandText(QStringLiteral("Select * From (") + selects.join(QStringLiteral(" Union All "))
                            + QStringLiteral(") x Order By Serial"));
        rows.open();
        financereports::runBalance(rows, {QStringLiteral("SupplierNo"), QStringLiteral("EnAmount"), u("期初应付"),
                                          {QStringLiteral("HKAmount"), QStringLiteral("FYAmount")},
                                          {QStringLiteral("YFAmount"), QStringLiteral("FKAmount"), QStringLiteral("AdjustAmount")}});
        QStringList balances;
        for (rows.first(); !rows.eof(); rows.next())
            balances << QString::number(rows.fieldByName(QStringLiteral("EnAmount")).asFloat(), 'f', 2);
        EXPECT_EQ(balances, c.balances);
        EXPECT_FALSE(rows.controlsDisabled());
        EXPECT_FALSE(rows.hasPendingChanges()) << "the balances worked out are no changes to write back";
    }
}

TEST_F(FinanceReportsTest, ThePayablesLedgerAndItsSummaryAgreeWithTheFiguresReckonedByHand)
{
    TfrmRootReport* detail = openReport(QStringLiteral("TfrmQryPayDetail"));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->dtsReport->isEmpty()) << "no rows before the first query";
    EXPECT_FALSE(detail->tbB->isVisible());
    EXPECT_FALSE(detail->tbC->isVisible());
    query(detail, "2024-03-01", "2024-03-31");
    EXPECT_EQ(columnOf(detail, "OrderNO"), (QStringList{"", "RK-1", "FK-1", "", "RK-2"}));
    EXPECT_EQ(columnOf(detail, "Type"), (QStringList{u("期初应付"), u("进货收货"), u("应付款"), u("期初应付"), u("进货收货")}));
    // S1: 500, +300, -200; S2: 100 and the 50 it paid for us in February, +70.
    EXPECT_EQ(amounts(detail, "EnAmount"), (QStringList{"500.00", "800.00", "600.00", "150.00", "220.00"}));
    EXPECT_EQ(detail->lblExplain->text(), u("【时间段：2024-03-01至2024-03-31】 "));
    detail->bOtherB->trigger();
    EXPECT_EQ(amounts(detail, "EnAmount"), (QStringList{"500.00", "800.00", "600.00", "150.00", "220.00"})) << "刷新";

    // One supplier by its code; the whole history from its first day.
    query(detail, "2024-01-01", "2024-03-31", {{"edtSupplierCode", "GYS2"}});
    EXPECT_EQ(columnOf(detail, "Type"), (QStringList{u("期初应付"), u("对方垫付"), u("进货收货")}));
    EXPECT_EQ(amounts(detail, "EnAmount"), (QStringList{"100.00", "150.00", "220.00"}));

    // Marking a column for sorting leaves the ledger's order.
    const QStringList delivered = columnOf(detail, "OrderNO");
    emit detail->dbgReport->horizontalHeader()->sectionClicked(detail->dbgReport->columnOfField(QStringLiteral("OrderNO")));
    testing_support::settle();
    EXPECT_EQ(columnOf(detail, "OrderNO"), delivered);

    TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryPayTotal"));
    ASSERT_NE(summary, nullptr);
    query(summary, "2024-03-01", "2024-03-31");
    EXPECT_EQ(columnOf(summary, "SupplierCode"), (QStringList{"GYS1", "GYS2"}));
    EXPECT_EQ(amounts(summary, "BeAmount"), (QStringList{"500.00", "150.00"}));
    EXPECT_EQ(amounts(summary, "HKAmount"), (QStringList{"300.00", "70.00"}));
    EXPECT_EQ(amounts(summary, "FKAmount"), (QStringList{"200.00", "0.00"}));
    EXPECT_EQ(amounts(summary, "EnAmount"), (QStringList{"600.00", "220.00"}));

    // The summary writes the row's code and name and its dates into the
    // ledger's edits, which select the ledger's rows.
    summary->dtsReport->setRecNo(1);
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    const std::vector<QWidget*> opened = ownedBy(summary);
    ASSERT_EQ(opened.size(), 1u);
    auto* drilled = qobject_cast<TfrmRootReport*>(opened.front());
    ASSERT_NE(drilled, nullptr);
    EXPECT_EQ(drilled->objectName(), QStringLiteral("frmQryPayDetail"));
    EXPECT_EQ(panelEdit(drilled, "edtSupplierCode")->text(), QStringLiteral("GYS1"));
    EXPECT_EQ(panelEdit(drilled, "edtSupplierName")->text(), u("甲供应商"));
    EXPECT_EQ(panelEdit(drilled, "edtBeginDate")->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(amounts(drilled, "EnAmount"), (QStringList{"500.00", "800.00", "600.00"}));

    drilled->resize(1000, 420);
    testing_support::settle();
    testing_support::saveScreenshot(drilled, QStringLiteral("financereports_payables_ledger"));
    summary->resize(1000, 420);
    testing_support::settle();
    testing_support::saveScreenshot(summary, QStringLiteral("financereports_payables_summary"));
}

// A supplier opens the payables ledger, a client the receivables ledger,
// when it owes or is owed something at the first day or moved in the period:
// not for a balance that came back to nothing before it, nor for moves after
// the last day.
TEST_F(FinanceReportsTest, ALedgerOpensAPartyThatOwesOrMovedInThePeriod)
{
    struct Ledger {
        const char* report;
        const char* party;      // its table, key column and code column
        const char* key;
        const char* code;
        const char* codePrefix;
        const char* stock;      // the stock document's table and number prefix
        const char* stockPrefix;
        const char* paid;       // the payment's table and number prefix
        const char* paidPrefix;
        QStringList march, marchOrders, marchGoods, marchBalances, april, aprilBalances;
    };
    const Ledger ledgers[] = {
        {"TfrmQryPayDetail", "JBSupplier", "SupplierNo", "SupplierCode", "GYS", "CKJHCheck", "RK", "JHPay", "FK",
         {"GYS1", "GYS1", "GYS1", "GYS2", "GYS2", "GYS3", "GYS3", "GYS6"},
         {"", "RK-1", "FK-1", "", "RK-2", "", "RK-31", ""},
         {"0.00", "300.00", "0.00", "0.00", "70.00", "0.00", "12.50", "0.00"},
         {"500.00", "800.00", "600.00", "150.00", "220.00", "0.00", "12.50", "25.00"},
         {"GYS1", "GYS2", "GYS3", "GYS4", "GYS4", "GYS6"},
         {"600.00", "220.00", "12.50", "0.00", "80.00", "25.00"}},
        {"TfrmQryRecDetail", "JBClient", "ClientNo", "ClientCode", "KH", "CKXSCheck", "CK", "XSReceive", "SK",
         {"KH1", "KH1", "KH1", "KH1", "KH3", "KH3", "KH6"},
         {"", "CK-1", "XF-1", "SK-1", "", "CK-31", ""},
         {"0.00", "120.00", "0.00", "0.00", "0.00", "12.50", "0.00"},
         {"300.00", "420.00", "450.00", "300.00", "0.00", "12.50", "25.00"},
         {"KH1", "KH3", "KH4", "KH4", "KH6"},
         {"300.00", "12.50", "0.00", "80.00", "25.00"}},
    };
    for (const Ledger& l : ledgers) {
        SCOPED_TRACE(l.report);
        const QString party = QString::fromLatin1(l.party), key = QString::fromLatin1(l.key),
                      stock = QString::fromLatin1(l.stock), stockNo = QString::fromLatin1(l.stockPrefix);
        // Party 3 moves on the first day only; 4 the day after the last; 5
        // bought and paid in February; 6 owes from February.
        for (int n = 3; n <= 6; ++n)
            account.exec(QStringLiteral("Insert Into %1(%2,%3,%4,PreAmount) Values('P%6','%5%6','%5%6',0)")
                             .arg(party, key, QString::fromLatin1(l.code),
                                  QString::fromLatin1(l.code).replace(QStringLiteral("Code"), QStringLiteral("Name")))
                             .arg(QString::fromLatin1(l.codePrefix))
                             .arg(n));
        const auto moved = [&](const char* no, const char* date, int n, const char* amount) {
            account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,InOutTypeNo,Amount,CheckFlag) "
                                        "Values('%3-%4','%5','P%6',1,%7,1)")
                             .arg(stock, key, stockNo, QString::fromLatin1(no), QString::fromLatin1(date))
                             .arg(n)
                             .arg(QString::fromLatin1(amount)));
        };
        moved("31", "2024-03-01 08:00:00", 3, "12.5");
        moved("41", "2024-04-01", 4, "80");
        moved("51", "2024-02-10", 5, "40");
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,%2,PayType,Amount,TAdjustAmount,RePayType,CheckFlag) "
                                    "Values('%3-51','2024-02-11','P5',1,40,0,'A1',1)")
                         .arg(QString::fromLatin1(l.paid), key, QString::fromLatin1(l.paidPrefix)));
        moved("61", "2024-02-29 23:59:59", 6, "25");

        TfrmRootReport* detail = openReport(QString::fromLatin1(l.report));
        ASSERT_NE(detail, nullptr);
        query(detail, "2024-03-01", "2024-03-31");
        EXPECT_EQ(columnOf(detail, l.code), l.march);
        EXPECT_EQ(columnOf(detail, "OrderNO"), l.marchOrders);
        EXPECT_EQ(amounts(detail, "HKAmount"), l.marchGoods);
        EXPECT_EQ(amounts(detail, "EnAmount"), l.marchBalances);

        // From April on party 4 moves, 3 and 6 owe from before it.
        query(detail, "2024-04-01", "2024-04-30");
        EXPECT_EQ(columnOf(detail, l.code), l.april);
        EXPECT_EQ(amounts(detail, "EnAmount"), l.aprilBalances);
    }
}

TEST_F(FinanceReportsTest, TheReceivablesAndCashLedgersRunFromTheirOpeningRows)
{
    TfrmRootReport* receivables = openReport(QStringLiteral("TfrmQryRecDetail"));
    ASSERT_NE(receivables, nullptr);
    query(receivables, "2024-03-01", "2024-03-31", {{"edtClientCode", "KH1"}});
    EXPECT_EQ(columnOf(receivables, "OrderNO"), (QStringList{"", "CK-1", "XF-1", "SK-1"}));
    EXPECT_EQ(amounts(receivables, "EnAmount"), (QStringList{"300.00", "420.00", "450.00", "300.00"}));
    // 刷新 runs the balance again over the rows it reads.
    receivables->bOtherB->trigger();
    EXPECT_EQ(amounts(receivables, "EnAmount"), (QStringList{"300.00", "420.00", "450.00", "300.00"}));
    // Title clicks sort this ledger; each balance stays on its row.
    emit receivables->dbgReport->horizontalHeader()->sectionClicked(
        receivables->dbgReport->columnOfField(QStringLiteral("OrderNO")));
    testing_support::settle();
    EXPECT_EQ(columnOf(receivables, "OrderNO"), (QStringList{"", "CK-1", "SK-1", "XF-1"}));
    EXPECT_EQ(amounts(receivables, "EnAmount"), (QStringList{"300.00", "420.00", "300.00", "450.00"}));
    // Read again while sorted, by 刷新 or 查询: the balance still runs in the
    // ledger's order and each row keeps its figure.
    receivables->bOtherB->trigger();
    testing_support::settle();
    EXPECT_EQ(columnOf(receivables, "OrderNO"), (QStringList{"", "CK-1", "SK-1", "XF-1"}));
    EXPECT_EQ(amounts(receivables, "EnAmount"), (QStringList{"300.00", "420.00", "300.00", "450.00"})) << "刷新";
    query(receivables, "2024-03-01", "2024-03-31", {{"edtClientCode", "KH1"}});
    EXPECT_EQ(amounts(receivables, "EnAmount"), (QStringList{"300.00", "420.00", "300.00", "450.00"})) << "查询";

    TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryRecTotal"));
    ASSERT_NE(summary, nullptr);
    query(summary, "2024-03-01", "2024-03-31", {{"edtClientName", "甲客户"}});
    EXPECT_EQ(amounts(summary, "BeAmount"), QStringList{"300.00"});
    EXPECT_EQ(amounts(summary, "SKAmount"), QStringList{"150.00"});
    EXPECT_EQ(amounts(summary, "EnAmount"), QStringList{"300.00"});

    TfrmRootReport* cash = openReport(QStringLiteral("TfrmQryAccountDetail"));
    ASSERT_NE(cash, nullptr);
    EXPECT_TRUE(cash->tbC->isVisible()) << "单据";
    query(cash, "2024-03-01", "2024-03-31", {{"edtAccountCode", "ZH"}});
    EXPECT_TRUE(cash->dtsReport->isEmpty()) << "a code is compared whole";
    query(cash, "2024-03-01", "2024-03-31", {{"edtAccountCode", " ZH1 "}});
    EXPECT_EQ(columnOf(cash, "Type"), (QStringList{u("期初结存"), u("进货付款"), u("销售收款"), u("转帐支出")}));
    EXPECT_EQ(amounts(cash, "EndAmount"), (QStringList{"1000.00", "800.00", "950.00", "900.00"}));
    cash->bOtherB->trigger();
    EXPECT_EQ(amounts(cash, "EndAmount"), (QStringList{"1000.00", "800.00", "950.00", "900.00"}));
    // Sorted by a title, then read again: each row keeps its balance.
    emit cash->dbgReport->horizontalHeader()->sectionClicked(cash->dbgReport->columnOfField(QStringLiteral("Type")));
    testing_support::settle();
    cash->bOtherB->trigger();
    testing_support::settle();
    EXPECT_EQ(columnOf(cash, "Type"), (QStringList{u("期初结存"), u("转帐支出"), u("进货付款"), u("销售收款")}));
    EXPECT_EQ(amounts(cash, "EndAmount"), (QStringList{"1000.00", "900.00", "800.00", "950.00"}));

    // The account summary hands the code over through the edit 帐户编号.
    TfrmRootReport* accounts = openReport(QStringLiteral("TfrmQryAccountTotal"));
    ASSERT_NE(accounts, nullptr);
    query(accounts, "2024-03-01", "2024-03-31", {{"edtAccSubjectName", "测试银行"}});
    EXPECT_EQ(amounts(accounts, "NowInAmount"), QStringList{"50.00"});
    EXPECT_EQ(amounts(accounts, "EndAmount"), QStringList{"50.00"});
    accounts->DrillDown(accounts->DrillMode);
    testing_support::settle();
    auto* bank = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryAccountDetail")));
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(panelEdit(bank, "edtAccountCode")->text(), QStringLiteral("ZH2"));
    EXPECT_EQ(columnOf(bank, "Type"), (QStringList{u("期初结存"), u("转帐收入")}));
    EXPECT_EQ(amounts(bank, "EndAmount"), (QStringList{"0.00", "50.00"}));
}

// An audited wage payment takes its amount out of its settlement account:
// one in February lowers the opening balance, one in March is a row of its
// own; an unaudited one moves nothing.
TEST_F(FinanceReportsTest, AuditedWagePaymentsLowerTheirAccountsBalance)
{
    account.exec({
        "Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,Amount,CheckFlag) Values('GZ-1','2024-02-25','A1',100,1)",
        "Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,Amount,CheckFlag) Values('GZ-2','2024-03-05','A1',300,1)",
        "Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,Amount,CheckFlag) Values('GZ-3','2024-03-05','A1',999,0)",
    });
    TfrmRootReport* cash = openReport(QStringLiteral("TfrmQryAccountDetail"));
    ASSERT_NE(cash, nullptr);
    query(cash, "2024-03-01", "2024-03-31", {{"edtAccountCode", "ZH1"}});
    EXPECT_EQ(columnOf(cash, "OrderNo"), (QStringList{"", "FK-1", "SK-1", "YH-1", "GZ-2"}));
    EXPECT_EQ(columnOf(cash, "Type"), (QStringList{u("期初结存"), u("进货付款"), u("销售收款"), u("转帐支出"), u("工资付款")}));
    EXPECT_EQ(amounts(cash, "NowOutAmount"), (QStringList{"0.00", "200.00", "0.00", "50.00", "300.00"}));
    EXPECT_EQ(amounts(cash, "EndAmount"), (QStringList{"900.00", "700.00", "850.00", "800.00", "500.00"}));
    cash->dtsReport->last();
    cash->PendingOrderNo = QStringLiteral("GZ-2");
    EXPECT_EQ(cash->DocumentFormOfRow(), QStringLiteral("TfrmGZInert"));

    TfrmRootReport* accounts = openReport(QStringLiteral("TfrmQryAccountTotal"));
    ASSERT_NE(accounts, nullptr);
    query(accounts, "2024-03-01", "2024-03-31", {{"edtAccSubjectName", "测试现金"}});
    EXPECT_EQ(amounts(accounts, "BeginAmount"), QStringList{"900.00"});
    EXPECT_EQ(amounts(accounts, "NowOutAmount"), QStringList{"550.00"});
    EXPECT_EQ(amounts(accounts, "EndAmount"), QStringList{"500.00"});
}

// Each row of a ledger or an arrears report opens its document by its type
// or number prefix; a row without a number, or an unlisted prefix, opens
// nothing and leaves no number for the next window.
TEST_F(FinanceReportsTest, RowsOpenTheirDocumentsByTypeOrNumberPrefix)
{
    account.exec({
        "Insert Into WWInStoreOrder(OrderNo,OrderDate,SupplierNo,Amount,CheckFlag) Values('WR-1','2024-03-04','S1',40,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('PK0001','2024-03-01','S2',1,5,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('ZZ-1','2024-03-01','S2',1,5,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,CheckFlag) Values('XJ0001','2024-03-01','C1',1,9,1)",
    });
    TfrmRootReport* ledger = openReport(QStringLiteral("TfrmQryPayDetail"));
    ASSERT_NE(ledger, nullptr);
    query(ledger, "2024-03-01", "2024-03-31", {{"edtSupplierCode", "GYS1"}});
    EXPECT_EQ(columnOf(ledger, "OrderNO"), (QStringList{"", "RK-1", "FK-1", "WR-1"}));
    EXPECT_EQ(drilledForms(ledger, QStringLiteral("OrderNO")),
              (QStringList{"", "frmCKJHOrder", "frmJHPay", "frmWWInStore"}));

    TfrmRootReport* suppliers = openReport(QStringLiteral("TfrmQrySupplierTotal"));
    ASSERT_NE(suppliers, nullptr);
    EXPECT_EQ(columnOf(suppliers, "OrderNO"), (QStringList{"PK0001", "ZZ-1", "RK-1", "RK-2", "WR-1"}));
    EXPECT_EQ(drilledForms(suppliers, QStringLiteral("OrderNO")),
              (QStringList{"frmCKJHOrder", "", "frmCKJHOrder", "frmCKJHOrder", "frmWWInStore"}));
    auto* later = qobject_cast<forms::TfrmRoot*>(forms::createForm(QStringLiteral("TfrmCKJHOrder")));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->request().orderNo.isEmpty()) << "the number travels with the window it opens";
    delete later;

    TfrmRootReport* clients = openReport(QStringLiteral("TfrmQryClientTotal"));
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(columnOf(clients, "OrderNO"), (QStringList{"XJ0001", "CK-1", "XF-1"}));
    EXPECT_EQ(drilledForms(clients, QStringLiteral("OrderNO")), (QStringList{"frmCKXSOrder", "frmCKXSOrder", "frmXSExpense"}));

    // The account ledger's wage payments open the wage document.
    const auto rows = framework::registeredReportRows();
    const auto accountDetail = std::find_if(rows.begin(), rows.end(), [](const framework::ReportRow& r) {
        return r.className == QStringLiteral("TfrmQryAccountDetail");
    });
    ASSERT_NE(accountDetail, rows.end());
    const auto& types = accountDetail->setup.documentsByType;
    const auto wages = std::find_if(types.begin(), types.end(), [](const auto& c) { return c.text == u("工资付款"); });
    ASSERT_NE(wages, types.end());
    EXPECT_EQ(forms::formNameOf(wages->form), QStringLiteral("frmGZInert"));
}

TEST_F(FinanceReportsTest, TheArrearsByAgeCountDaysToTheServersDate)
{
    account.exec({
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag) "
        "Values('CK-0','2024-02-04','C1',1,80,20,1)",   // 30 days before 2024-03-05
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag) "
        "Values('CK-9','2024-02-05','C1',1,80,0,1)",    // 29 days
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag) "
        "Values('CK-8','2024-01-05','C1',1,80,80,1)",   // paid
    });
    TfrmRootReport* clients = openReport(QStringLiteral("TfrmQryClientTotal"));
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(columnOf(clients, "OrderNO"), (QStringList{"CK-1", "XF-1"})) << "the month";
    query(clients, "2024-01-01", "2024-03-31", {{"edtDays", "30"}});
    EXPECT_EQ(columnOf(clients, "OrderNO"), QStringList{"CK-0"});
    EXPECT_EQ(amounts(clients, "QKAmount"), QStringList{"60.00"});
    EXPECT_EQ(columnOf(clients, "Days"), QStringList{"30"});
    EXPECT_TRUE(clients->lblExplain->text().contains(u("【欠款天数 大于等于 30】")));
}

// An unsettled return counts against the arrears, as the ledger takes it
// off what is owed; a settled one is gone, as a settled stock-out is.
TEST_F(FinanceReportsTest, TheArrearsCountUnsettledReturnsAgainstWhatIsOwed)
{
    account.exec({
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,CheckFlag) Values('CK-R','2024-03-04','C1',2,10,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag) Values('CK-S','2024-03-04','C1',2,5,-5,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) Values('RK-R','2024-03-04','S1',2,10,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,CheckFlag) Values('RK-S','2024-03-04','S1',2,5,-5,1)",
    });
    const struct {
        const char* form;
        const char* open;
        QStringList numbers, types, owed;
        const char* total;
    } cases[] = {
        {"TfrmQryClientTotal", "QKAmount", {"CK-1", "XF-1", "CK-R"}, {u("销售出货"), u("我方垫付"), u("销售退回")}, {"120.00", "30.00", "-10.00"}, "140.00"},
        {"TfrmQrySupplierTotal", "FKAmount", {"CF-1", "RK-1", "RK-2", "RK-R"}, {u("对方垫付"), u("进货收货"), u("进货收货"), u("进货退回")}, {"50.00", "300.00", "70.00", "-10.00"}, "410.00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.form);
        TfrmRootReport* report = openReport(QString::fromLatin1(k.form));
        ASSERT_NE(report, nullptr);
        query(report, "2024-01-01", "2024-03-31");
        EXPECT_EQ(columnOf(report, "OrderNO"), k.numbers);
        EXPECT_EQ(columnOf(report, "Type"), k.types);
        EXPECT_EQ(amounts(report, k.open), k.owed);
        EXPECT_EQ(QString::number(report->dbgReport->footerText(report->dbgReport->columnOfField(QString::fromLatin1(k.open))).toDouble(), 'f', 2),
                  QString::fromLatin1(k.total));
    }
    // Its export holds the rows and the 合计 row as shown.
    TfrmRootReport* clients = openReport(QStringLiteral("TfrmQryClientTotal"));
    QTemporaryDir dir;
    script.file(dir.filePath(QStringLiteral("arrears.xls")));
    clients->bExcel->trigger();
    const std::vector<QStringList> cells = testing_support::readExportedCells(dir.filePath(QStringLiteral("arrears.xls")));
    ASSERT_FALSE(cells.empty());
    QStringList rows;
    for (std::size_t r = 1; r < cells.size(); ++r)
        rows << cells[r].value(cells.front().indexOf(u("单据编号"))) + QLatin1Char('/') + cells[r].value(cells.front().indexOf(u("欠款金额")));
    EXPECT_EQ(rows, (QStringList{"CK-1/120", "XF-1/30", "CK-R/-10", u("合计/140")}));
}

// A return refunded in full owes nothing whichever way it was settled and
// whatever sign that stored what was settled with: the day-end and an
// order's 货款结清 store it positive, a return stock document's 结款 and a
// receipt or payment negative. Part settled, what is left counts against
// the arrears; a red copy takes back what its return took off.
TEST_F(FinanceReportsTest, ARefundedReturnOwesNothingWhicheverWaySettled)
{
    account.exec({
        // clients: the day-end's return of the till, a 货款结清 return, a 结款 return stock-out,
        // a return settled by a receipt, one part settled with an adjustment, an unsettled one and its red copy
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('CK-D','2024-03-04','C1',2,5,5,0,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('CK-H','2024-03-04','C1',2,8,7.5,0.5,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('CK-J','2024-03-04','C1',2,6,-6,0,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('CK-K','2024-03-04','C1',2,4,-4,0,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('CK-P','2024-03-04','C1',2,9,-6,-1,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag,HasRed) Values('CK-R','2024-03-04','C1',2,10,0,1,1)",
        "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,PayAmount,CheckFlag,RedFlag) Values('CK-RR','2024-03-04','C1',2,-10,0,1,1)",
        // suppliers: the same ways
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('RK-H','2024-03-04','S1',2,8,7.5,0.5,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('RK-J','2024-03-04','S1',2,6,-6,0,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('RK-K','2024-03-04','S1',2,4,-4,0,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,AdjustAmount,CheckFlag) Values('RK-P','2024-03-04','S1',2,9,-6,-1,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,CheckFlag,HasRed) Values('RK-R','2024-03-04','S1',2,10,0,1,1)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,PayAmount,CheckFlag,RedFlag) Values('RK-RR','2024-03-04','S1',2,-10,0,1,1)",
    });
    const struct {
        const char* form;
        const char* open;
        QStringList rows;   // number: amount / settled / adjusted / owed, of the returns
        const char* total;
    } cases[] = {
        {"TfrmQryClientTotal", "QKAmount", {"CK-P:-9.00/-6.00/-1.00/-2.00", "CK-R:-10.00/0.00/0.00/-10.00", "CK-RR:10.00/0.00/0.00/10.00"}, "148.00"},
        {"TfrmQrySupplierTotal", "FKAmount", {"RK-P:-9.00/-6.00/-1.00/-2.00", "RK-R:-10.00/0.00/0.00/-10.00", "RK-RR:10.00/0.00/0.00/10.00"}, "418.00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.form);
        TfrmRootReport* report = openReport(QString::fromLatin1(k.form));
        ASSERT_NE(report, nullptr);
        query(report, "2024-01-01", "2024-03-31");
        const QStringList numbers = columnOf(report, "OrderNO"), types = columnOf(report, "Type");
        const QStringList amount = amounts(report, "Amount"), settled = amounts(report, "PayAmount"),
                          adjusted = amounts(report, "AdjustAmount"), owed = amounts(report, k.open);
        QStringList returns;
        for (int r = 0; r < numbers.size(); ++r)
            if (types[r].endsWith(QStringLiteral("退回")))
                returns << numbers[r] + QLatin1Char(':') + amount[r] + QLatin1Char('/') + settled[r] + QLatin1Char('/') + adjusted[r]
                               + QLatin1Char('/') + owed[r];
        EXPECT_EQ(returns, k.rows);
        EXPECT_EQ(QString::number(report->dbgReport->footerText(report->dbgReport->columnOfField(QString::fromLatin1(k.open))).toDouble(), 'f', 2),
                  QString::fromLatin1(k.total));
    }
}

// A drill into a document whose window is open already: the open one closes
// and the drilled document ends in front, maximised or not, as the area
// stacks it and as the screen shows it (under a window manager, the closing
// window's handing back of the front comes after the new one opened).
TEST_F(FinanceReportsTest, ADrilledDocumentEndsInFrontOfTheReport)
{
    account.exec("Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,InOutTypeNo,Amount,CheckFlag) Values('CK-2','2024-03-03','C1',1,80,1)");
    area.resize(1000, 700);
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QWidget* open = forms::createForm(QStringLiteral("TfrmCKXSOrder"), {.orderNo = QStringLiteral("CK-1")});
        ASSERT_NE(open, nullptr);
        ui::showMdi(open);
        ui::activateForm(open);
        testing_support::settle();
        TfrmRootReport* report = openReport(QStringLiteral("TfrmQryClientTotal"));
        ASSERT_NE(report, nullptr);
        if (maximised)
            ui::subWindowOf(report)->showMaximized();
        query(report, "2024-01-01", "2024-03-31");
        ASSERT_TRUE(testing_support::goToRow(report, "OrderNO", QStringLiteral("CK-2")));
        report->DrillDown(report->DrillMode);
        testing_support::settle();
        for (int i = 0; i < 20; ++i)   // the window manager answers in its time
            QApplication::processEvents(QEventLoop::AllEvents, 20);

        const QList<QMdiSubWindow*> stacked = area.subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stacked.isEmpty());
        auto* front = qobject_cast<forms::TfrmRoot*>(stacked.last()->widget());
        ASSERT_NE(front, nullptr) << "in front: " << stacked.last()->widget()->objectName().toStdString();
        EXPECT_EQ(front->objectName(), QStringLiteral("frmCKXSOrder"));
        EXPECT_EQ(front->request().orderNo, QStringLiteral("CK-2"));
        EXPECT_EQ(area.activeSubWindow(), stacked.last());
        EXPECT_EQ(area.subWindowList().size(), 2) << "the window open before was closed";
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            EXPECT_TRUE(testing_support::shownOnScreen(front, area.viewport())) << "the screen shows the document in front";
        area.closeAllSubWindows();
        testing_support::settle();
    }
}

TEST_F(FinanceReportsTest, TheExpenseSummaryWritesTheItemIntoItsDetail)
{
    account.exec({
        "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName) Values('E1','FY01','运费')",
        "Insert Into CWExpense(OrderNo,OrderDate,RePayType,Amount,EmployeeName,CheckFlag) Values('FY-1','2024-03-02','A1',25,'张三',1)",
        "Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,ExpenseCode,ExpenseName,Amount) Values('FY-1',1,'E1','FY01','运费',25)",
        "Insert Into JHExpenseDetail(OrderNo,SerialNo,ExpenseNo,ExpenseCode,ExpenseName,Amount) Values('CF-1',1,'E1','FY01','运费',50)",
    });
    TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryExpenseTotal"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(amounts(summary, "Amount"), QStringList{"25.00"}) << "the month: February's purchase expense left out";
    query(summary, "2024-02-01", "2024-03-31", {{"edtEmployeeName", "张三"}});
    EXPECT_EQ(amounts(summary, "Amount"), QStringList{"25.00"});
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryExpenseDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(panelEdit(detail, "edtExpenseName")->text(), u("运费"));
    EXPECT_EQ(panelEdit(detail, "edtEmployeeName")->text(), u("张三"));
    EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{"FY-1"});
    EXPECT_EQ(drilledForms(detail, QStringLiteral("OrderNo")), QStringList{"frmCWExpense"});
}

// Each report with parameters refuses a date that is none and keeps its rows.
TEST_F(FinanceReportsTest, AnInvalidDateIsRefusedAndTheRowsStay)
{
    for (const char* name : {"TfrmQryPayTotal", "TfrmQryPayDetail", "TfrmQryRecTotal", "TfrmQryRecDetail",
                             "TfrmQryAccountTotal", "TfrmQryAccountDetail"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* report = openReport(QString::fromLatin1(name));
        ASSERT_NE(report, nullptr);
        query(report, "2024-03-01", "2024-03-31");
        const int rows = report->dtsReport->rowCount();
        EXPECT_GT(rows, 0);
        const QString explained = report->lblExplain->text();
        for (const auto& [begin, end] : {std::pair{"2024-02-30", "2024-03-31"}, std::pair{"2024-03-01", ""}}) {
            script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
            query(report, begin, end);
            EXPECT_EQ(report->dtsReport->rowCount(), rows);
            EXPECT_EQ(report->lblExplain->text(), explained);
        }
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
    EXPECT_TRUE(script.allUsed());
}

// The ledger's date boxes take a date as the document date editors take it,
// with or without separators; a text that is no date is refused and the rows
// stay.
TEST_F(FinanceReportsTest, TheLedgersDateBoxesTakeDatesTypedAsTheDocumentDateEditorsTakeThem)
{
    TfrmRootReport* detail = openReport(QStringLiteral("TfrmQryPayDetail"));
    ASSERT_NE(detail, nullptr);
    const struct {
        const char* begin;
        const char* end;
    } typed[] = {{"20240301", "20240331"}, {"2024/3/1", "2024/3/31"}, {"2024-03-01", "2024.03.31"}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.begin);
        query(detail, t.begin, t.end);
        EXPECT_EQ(columnOf(detail, "OrderNO"), (QStringList{"", "RK-1", "FK-1", "", "RK-2"}));
        EXPECT_EQ(detail->lblExplain->text(), u("【时间段：2024-03-01至2024-03-31】 "));
    }
    for (const char* nonsense : {"2024", "20241345", "abc", "2024-02-30"}) {
        SCOPED_TRACE(nonsense);
        script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
        query(detail, "20240301", nonsense);
        EXPECT_EQ(columnOf(detail, "OrderNO"), (QStringList{"", "RK-1", "FK-1", "", "RK-2"}));
    }
    EXPECT_TRUE(script.allUsed());
}
