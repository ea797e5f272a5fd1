// The warehouse reports on a real account. One goods item with a cost of 2
// throughout: 10 entered in store 一号仓 and 2 sold before March; in March 5
// received, 3 moved to 二号仓, 1 written off and 2 sold. Every report opens,
// queries and drills on these rows; the in/out summary reckons them by hand,
// drills into the movement lines, which open each line's document by its type.
#include "reports/stockreports/StockReportsModule.h"

#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "forms/FilterCondition.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"
#include "support/Text.h"
#include "support/Workbooks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

// Drives the warehouse report windows the way an operator would and compares what their grids show
// with fixed expected strings. A test opens a report by its form class name, fills the edits of
// its filter panel, clicks the query button and reads whole columns back in row order. Drill-downs
// start from the data set's current row, so a test moves there first and then looks for the window
// the report owns. The expected figures hang together with the rows the fixture inserts, so a
// changed quantity there has to be carried through several tests. Answers to dialogs are queued
// before the action that raises them, and windows opened in a loop are closed before the next
// pass.
QString stockreportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;
using testing_support::panelEdit;

// gtest builds a new fixture for each test, so rows a test adds or edits do not carry over through
// this object. Tests that need more documents insert them on top of the shared rows before opening
// a report.
struct StockReportsTest : testing_support::FormFixture {
    // The stock tables are filled by hand next to the documents; nothing here derives one from the
    // other. The figures must therefore agree: G1 in S1 is 10-2+5-3-1-2=7, in S2 it is the 3
    // moved, and G2 stays at its opening 4.
    void SetUp() override
    {
        // The base goes first because the inserts below run through the account it provides.
        FormFixture::SetUp();
        // Server clock: 2024-03-05.
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','CK1','一号仓')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','CK2','二号仓')",
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T1','L1','五金','0','01')",
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T2','L2','杂件','0','02')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,CostPrice,MinStorage,NewFlag) "
            "Values('G1','SP1','螺丝','T1',2,20,1)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,CostPrice,MaxStorage) Values('G2','SP2','垫圈','T2',2,1)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,CostPrice,Amount) Values('G1','S1',7,2,14)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,CostPrice,Amount) Values('G1','S2',3,2,6)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,CostPrice,Amount) Values('G2','S1',4,2,8)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('G1','S1','L1','2024-02-01',7,2)",
            // Before March: opening stock and a sale.
            "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('QC-1','2024-02-01','S1','一号仓',1)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('QC-1',1,'G1','SP1','螺丝',10,2,20)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('QC-1',2,'G2','SP2','垫圈',4,2,8)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,StoreName,InOutTypeNo,CheckFlag) Values('XS-1','2024-02-10','S1','一号仓',1,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('XS-1',1,'G1','SP1','螺丝',2,2,4)",
            // March.
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,StoreName,InOutTypeNo,CheckFlag) Values('RK-1','2024-03-01','S1','一号仓',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('RK-1',1,'G1','SP1','螺丝',5,2,10)",
            "Insert Into CKMove(OrderNo,OrderDate,OutStoreNo,OutStoreName,InStoreNo,InStoreName,CheckFlag) "
            "Values('DB-1','2024-03-02','S1','一号仓','S2','二号仓',1)",
            "Insert Into CKMoveDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,Price,Amount) "
            "Values('DB-1',1,'G1','SP1','螺丝',3,2,6,2,6)",
            "Insert Into CKLose(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('BS-1','2024-03-03','S1','一号仓',1)",
            "Insert Into CKLoseDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('BS-1',1,'G1','SP1','螺丝',1,2,2)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,StoreName,InOutTypeNo,CheckFlag) Values('XS-2','2024-03-04','S1','一号仓',1,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('XS-2',1,'G1','SP1','螺丝',2,2,4)",
            // Not audited: no movement yet.
            "Insert Into CKOtherInOut(OrderNo,OrderDate,InOutFlag,StoreNo,StoreName,CheckFlag) Values('QT-1','2024-03-04',1,'S1','一号仓',0)",
            "Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
            "Values('QT-1',1,'G1','SP1','螺丝',9,2,18)",
        });
    }

    // Sets both ends of the period and queries. Other panel fields keep what the test put there,
    // so a store or category is filled in before this call. The begin date counts as inside the
    // period: RK-1, dated 2024-03-01, is expected among March's lines.
    static void queryMarch(TfrmRootReport* report)
    {
        panelEdit(report, "DBBeginDateTime")->setText(QStringLiteral("2024-03-01"));
        panelEdit(report, "dtEndDate")->setText(QStringLiteral("2024-03-31"));
        report->suiBtQuery->click();
        testing_support::settle();
    }

    // The window the report's drill-down on its current row opened.
    QWidget* drill(TfrmRootReport* report)
    {
        // The report's own DrillMode is passed, so the report decides what kind of window opens.
        // The caller must have placed the data set on the wanted row, usually with goTo.
        report->DrillDown(report->DrillMode);
        testing_support::settle();
        // The opened window is recognised by its owner. The first match wins and Qt lists
        // subwindows in creation order by default, so a detail left open from an earlier drill
        // would be returned instead of the new one. Tests that drill again delete the old window
        // first, or check that the report closed it.
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == report)
                return sub->widget();
        // Null means the drill opened nothing, which one test expects for a type without a form.
        return nullptr;
    }

    // Leaves the data set's cursor on the first row whose trimmed field equals the value. With
    // duplicates, such as the two DB-1 lines of a transfer, the later ones are not reached.
    static void goTo(TfrmRootReport* report, const char* field, const QString& value)
    {
        db::DataSet& rows = *report->dtsReport;
        for (rows.first(); !rows.eof(); rows.next())
            if (rows.fieldByName(QString::fromLatin1(field)).asString().trimmed() == value)
                return;
        // ADD_FAILURE marks the test failed but does not stop it, so the caller goes on with the
        // cursor past the last row.
        ADD_FAILURE() << "no row with " << field << " " << value.toStdString();
    }
};

} // namespace

