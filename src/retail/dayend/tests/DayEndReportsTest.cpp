// A day of the till closed through the day-end dialog, then read where a
// clerk reads it: the sales and margin reports under their goods, client and
// store, the arrears with the refunded return owing nothing, the stock-out
// showing each line's quantity and price, and the lots of a goods kept in
// lots drawn oldest first. The figures are reckoned by hand from the till.

#include "common/ProcessValues.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "retail/dayend/DaySaleTotal.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/ReportProbe.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using framework::TfrmRootReport;

// The till of 2024-03-04 in two stores:
//   T1 W1 导购甲    G01 3 x 5.00 (cost 2.00)  G02 2 x 4.00 (cost 1.50)
//   T2 'w1 ' 导购乙 'g01 ' 2 x 5.00           (the store and goods in another case, a trailing blank)
//   T3 W2 no one    G06 4 x 1.50 (cost 0.50)  G01 1 x 5.00
//   T4 W2 导购甲    G01 -1 x 5.00             (a return, refunded at the till)
//   T5 W1 导购甲    G02 -1 x 4.00             (a return of a goods kept in lots)
// G02 is kept in lots: L1 30 in on 2024-01-10, L2 30 on 2024-02-10.
struct DayEndReports : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        common::AllowNegativeStock = false;
        account.exec({
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,CostPrice,IsLotLotNo) Values('G01','G01','螺丝','M6','个',2,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,CostPrice,IsLotLotNo) Values('G02','G02','螺母','M6','个',1.5,1)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,CostPrice,IsLotLotNo) Values('G06','G06','垫片','6mm','片',0.5,0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W1','W1','一号店仓')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W2','W2','二号店仓')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','E1','导购甲')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E2','E2','导购乙')",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C1','KH1','甲客户')",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G01','W1',50)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G01','W2',50)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G02','W1',60)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G06','W2',40)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G01','W1','无','1999-01-01',50)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G01','W2','无','1999-01-01',50)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G02','W1','L2','2024-02-10',30)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G02','W1','L1','2024-01-10',30)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('G06','W2','无','1999-01-01',40)",
            // what a client of the back office owes: 100.00
            "Insert Into CKXSCheck(OrderNo,OrderDate,ClientNo,ClientName,InOutTypeNo,Amount,PayAmount,CheckFlag) "
            "Values('CK-C1','2024-03-02','C1','甲客户',1,100,0,1)",
        });
        sale("T1", "W1", "'E1'");
        line("T1", 1, "G01", 3, 5, 2);
        line("T1", 2, "G02", 2, 4, 1.5);
        sale("T2", "w1 ", "'E2'");
        line("T2", 1, "g01 ", 2, 5, 2);
        sale("T3", "W2", "Null");
        line("T3", 1, "G06", 4, 1.5, 0.5);
        line("T3", 2, "G01", 1, 5, 2);
        sale("T4", "W2", "'E1'");
        line("T4", 1, "G01", -1, 5, 2);
        sale("T5", "W1", "'E1'");
        line("T5", 1, "G02", -1, 4, 1.5);
    }
    void TearDown() override
    {
        common::AllowNegativeStock = false;
        WindowFixture::TearDown();
    }

    void sale(const char* no, const char* store, const char* employee)
    {
        account.exec(QStringLiteral("Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo,EmployeeNo,AdjustAmount) "
                                    "Values('%1','2024-03-04 10:00:00','%2',%3,0)")
                         .arg(QLatin1String(no), QLatin1String(store), QLatin1String(employee)));
    }
    void line(const char* no, int serial, const char* goods, double quantity, double price, double cost)
    {
        account.exec(QStringLiteral("Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                                    "Values('%1',%2,'%3',%4,%5,100,%6,%7,%8)")
                         .arg(QLatin1String(no))
                         .arg(serial)
                         .arg(QLatin1String(goods))
                         .arg(quantity)
                         .arg(price)
                         .arg(quantity * price)
                         .arg(cost)
                         .arg(quantity * cost));
    }

    // The day-end as the clerk runs it.
    void closeTheDay()
    {
        dayend::TfrmQTDaySale_Total dialog;
        testing_support::runModal(script, dialog, [&] {
            script.answer(ui::Answer::Ok, QStringLiteral("零售日结完成！"));
            dialog.suiButton1->click();
        });
        EXPECT_TRUE(script.allUsed());
    }

    // A report of March, with the panel edits given.
    TfrmRootReport* run(const char* className, std::initializer_list<std::pair<const char*, const char*>> edits = {})
    {
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(className));
        if (!report)
            return nullptr;
        testing_support::panelEdit(report, "edtBeginDate")->setText(QStringLiteral("2024-03-01"));
        testing_support::panelEdit(report, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
        for (const auto& [name, text] : edits)
            testing_support::panelEdit(report, name)->setText(QString::fromUtf8(text));
        report->suiBtQuery->click();
        testing_support::settle();
        return report;
    }

    // The rows of a report, the columns given joined by '|', numbers with two places.
    static QStringList rows(TfrmRootReport* report, std::initializer_list<const char*> fields)
    {
        QStringList out;
        db::DataSet& data = *report->dtsReport;
        for (int r = 0; r < data.rowCount(); ++r) {
            QStringList cells;
            for (const char* field : fields) {
                const db::Value v = data.value(r, data.fieldIndex(QString::fromLatin1(field)));
                cells << ((v.type() == db::Value::Type::Integer || v.type() == db::Value::Type::Real) ? QString::number(v.toDouble(), 'f', 2) : v.toString().trimmed());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(DayEndReports, TheDaysSalesShowUnderTheirGoodsClientAndStore)
{
    closeTheDay();

    // Per goods, the returns taken off: G01 3+2+1-1 = 5, 15+10+5-5 = 25.00 at
    // a cost of 10.00; G02 2-1 = 1, 8-4 = 4.00 at 3.00-1.50; G06 4, 6.00 at 2.00.
    TfrmRootReport* goods = run("TfrmQryXSMLGoosTotal");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(rows(goods, {"GoodsCode", "GoodsName", "Unit", "Quantity", "Amount", "CKAmount", "ProfitAmount"}),
              (QStringList{"G01|螺丝|个|5.00|25.00|10.00|15.00", "G02|螺母|个|1.00|4.00|1.50|2.50",
                           "G06|垫片|片|4.00|6.00|2.00|4.00"}));

    // The margin detail of G01, found by its code: each document's line with
    // its client and store, the return negative.
    TfrmRootReport* margins = run("TfrmQryXSMLDetail", {{"edtGoodsCode", "G01"}});
    ASSERT_NE(margins, nullptr);
    QStringList found = rows(margins, {"Type", "ClientName", "StoreName", "GoodsName", "Quantity", "Price", "ProfitAmount"});
    found.sort();
    EXPECT_EQ(found, (QStringList{"销售出货|零售顾客|一号店仓|螺丝|2.00|5.00|6.00", "销售出货|零售顾客|一号店仓|螺丝|3.00|5.00|9.00",
                                  "销售出货|零售顾客|二号店仓|螺丝|1.00|5.00|3.00", "销售退回|零售顾客|二号店仓|螺丝|-1.00|5.00|-3.00"}));

    // The retail client's sales, found by its name and the store's.
    TfrmRootReport* clients = run("TfrmQryCKXSClientDetail", {{"edtClientName", "零售顾客"}, {"edtStoreName", "二号店仓"}});
    ASSERT_NE(clients, nullptr);
    found = rows(clients, {"ClientName", "StoreName", "EmployeeName", "GoodsCode", "Model", "Unit", "Quantity", "Amount"});
    found.sort();
    EXPECT_EQ(found, (QStringList{"零售顾客|二号店仓||G01|M6|个|1.00|5.00", "零售顾客|二号店仓||G06|6mm|片|4.00|6.00",
                                  "零售顾客|二号店仓|导购甲|G01|M6|个|-1.00|-5.00"}));

    // The retail client owes nothing: every sale was collected at the till
    // and every return refunded there; the back office's client still owes 100.00.
    TfrmRootReport* arrears = run("TfrmQryClientTotal");
    ASSERT_NE(arrears, nullptr);
    EXPECT_EQ(rows(arrears, {"OrderNO", "QKAmount"}), QStringList{"CK-C1|100.00"});
    EXPECT_EQ(arrears->dbgReport->footerText(arrears->dbgReport->columnOfField(QStringLiteral("QKAmount"))).toDouble(), 100);
}

TEST_F(DayEndReports, TheStockOutShowsEachLinesQuantityAndPrice)
{
    closeTheDay();
    const QString stockOut = text("Select a.OrderNo From CKXSCheck a Join XSOrder o On o.OrderNo=a.BillOrderNo "
                                  "Where o.StoreNo='W1' And o.EmployeeNo='E1'");
    ASSERT_FALSE(stockOut.isEmpty());
    // opened as a report's drill opens it
    QWidget* form = forms::createForm(QStringLiteral("TfrmCKXSOrder"), {.orderNo = stockOut});
    ASSERT_NE(form, nullptr);
    ui::showMdi(form);
    testing_support::settle();
    ui::DataGrid* grid = nullptr;
    for (ui::DataGrid* g : form->findChildren<ui::DataGrid*>())
        if (g->columnOfField(QStringLiteral("UnitQuantity")) >= 0)
            grid = g;
    ASSERT_NE(grid, nullptr);
    QStringList shown;
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (const char* field : {"GoodsCode", "GoodsName", "Unit", "UnitQuantity", "UnitPrice", "Amount"}) {
            const QString cell = model->data(model->index(r, grid->columnOfField(QString::fromLatin1(field)))).toString();
            bool number = false;
            const double value = cell.toDouble(&number);
            cells << (number ? QString::number(value, 'f', 2) : cell.trimmed());
        }
        if (!cells.first().isEmpty())
            shown << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(shown, (QStringList{"G01|螺丝|个|3.00|5.00|15.00", "G02|螺母|个|2.00|4.00|8.00"}));
}

TEST_F(DayEndReports, AGoodsKeptInLotsIsSoldFromItsOldestLotAndTakenBackIntoItsNewest)
{
    closeTheDay();
    // G02 in W1: 2 sold from L1 (in on 2024-01-10), 1 taken back into L2
    // (2024-02-10); no row of no lot made.
    EXPECT_EQ(account.column("Select LotNo+'|'+Convert(varchar(20),Quantity) From CKCurrStoreDetail "
                             "Where GoodsNo='G02' And StoreNo='W1' Order By InDate"),
              (QStringList{"L1|28.0000", "L2|31.0000"}));
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G02' And StoreNo='W1'"), 59);
    // The goods not kept in lots move their row of no lot.
    EXPECT_EQ(number("Select Quantity From CKCurrStoreDetail Where GoodsNo='G01' And StoreNo='W1'"), 45);
    EXPECT_EQ(number("Select Quantity From CKCurrStoreDetail Where GoodsNo='G01' And StoreNo='W2'"), 50);
}

// A sale drawn from two lots goes out on a line for each, with its share of
// the money, so that the stock check finds the lot rows as the stock-outs
// say. L1 left with 1 of G02; T6 sells 3 more at a price the till rounded
// to 10.00 in all:
//   G02 at 3.3333: 1 from L1 (3.33 of the 10.00), 2 from L2 (6.67)
//   G02 at 4.00:   2 from L2 (8.00)
//   the return of T5: 1 back into L2
// each sold line worth the goods' cost 1.50 a piece. The margin summary
// still totals G02 as the till does: 2 + 3 - 1 = 4 for 8.00 + 10.00 - 4.00.
TEST_F(DayEndReports, ASaleDrawnFromTwoLotsGoesOutOnALinePerLot)
{
    account.exec({"Update CKCurrStoreDetail Set Quantity=1 Where GoodsNo='G02' And LotNo='L1'",
                  "Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo,EmployeeNo,AdjustAmount) "
                  "Values('T6','2024-03-04 11:00:00','W1','E1',0)",
                  "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                  "Values('T6',1,'G02',3,3.3333,100,10,1.5,4.5)"});
    const testing_support::StockCheckStart start = testing_support::stockCheckStart(account.connection());
    closeTheDay();
    testing_support::expectStockAsBefore(account.connection(), start, "the day-end");

    EXPECT_EQ(account.column("Select Convert(varchar(5),a.InOutTypeNo)+'|'+Convert(varchar(5),d.SerialNo)+'|'"
                             "+Convert(varchar(5),d.OrderSerialNo)+'|'+IsNull(d.LotNo,'-')+'|'+IsNull(convert(varchar(10),d.InDate,20),'-')"
                             "+'|'+Convert(varchar(20),d.Quantity)+'|'+Convert(varchar(20),d.Amount)+'|'+Convert(varchar(20),d.CKAmount) "
                             "From CKXSCheckDetail d Join CKXSCheck a On a.OrderNo=d.OrderNo "
                             "Where a.StoreNo='W1' And a.EmployeeNo='E1' Order By a.InOutTypeNo,d.SerialNo"),
              (QStringList{"1|1|1|-|-|3.0000|15.00|6.00", "1|2|2|L1|2024-01-10|1.0000|3.33|1.50",
                           "1|3|2|L2|2024-02-10|2.0000|6.67|3.00", "1|4|3|L2|2024-02-10|2.0000|8.00|3.00",
                           "2|1|1|L2|2024-02-10|1.0000|4.00|1.50"}));
    // The stock-out's totals are its order's.
    EXPECT_EQ(account.column("Select Convert(varchar(20),a.Amount)+'|'+Convert(varchar(20),o.Amount)+'|'+Convert(varchar(20),a.CKAmount) "
                             "From CKXSCheck a Join XSOrder o On o.OrderNo=a.BillOrderNo Where o.StoreNo='W1' And o.EmployeeNo='E1'"),
              QStringList{"33.00|33.00|13.50"});
    EXPECT_EQ(account.column("Select LotNo+'|'+Convert(varchar(20),Quantity) From CKCurrStoreDetail "
                             "Where GoodsNo='G02' And StoreNo='W1' Order By InDate"),
              (QStringList{"L1|0.0000", "L2|27.0000"}));

    TfrmRootReport* goods = run("TfrmQryXSMLGoosTotal", {{"edtGoodsCode", "G02"}});
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(rows(goods, {"GoodsCode", "Quantity", "Amount", "CKAmount", "ProfitAmount"}),
              QStringList{"G02|4.00|14.00|6.00|8.00"});

    // The sales stock-out reversed in red in its window puts each lot back.
    const QString stockOut = text("Select a.OrderNo From CKXSCheck a Join XSOrder o On o.OrderNo=a.BillOrderNo "
                                  "Where o.StoreNo='W1' And o.EmployeeNo='E1'");
    auto* form = qobject_cast<framework::TfrmRootOrder*>(forms::createForm(QStringLiteral("TfrmCKXSOrder"), {.orderNo = stockOut}));
    ASSERT_NE(form, nullptr);
    ui::showMdi(form);
    testing_support::settle();
    QString error;
    form->ReverseDocument(*form->dtsMain, *form->dtsDetail, error);
    EXPECT_EQ(error, QString());
    testing_support::expectStockAsBefore(account.connection(), start, "the red reversal");
    EXPECT_EQ(account.column("Select LotNo+'|'+Convert(varchar(20),Quantity) From CKCurrStoreDetail "
                             "Where GoodsNo='G02' And StoreNo='W1' Order By InDate"),
              (QStringList{"L1|1.0000", "L2|31.0000"}));
}

// A sale the lots cannot cover is refused with the stock check's words
// while negative stock is off, though the store's book quantity covers it;
// nothing moves.
TEST_F(DayEndReports, ASaleItsLotsCannotCoverIsRefused)
{
    account.exec("Update CKCurrStoreDetail Set Quantity=0.5 Where GoodsNo='G02'");   // 1 in lots, 60 in the book
    dayend::TfrmQTDaySale_Total dialog;
    testing_support::runModal(script, dialog, [&] {
        script.answer(ui::Answer::Ok);
        dialog.suiButton1->click();
    });
    ASSERT_FALSE(script.messageTexts().isEmpty());
    EXPECT_TRUE(script.messageTexts().last().startsWith(
        QStringLiteral("零售日结失败！失败原因:商品\"螺母\" 的出库数量可能使库存变为负数！，该商品当前库存为1")))
        << script.messageTexts().last().toStdString();
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 0);
    EXPECT_EQ(number("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G02'"), 1);
}

} // namespace