TEST_F(StockReportsTest, EveryStockReportOpensQueriesAndDrillsOnRealRows)
{
    testing_support::ReportWalk walk{area, QStringLiteral("stockreports")};
    const std::vector<framework::ReportRow> rows = framework::readReportTable(stockreportsReportTable());
    // The count pins the size of the module's report table; adding or removing a report means
    // changing it here. Being an EXPECT, a wrong count still lets the walk below run over the rows
    // that are there.
    EXPECT_EQ(rows.size(), 19u);
    for (const framework::ReportRow& row : rows)
        walk.walk(row);
}

TEST_F(StockReportsTest, TheInOutSummaryReckonsOpeningMovementsAndClosingPerGoodsAndStore)
{
    TfrmRootReport* total = openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    EXPECT_TRUE(total->tbB->isVisible()) << "明  细";
    EXPECT_FALSE(total->bOtherB->isVisible()) << "刷新";
    queryMarch(total);
    // One row stands for a goods item in a store. SP2 had no movement in March and is listed on
    // its opening stock alone; SP1 appears in the second store through the transfer.
    EXPECT_EQ(columnOf(total, "GoodsCode"), (QStringList{"SP1", "SP1", "SP2"}));
    EXPECT_EQ(columnOf(total, "StoreName"), (QStringList{u("一号仓"), u("二号仓"), u("一号仓")}));
    // The values follow the three rows above. For SP1 in the first store: opening 10-2=8, bought
    // 5, sold 2, other issues 3 moved plus 1 written off = 4, closing 8+5-2-4=7. The transfer's
    // other end gives the second store 3 as other receipts. Amounts are the quantities times 2.
    // The unaudited QT-1 would add 9 to the other receipts if it were counted.
    const std::pair<const char*, QStringList> expected[] = {
        {"BeginQuantity", {"8", "0", "4"}},    {"BeginAmount", {"16", "0", "8"}},
        {"TBuyQuantity", {"5", "0", "0"}},     {"TBuyAmount", {"10", "0", "0"}},
        {"TNotBuyQuantity", {"0", "3", "0"}},  {"TNotBuyAmount", {"0", "6", "0"}},
        {"TSaleQuantity", {"2", "0", "0"}},    {"TSaleAmount", {"4", "0", "0"}},
        {"TNotSaleQuantity", {"4", "0", "0"}}, {"TNotSaleAmount", {"8", "0", "0"}},
        {"EndQuantity", {"7", "3", "4"}},      {"EndAmount", {"14", "6", "8"}},
    };
    for (const auto& [field, values] : expected)
        EXPECT_EQ(columnOf(total, field), values) << field;

    // Each closing is the store's book stock.
    db::DataSet& rows = *total->dtsReport;
    // The summary works from the documents while CKCurrStore was filled separately, so this
    // compares two independent sources: 7, 3 and 4.
    for (rows.first(); !rows.eof(); rows.next()) {
        // A new data set per row, because goods and store are bound as parameters before it is
        // opened.
        db::DataSet book(&account.connection());
        book.setCommandText(QStringLiteral("Select c.Quantity From CKCurrStore c Join JBStore s On s.StoreNo=c.StoreNo "
                                           "Where c.GoodsNo=:GoodsNo And s.StoreName=:StoreName"));
        book.parameters().set(QStringLiteral("GoodsNo"), db::Value(rows.fieldByName(QStringLiteral("GoodsNo")).asString()));
        book.parameters().set(QStringLiteral("StoreName"), db::Value(rows.fieldByName(QStringLiteral("StoreName")).asString()));
        book.open();
        // Exact comparison of floating values holds here because the quantities are small whole
        // numbers.
        EXPECT_EQ(book.field(0).asFloat(), rows.fieldByName(QStringLiteral("EndQuantity")).asFloat());
    }
    testing_support::saveScreenshot(ui::subWindowOf(total), QStringLiteral("stockreports_inout_summary"));

    // Only the goods moved in the period.
    auto* moved = qobject_cast<QCheckBox*>(total->filterControl(QStringLiteral("chkShowExecute")));
    ASSERT_NE(moved, nullptr);
    moved->setChecked(true);
    // The box reaches the query as the text "1" or "0", so unticking it sends a value rather than
    // dropping the parameter.
    EXPECT_EQ(total->ParameterValues().find(QStringLiteral("ShowExecute"))->value.toString(), QStringLiteral("1"));
    total->suiBtQuery->click();
    // SP2 falls out, having an opening stock but no March movement.
    EXPECT_EQ(columnOf(total, "GoodsCode"), (QStringList{"SP1", "SP1"}));
    // The box has to be off again before the category check below: SP2 has no movement, so with
    // the box still ticked that query would come back empty.
    moved->setChecked(false);
    EXPECT_EQ(total->ParameterValues().find(QStringLiteral("ShowExecute"))->value.toString(), QStringLiteral("0"));

    // The category picked narrows it to the goods below it.
    total->GoodsTypeCode = QStringLiteral("02");
    panelEdit(total, "edtGoodsType")->setText(u("杂件"));
    total->suiBtQuery->click();
    EXPECT_EQ(columnOf(total, "GoodsCode"), QStringList{"SP2"});
}

TEST_F(StockReportsTest, ProductionIssuesReturnsAndStockInsCountAsOtherIssuesAndReceipts)
{
    // March, 一号仓: 2 螺丝 issued to production at 2 and 1 returned, 6 垫圈
    // received from production at 3; an unaudited issue moves nothing.
    account.exec({
        "Insert Into SCTakeMaterial(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('LL-1','2024-03-04','S1','一号仓',1)",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('LL-1',1,'G1','SP1','螺丝',2,2,4)",
        "Insert Into SCReturnMaterial(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('TL-1','2024-03-04','S1','一号仓',1)",
        "Insert Into SCReturnMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('TL-1',1,'G1','SP1','螺丝',1,2,2)",
        "Insert Into SCInStoreOrder(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('YS-1','2024-03-05','S1','一号仓',1)",
        "Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('YS-1',1,'G2','SP2','垫圈',6,3,18)",
        "Insert Into SCTakeMaterial(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('LL-2','2024-03-05','S1','一号仓',0)",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount) "
        "Values('LL-2',1,'G1','SP1','螺丝',9,2,18)",
    });
    TfrmRootReport* total = openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    // The store condition keeps the second store's row out, so the lists below have two entries,
    // SP1 and SP2.
    panelEdit(total, "edtStoreName")->setText(u("一号仓"));
    queryMarch(total);
    EXPECT_EQ(columnOf(total, "GoodsCode"), (QStringList{"SP1", "SP2"}));
    // SP1: other receipts are the 1 returned, other issues 3 moved + 1 written off + 2 issued = 6,
    // closing 8+5+1-2-6=6. SP2: 4 at 2 plus 6 at 3 gives 10 pieces worth 8+18=26, so the amount
    // follows the documents' cost amounts and not the goods' cost price. Counting the unaudited
    // LL-2 would bring SP1's other issues to 15. The book stock is not compared here, since these
    // inserts leave CKCurrStore as it was.
    const std::pair<const char*, QStringList> expected[] = {
        {"BeginQuantity", {"8", "4"}},    {"BeginAmount", {"16", "8"}},
        {"TBuyQuantity", {"5", "0"}},     {"TBuyAmount", {"10", "0"}},
        {"TNotBuyQuantity", {"1", "6"}},  {"TNotBuyAmount", {"2", "18"}},
        {"TSaleQuantity", {"2", "0"}},    {"TSaleAmount", {"4", "0"}},
        {"TNotSaleQuantity", {"6", "0"}}, {"TNotSaleAmount", {"12", "0"}},
        {"EndQuantity", {"6", "10"}},     {"EndAmount", {"12", "26"}},
    };
    for (const auto& [field, values] : expected)
        EXPECT_EQ(columnOf(total, field), values) << field;

    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(lines, nullptr);
    panelEdit(lines, "edtStoreName")->setText(u("一号仓"));
    queryMarch(lines);
    // The lines come by date; the three of 2024-03-04 stand in the order LL-1, TL-1, XS-2. LL-2 is
    // absent because it is not audited.
    EXPECT_EQ(columnOf(lines, "OrderNO"), (QStringList{"RK-1", "DB-1", "BS-1", "LL-1", "TL-1", "XS-2", "YS-1"}));
    EXPECT_EQ(columnOf(lines, "Type"), (QStringList{u("进货收货"), u("调拨出库"), u("报损出库"), u("生产加工领料"),
                                                  u("生产加工退料"), u("销售出货"), u("生产加工验收入库")}));
    // A line fills one side and shows 0 on the other. In adds up to 12 and out to 8, which leads
    // from SP1's and SP2's openings of 8+4 to their closings of 6+10.
    EXPECT_EQ(columnOf(lines, "InQuantity"), (QStringList{"5", "0", "0", "0", "1", "0", "6"}));
    EXPECT_EQ(columnOf(lines, "OutQuantity"), (QStringList{"0", "3", "1", "2", "0", "2", "0"}));
    goTo(lines, "OrderNO", QStringLiteral("YS-1"));
    // DocumentFormOfRow is called directly here without a drill, so the test supplies the pending
    // number itself.
    lines->PendingOrderNo = QStringLiteral("YS-1");
    EXPECT_EQ(lines->DocumentFormOfRow(), QStringLiteral("TfrmSCInStoreOrder"));
}

TEST_F(StockReportsTest, TheSummaryHandsItsRowsGoodsToTheMovementLinesButNotTheCategoryPicked)
{
    TfrmRootReport* total = openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    panelEdit(total, "edtStoreName")->setText(u("一号仓"));
    // The path "01" covers G1 and leaves out G2. It is set so that the detail opened below has
    // something it could wrongly inherit.
    total->GoodsTypeCode = QStringLiteral("01");
    panelEdit(total, "edtGoodsType")->setText(u("五金"));
    queryMarch(total);
    goTo(total, "GoodsCode", QStringLiteral("SP1"));
    // The cast yields null both when nothing opened and when the window is not a report, so the
    // assertion below covers the two cases.
    auto* detail = qobject_cast<TfrmRootReport*>(drill(total));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), QStringLiteral("frmQryCKDetail"));
    // The field named edtGoodsNo holds the goods code SP1, not the key G1.
    EXPECT_EQ(panelEdit(detail, "edtGoodsNo")->text(), QStringLiteral("SP1"));
    EXPECT_EQ(panelEdit(detail, "edtGoodsName")->text(), u("螺丝"));
    EXPECT_EQ(panelEdit(detail, "DBBeginDateTime")->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(panelEdit(detail, "dtEndDate")->text(), QStringLiteral("2024-03-31"));
    EXPECT_EQ(panelEdit(detail, "edtStoreName")->text(), u("一号仓"));
    EXPECT_EQ(panelEdit(detail, "edtGoodsType")->text(), u("五金")) << "the category's name";
    const db::Parameters sent = detail->ParameterValues();
    EXPECT_EQ(sent.find(QStringLiteral("GoodsCode"))->value.toString(), QStringLiteral("SP1"));
    // The name is carried over as text, but the parameter stays empty, so the detail's query is
    // narrowed by the goods and not by the category.
    EXPECT_EQ(sent.find(QStringLiteral("GoodsTypeCode"))->value.toString(), QString()) << "but not its path";
    // The opening stock QC-1 and the sale XS-1 are also documents of G1 in this store, but their
    // February dates lie before the period handed over.
    EXPECT_EQ(columnOf(detail, "OrderNO"), (QStringList{"RK-1", "DB-1", "BS-1", "XS-2"}));
    EXPECT_EQ(columnOf(detail, "Type"), (QStringList{u("进货收货"), u("调拨出库"), u("报损出库"), u("销售出货")}));
    EXPECT_EQ(columnOf(detail, "InQuantity"), (QStringList{"5", "0", "0", "0"}));
    EXPECT_EQ(columnOf(detail, "OutQuantity"), (QStringList{"0", "3", "1", "2"}));
    EXPECT_TRUE(!detail->tbB->isVisible() && !detail->tbC->isVisible())
        << "a double click only";
    detail->resize(1000, 560);
    testing_support::settle();
    testing_support::saveScreenshot(ui::subWindowOf(detail), QStringLiteral("stockreports_movement_lines"));
}

// The movement lines' 合计 row sums what comes in and what goes out, in
// quantities and amounts.
TEST_F(StockReportsTest, TheMovementLinesFooterSumsTheQuantitiesAndAmountsInAndOut)
{
    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(lines, nullptr);
    panelEdit(lines, "edtStoreName")->setText(u("一号仓"));
    queryMarch(lines);
    // An ASSERT, because the sums below hold for exactly these four lines.
    ASSERT_EQ(columnOf(lines, "OrderNO"), (QStringList{"RK-1", "DB-1", "BS-1", "XS-2"}));
    const ui::DataGrid& grid = *lines->dbgReport;
    // Looks the column up by field name, so the checks do not depend on where a column stands in
    // the grid.
    const auto footer = [&](const char* field) { return grid.footerText(grid.columnOfField(QString::fromLatin1(field))); };
    EXPECT_EQ(footer("OrderDate"), u("合计"));
    // In: 5 received at 2. Out: 3 moved, 1 written off, 2 sold, at 2.
    const std::pair<const char*, double> sums[] = {{"InQuantity", 5}, {"InAmount", 10}, {"OutQuantity", 6}, {"OutAmount", 12}};
    for (const auto& [field, sum] : sums)
        EXPECT_EQ(footer(field).toDouble(), sum) << field;
    for (const char* field : {"Type", "GoodsCode", "StoreName"})
        EXPECT_TRUE(footer(field).isEmpty()) << field;
    // Scrolled to the far right, so the screenshot shows the last columns of the footer.
    lines->dbgReport->horizontalScrollBar()->setValue(lines->dbgReport->horizontalScrollBar()->maximum());
    testing_support::saveScreenshot(lines, QStringLiteral("stockreports_movement_lines_footer"));
}

TEST_F(StockReportsTest, AMovementLineOpensTheDocumentItsTypeNames)
{
    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(lines, nullptr);
    queryMarch(lines);
    // Without a store condition the transfer DB-1 yields two lines, which makes five with RK-1,
    // BS-1 and XS-2.
    ASSERT_EQ(lines->dtsReport->rowCount(), 5) << "the transfer out of one store and into the other";
    // Marking a column does not sort the lines.
    const QStringList delivered = columnOf(lines, "OrderNO");
    // The header's signal is emitted directly instead of simulating a click. Afterwards there must
    // be no sort mark and the order must be the one the query delivered.
    emit lines->dbgReport->horizontalHeader()->sectionClicked(lines->dbgReport->columnOfField(QStringLiteral("Type")));
    EXPECT_TRUE(lines->dbgReport->sortMarks().empty());
    EXPECT_EQ(columnOf(lines, "OrderNO"), delivered);
    struct Case {
        const char* type;
        const char* number;
        const char* form;   // empty: nothing opens
    };
    // The type alone settles the form except for stocktakes, where the number's prefix decides: PD
    // goes to TfrmCKCheck and ZP to TfrmCKAllCheck. The padded 报损出库 shows that blanks around a
    // type are ignored. The numbers need no documents behind them, as just the form's name is
    // asked for.
    const Case cases[] = {
        {"进货收货", "RK-9", "TfrmCKJHOrder"},     {"进货退货", "RK-9", "TfrmCKJHOrder"},
        {"销售退货", "XS-9", "TfrmCKXSOrder"},     {"销售出货", "XS-9", "TfrmCKXSOrder"},
        {"调拨入库", "DB-9", "TfrmCKMove"},        {"调拨出库", "DB-9", "TfrmCKMove"},
        {"其他入库", "QT-9", "TfrmCKOtherInOut"},  {"其他出库", "QT-9", "TfrmCKOtherInOut"},
        {"组装入库", "ZZ-9", "TfrmCKCombine"},     {"组装出库", "ZZ-9", "TfrmCKCombine"},
        {"拆分入库", "CX-9", "TfrmCKDepart"},      {"拆分出库", "CX-9", "TfrmCKDepart"},
        {"盘盈入库", "PD-9", "TfrmCKCheck"},       {"盘盈入库", "ZP-9", "TfrmCKAllCheck"},
        {"盘亏出库", "PD-9", "TfrmCKCheck"},       {"盘亏出库", "ZP-9", "TfrmCKAllCheck"},
        {"期初录入", "QC-9", "TfrmInitStoreGoods"}, {"生产加工退料", "TL-9", "TfrmReturnMaterial"},
        {"生产加工验收入库", "YS-9", "TfrmSCInStoreOrder"}, {"生产加工领料", "LL-9", "TfrmSCTakeMaterial"},
        {"报损出库", "BS-9", "TfrmCKLose"},        {" 报损出库 ", "BS-9", "TfrmCKLose"},
        {"直接调价", "TJ-9", ""},
    };
    db::DataSet& rows = *lines->dtsReport;
    rows.first();
    // A single row serves for the whole table: its Type is overwritten in the data set for each
    // case, and the form is then read from that type together with PendingOrderNo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        rows.edit();
        // The types are Chinese and go through u(), while the numbers and form names are plain
        // ASCII, for which fromLatin1 is enough.
        rows.fieldByName(QStringLiteral("Type")).setAsString(u(c.type));
        rows.post();
        lines->PendingOrderNo = QString::fromLatin1(c.number);
        EXPECT_EQ(lines->DocumentFormOfRow(), QString::fromLatin1(c.form));
    }

    // A real line opens its document on its number in browse mode; a line of
    // a type no form takes opens nothing.
    lines->suiBtQuery->click();
    // DB-1 occurs twice and goTo stops at the first. Either would do, since both transfer types
    // lead to the same form.
    goTo(lines, "OrderNO", QStringLiteral("DB-1"));
    QWidget* move = drill(lines);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->objectName(), QStringLiteral("frmCKMove"));
    EXPECT_EQ(qobject_cast<forms::TfrmRoot*>(move)->request().orderNo, QStringLiteral("DB-1"));
    // The move must be gone before the next drill: drill() returns the first window the report
    // owns, so a remaining one would defeat the check for null at the end.
    delete ui::subWindowOf(move);
    testing_support::settle();
    goTo(lines, "OrderNO", QStringLiteral("BS-1"));
    // BS-1 would normally open the loss form. Changing just its type in the data set shows that
    // the type, not the number, keeps a window from opening.
    rows.edit();
    rows.fieldByName(QStringLiteral("Type")).setAsString(u("直接调价"));
    rows.post();
    EXPECT_EQ(drill(lines), nullptr);
}

TEST_F(StockReportsTest, TheStocktakeDetailOpensMethodOneForANumberWithPD)
{
    account.exec({
        "Insert Into CKCheck(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('PD-1','2024-03-02','S1','一号仓',1)",
        "Insert Into CKCheckDetail(OrderNo,SerialNo,GoodsNo,AccountQuantity,RealQuantity,Quantity,CKPrice,CKAmount) "
        "Values('PD-1',1,'G1',9,8,-1,2,-2)",
        "Insert Into CKWholeCheck(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('ZP-1','2024-03-03','S1','一号仓',1)",
        "Insert Into CKWholeCheckDetail(OrderNo,SerialNo,GoodsNo,AccountQuantity,RealQuantity,Quantity,CKPrice,CKAmount) "
        "Values('ZP-1',1,'G1',8,9,1,2,2)",
    });
    // No period is set and no query clicked: the report shows its rows on opening. Both kinds of
    // stocktake come in one list, in which only the number tells them apart.
    TfrmRootReport* checks = openReport(QStringLiteral("TfrmQryCKCheckDetail"));
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(columnOf(checks, "OrderNo"), (QStringList{"PD-1", "ZP-1"}));
    for (const auto& [number, form] : {std::pair{"PD-1", "frmCKCheck"}, std::pair{"ZP-1", "frmCKAllCheck"}}) {
        goTo(checks, "OrderNo", QString::fromLatin1(number));
        QWidget* document = drill(checks);
        ASSERT_NE(document, nullptr) << number;
        EXPECT_EQ(document->objectName(), QString::fromLatin1(form));
        // Closed before the next pass; otherwise drill() would find the PD-1 window again when
        // ZP-1 is opened.
        delete ui::subWindowOf(document);
        testing_support::settle();
    }
}

TEST_F(StockReportsTest, ParameterReportsRefuseAnInvalidDateAndRunNoQuery)
{
    for (const char* name : {"TfrmQryCKDetail", "TfrmQryCKTotal"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* report = openReport(QString::fromLatin1(name));
        ASSERT_NE(report, nullptr);
        // A valid query first, so that there are rows which a refused query could disturb.
        queryMarch(report);
        const int before = report->dtsReport->rowCount();
        EXPECT_GT(before, 0);
        // With this store a query that did run would show: the movement lines would fall from 5
        // rows to 1 and the summary from 3 to 1. An unchanged row count therefore means that no
        // new rows were fetched.
        panelEdit(report, "edtStoreName")->setText(u("二号仓"));
        // A well-formed text for a day that does not exist, so checking the pattern alone would
        // let it through.
        panelEdit(report, "DBBeginDateTime")->setText(QStringLiteral("2024-02-30"));
        script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
        report->suiBtQuery->click();
        EXPECT_EQ(report->dtsReport->rowCount(), before) << "the rows stay";
        // The queued answer being used up proves that the message was raised; an unchanged row
        // count alone could not tell a refusal from a click without effect.
        EXPECT_TRUE(script.allUsed());
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
}

TEST_F(StockReportsTest, ReportsWithoutPresetOpenOnAllRowsWithAnEmptyExplanation)
{
    // As the navigation form opens the alarms: no condition of its own.
    for (const char* name : {"TfrmQryCKGoodsLack", "TfrmQryCKOverTotal", "TfrmQryCKCurrStoreDetail",
                             "TfrmQryNewGoodsTotal", "TfrmQryStoreLotNo"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* report = openReport(QString::fromLatin1(name));
        ASSERT_NE(report, nullptr);
        // 1=1 is a condition that holds for every row, so the report filters nothing, and the
        // explanation line has nothing to say.
        EXPECT_EQ(report->UserCondition.trimmed(), QStringLiteral("1=1"));
        EXPECT_EQ(report->lblExplain->text(), QString());
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
    TfrmRootReport* lack = openReport(QStringLiteral("TfrmQryCKGoodsLack"));
    // G1 has a minimum of 20 and holds 7+3=10 over both stores, so it lacks 10.
    EXPECT_EQ(columnOf(lack, "GoodsCode"), QStringList{"SP1"});
    EXPECT_EQ(columnOf(lack, "NowQuantity"), QStringList{"10"});
    EXPECT_EQ(columnOf(lack, "LackQuantity"), QStringList{"10"});
    TfrmRootReport* over = openReport(QStringLiteral("TfrmQryCKOverTotal"));
    // G2 has a maximum of 1 and holds 4, so it is 3 over.
    EXPECT_EQ(columnOf(over, "GoodsCode"), QStringList{"SP2"});
    EXPECT_EQ(columnOf(over, "OverQuantity"), QStringList{"3"});
    // The 4 pieces of G2 lie in the first store, so limiting the report to the second leaves no
    // row.
    panelEdit(over, "edtStoreName")->setText(u("二号仓"));
    over->suiBtQuery->click();
    EXPECT_EQ(columnOf(over, "GoodsCode"), QStringList{}) << "none of it in that store";

    // The lot report's entry dates start empty: its first query adds no date.
    TfrmRootReport* lots = openReport(QStringLiteral("TfrmQryStoreLotNo"));
    EXPECT_EQ(panelEdit(lots, "edtBeginDate")->text(), QString());
    EXPECT_EQ(panelEdit(lots, "edtEndDate")->text(), QString());
    TfrmRootReport* current = openReport(QStringLiteral("TfrmQryCKCurrStoreDetail"));
    EXPECT_FALSE(current->bOtherC->isVisible()) << "时间段";
    EXPECT_EQ(columnOf(current, "Quantity"), (QStringList{"7", "3", "4"}));
}

TEST_F(StockReportsTest, CostColumnsShowOnlyToOperatorsWithTheCostRight)
{
    account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                   "Values('002','op2','张三','',0,0)"));
    // Gives op2 right type 001 on just the two modules the cases open. That lets the reports open
    // with rows while the cost columns stay masked.
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Select '002',ModuleID,'001' "
                                "From XTModule Where ModuleNo In ('frmQryCKMoveDetail','frmQryStoreLotNo')"));
    struct Case {
        const char* report;
        const char* column;
        const char* shown;
    };
    // The move's amount is 3 pieces at 2 = 6.00, and the lot's is 7 at 2 = 14.00. Amounts show two
    // decimals and prices four.
    const Case cases[] = {
        {"TfrmQryCKMoveDetail", "CKAmount", "6.00"},
        {"TfrmQryCKMoveDetail", "CKPrice", "2.0000"},
        // Worked out by the report, each shows the places of the column it
        // comes from, as the move's lines do.
        {"TfrmQryStoreLotNo", "CostPrice", "2.0000"},
        {"TfrmQryStoreLotNo", "Amount", "14.00"},
    };
    // The administrator's pass must come first: the login below switches the account for the rest
    // of the test, and nothing switches it back.
    for (const bool administrator : {true, false}) {
        if (!administrator)
            account.login(QStringLiteral("op2"));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.report) + " " + c.column + (administrator ? " with the right" : " without"));
            TfrmRootReport* report = openReport(QString::fromLatin1(c.report));
            ASSERT_NE(report, nullptr);
            db::DataSet& rows = *report->dtsReport;
            ASSERT_GT(rows.rowCount(), 0);
            // The mask replaces the displayed text; the row itself is still there, which the
            // assertion on the row count above makes sure of.
            EXPECT_EQ(rows.displayText(0, rows.fieldIndex(QString::fromLatin1(c.column))),
                      administrator ? QString::fromLatin1(c.shown) : QStringLiteral("******"));
            // Nor does a cell's editor (or a copy of it) show the value.
            ui::DataSetModel& cells = *report->dbgReport->dataModel();
            // For the clerk the model returns an invalid value for the edit role, not the mask's
            // text.
            EXPECT_EQ(cells.data(cells.index(0, cells.columnOfField(QString::fromLatin1(c.column))), Qt::EditRole).isValid(),
                      administrator);
            delete ui::subWindowOf(report);
            testing_support::settle();
        }
    }
}

// To a clerk without the cost right a masked column is no filter field of
// 高级查询, no sort key and no column of the export: a few filters or a
// sort would tell what the mask hides.
TEST_F(StockReportsTest, MaskedCostsAreNoFilterSortOrExportColumns)
{
    account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                   "Values('002','op2','张三','',0,0)"));
    // The cross join gives op2 one entry for each right type in XTsysRight on this module. The
    // costs stay hidden even so, so the masking checked here does not come from a missing entry
    // for one of those types.
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Select '002',m.ModuleID,r.RightTypeNo "
                                "From XTModule m, XTsysRight r Where m.ModuleNo='frmQryCKCurrStoreDetail'"));
    // These captions serve for both the filter's field list and the header of the export, so
    // renaming a column means changing them here.
    const QStringList costs{u("成本价"), u("库存金额")};
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "with the right" : "without");
        if (!administrator)
            account.login(QStringLiteral("op2"));
        TfrmRootReport* report = openReport(QStringLiteral("TfrmQryCKCurrStoreDetail"));
        ASSERT_NE(report, nullptr);
        ASSERT_GT(report->dtsReport->rowCount(), 0);

        QStringList offered;
        // Queued before the trigger, because the dialog runs modally and the test gets no control
        // until it closes. The handler collects the field names while the dialog is up and returns
        // 0, QDialog's Rejected, so no condition is applied.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            // If the form is not found inside the frame, the list stays empty and the size check
            // after the trigger fails.
            if (auto* dialog = frame.findChild<forms::TfrmFilterCondition*>())
                for (int i = 0; i < dialog->cmbFieldName->count(); ++i)
                    offered << dialog->cmbFieldName->itemText(i);
            return 0;
        });
        report->bQuery->trigger();
        testing_support::settle();
        // Guards the clerk's pass: an empty list would contain no cost column either and would
        // satisfy the checks below without proving anything.
        EXPECT_GT(offered.size(), costs.size()) << offered.join('|').toStdString();
        for (const QString& cost : costs)
            EXPECT_EQ(offered.contains(cost), administrator) << cost.toStdString();

        ui::DataGrid& grid = *report->dbgReport;
        emit grid.horizontalHeader()->sectionClicked(grid.columnOfField(QStringLiteral("CostPrice")));
        testing_support::settle();
        // The same click on the cost column must set a sort for the administrator and leave it
        // empty for the clerk.
        EXPECT_EQ(report->dtsReport->sort().isEmpty(), !administrator) << report->dtsReport->sort().toStdString();

        // Made anew in each pass and removed at its end, so the clerk's export cannot be mistaken
        // for the administrator's.
        QTemporaryDir dir;
        // The name is given without a suffix and read back as stock.xls, so the export has to add
        // the suffix itself.
        script.file(dir.filePath(QStringLiteral("stock")));
        report->bExcel->trigger();
        const std::vector<QStringList> cells = testing_support::readExportedCells(dir.filePath(QStringLiteral("stock.xls")));
        ASSERT_FALSE(cells.empty());
        // An ordinary column must be present, or the missing costs could simply come from an
        // export without headers.
        EXPECT_TRUE(cells.front().contains(u("商品编号"))) << cells.front().join('|').toStdString();
        for (const QString& cost : costs)
            EXPECT_EQ(cells.front().contains(cost), administrator) << cost.toStdString();
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockReportsTest, DrillingTwiceFromTheLossSummaryLeavesTheNewestDetailOpen)
{
    TfrmRootReport* losses = openReport(QStringLiteral("TfrmQryCKLoseTotal"));
    ASSERT_NE(losses, nullptr);
    ASSERT_EQ(columnOf(losses, "OrderNo"), QStringList{"BS-1"});
    QWidget* first = drill(losses);
    ASSERT_NE(first, nullptr);
    // A QPointer turns null once the widget is destroyed; a raw pointer could not show that the
    // window is gone.
    const QPointer<QWidget> firstDetail = first;
    QWidget* second = drill(losses);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(firstDetail.isNull()) << "the first detail is closed";
    int details = 0;
    // Counts by object name over the whole area rather than by owner, so a leftover detail is
    // found even if it no longer belongs to the report.
    for (QMdiSubWindow* sub : area.subWindowList())
        details += sub->widget() && sub->widget()->objectName() == QLatin1String("frmQryCKLoseDetail") ? 1 : 0;
    EXPECT_EQ(details, 1);
    EXPECT_EQ(columnOf(qobject_cast<TfrmRootReport*>(second), "OrderNo"), QStringList{"BS-1"});
}

// The document number stands in the frozen columns: a double click there
// opens the line's document as on any other cell, and a right click there
// opens the grid's menu.
TEST_F(StockReportsTest, TheFrozenDocumentNumberDrillsAndHasTheGridsMenu)
{
    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(lines, nullptr);
    ui::subWindowOf(lines)->resize(900, 500);
    queryMarch(lines);
    ui::DataGrid* grid = lines->dbgReport;
    QTableView* frozen = grid->frozenView();
    ASSERT_NE(frozen, nullptr);
    const int number = grid->columnOfField(QStringLiteral("OrderNO"));
    ASSERT_GE(number, 0);
    // The frozen view numbers its columns like the grid, so the same index serves for both; a
    // column that is not hidden there is one of the frozen ones.
    ASSERT_FALSE(frozen->isColumnHidden(number)) << "the document number is frozen";
    // Searches the grid's model, not the data set, because the mouse position below needs a row of
    // the view. If DB-1 is missing, the loop ends at the row count and the assertion stops the
    // test.
    int row = 0;
    while (row < grid->model()->rowCount() && grid->model()->index(row, number).data().toString() != QLatin1String("DB-1"))
        ++row;
    ASSERT_LT(row, grid->model()->rowCount());
    testing_support::saveScreenshot(lines, QStringLiteral("stockreports_frozen_number"));

    // In coordinates of the frozen viewport, which is also the widget the events are sent to.
    const QPoint at = frozen->visualRect(frozen->model()->index(row, number)).center();
    const auto mouse = [&](QEvent::Type type) {
        // On a release the button is named as the cause but is no longer among the buttons held,
        // as Qt reports it for a real mouse.
        QMouseEvent event(type, QPointF(at), frozen->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frozen->viewport(), &event);
    };
    // Qt delivers a double click as press, release, double click, release; the second press
    // arrives as the double click itself.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease})
        mouse(type);
    testing_support::settle();
    QWidget* opened = nullptr;
    // Looks for the window directly instead of calling drill(), which would start a drill of its
    // own and hide a double click that did nothing.
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub->widget() && ui::ownerOf(sub->widget()) == lines)
            opened = sub->widget();
    ASSERT_NE(opened, nullptr) << "the double click on the number opens its document";
    EXPECT_EQ(opened->objectName(), QStringLiteral("frmCKMove"));
    EXPECT_EQ(qobject_cast<forms::TfrmRoot*>(opened)->request().orderNo, QStringLiteral("DB-1"));
    delete ui::subWindowOf(opened);
    testing_support::settle();

    auto* menu = grid->findChild<QMenu*>(QStringLiteral("popGrid"));
    ASSERT_NE(menu, nullptr);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, frozen->viewport()->mapToGlobal(at));
    QApplication::sendEvent(frozen->viewport(), &rightClick);
    // sendEvent returns after the event has been handled, so the menu has to be open without
    // blocking at this point; the test then hides it itself.
    EXPECT_TRUE(menu->isVisible()) << "the grid's menu opens over the frozen cells";
    menu->hide();
}

// The movement lines take their period as parameters: 时间段 with the
// filter panel hidden runs them on that period as with the panel shown.
TEST_F(StockReportsTest, APeriodRunsTheMovementLinesWithTheirPanelHidden)
{
    TfrmRootReport* lines = openReport(QStringLiteral("TfrmQryCKDetail"));
    ASSERT_NE(lines, nullptr);
    queryMarch(lines);
    // Queued first, since switching to this mode raises the dialog; the check of allUsed at the
    // end confirms that it did.
    script.modal([](QDialog&) { return int(QDialog::Rejected); });   // 高级查询's conditions, left
    lines->SetQueryMode(true);
    ASSERT_TRUE(lines->pnlSimpleQuery->isHidden());
    // Blanks are stripped from a copy of the caption, so spacing inside the menu text does not
    // matter. With the server clock at 2024-03-05, last month is February, which differs from the
    // March period queried before.
    for (QAction* item : lines->pmPeriods->actions())
        if (item->text().remove(QLatin1Char(' ')) == u("上月"))
            item->trigger();
    testing_support::settle();
    QStringList february = columnOf(lines, "OrderNO");
    // Sorted so that the check does not depend on the order of the lines. QC-1 comes twice because
    // that opening document has one line for each of the two goods.
    february.sort();
    EXPECT_EQ(february, (QStringList{"QC-1", "QC-1", "XS-1"})) << "February's lines";
    EXPECT_TRUE(script.allUsed());
}
