// The quality inspection reports on a real account: two purchase
// inspections of March, a stock inspection, and a purchase, a production and
// an outsourcing order each with a line still partly waiting for inspection.
// Every report opens, queries and drills on these rows; an inspection summary
// drills into the lines of the row's inspection with its panel handed over;
// the waiting lines open their orders; the summaries by goods open nothing.
#include "reports/inspectionreports/InspectionReportsModule.h"

#include "forms/RootForm.h"
#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

QString inspectionreportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::u;
using testing_support::openReport;
using testing_support::columnOf;
using testing_support::panelEdit;

// All tests share the rows inserted here and take their expected numbers from them, so a changed
// quantity or an added line can move the expectations of several tests at once.
struct InspectionReportsTest : testing_support::FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        // Server clock: 2024-03-05.
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','CK1','一号仓')",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('P1','GYS1','甲供应商')",
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','BM1','质检部')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','YG1','王五')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','SP1','螺丝')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G2','SP2','垫圈')",
            // Purchase inspections: ZJ-1 by 王五 of 质检部 with two lines, ZJ-2 by nobody.
            "Insert Into ZJJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,StoreName,DepartmentName,EmployeeName,CheckFlag) "
            "Values('ZJ-1','2024-03-02','P1','S1','一号仓','质检部','王五',1)",
            "Insert Into ZJJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CJQuantity,QualifiedQty,UnQualifiedQty) "
            "Values('ZJ-1',1,'G1','SP1','螺丝',4,2,3,1)",
            "Insert Into ZJJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CJQuantity,QualifiedQty,UnQualifiedQty) "
            "Values('ZJ-1',2,'G2','SP2','垫圈',6,1,6,0)",
            "Insert Into ZJJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,StoreName,CheckFlag) Values('ZJ-2','2024-03-03','P1','S1','一号仓',1)",
            "Insert Into ZJJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CJQuantity,QualifiedQty,UnQualifiedQty) "
            "Values('ZJ-2',1,'G1','SP1','螺丝',2,2,2,0)",
            "Insert Into ZJCKCheck(OrderNo,OrderDate,StoreNo,StoreName,DepartmentName,EmployeeName,CheckFlag) "
            "Values('KZ-1','2024-03-04','S1','一号仓','质检部','王五',1)",
            "Insert Into ZJCKCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,QualifiedQty,UnQualifiedQty) "
            "Values('KZ-1',1,'G1','SP1','螺丝',5,4,1)",
            // Orders whose lines are to be inspected: 10 ordered, 4 inspected, 3 of them passed.
            "Insert Into JHOrder(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,DepartmentNo,DepartmentName,CheckFlag,QtyCheckFlag) "
            "Values('CG-1','2024-03-01','P1','甲供应商','S1','一号仓','D1','质检部',1,1)",
            "Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CGQtyCheck,QtyCheckOK,HasChQty,HGQty) "
            "Values('CG-1',1,'G1','SP1','螺丝',10,'抽检',1,4,3)",
            "Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CGQtyCheck,QtyCheckOK,HasChQty,HGQty) "
            "Values('CG-1',2,'G2','SP2','垫圈',5,'免检',1,0,0)",
            "Insert Into SCOrder(OrderNo,OrderDate,StoreNo,StoreName,DepartmentNo,DepartmentName,CheckFlag,QtyCheckFlag) "
            "Values('SC-1','2024-03-01','S1','一号仓','D1','质检部',1,1)",
            "Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,SCQtyCheck,QtyCheckOK,HasChQty,HGQty) "
            "Values('SC-1',1,'G1','SP1','螺丝',8,'全检',1,2,2)",
            "Insert Into WWOrder(OrderNo,OrderDate,SupplierNo,SupplierName,StoreNo,StoreName,DepartmentNo,CheckFlag,QtyCheckFlag) "
            "Values('WW-1','2024-03-01','P1','甲供应商','S1','一号仓','D1',1,1)",
            "Insert Into WWOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,WWQtyCheck,QtyCheckOK,HasChQty,HGQty) "
            "Values('WW-1',1,'G2','SP2','垫圈',6,'抽检',1,6,5)",
        });
    }

    // The window the report's 单据 button opened on its current row.
    QWidget* drill(TfrmRootReport* report)
    {
        // The drill takes the data set's current row, so a test that wants a certain row must
        // query down to it or move there first. The window list is read only after the events have
        // settled.
        report->DrillDown(report->DrillMode);
        testing_support::settle();
        // The opened window is recognised by its owner, not by being new or active. A report that
        // has already opened one window may therefore get that one back from a second call.
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == report)
                return sub->widget();
        // Null means that this report owns no open window; the summaries by goods are tested by
        // it.
        return nullptr;
    }
};

} // namespace

TEST_F(InspectionReportsTest, EveryInspectionReportOpensQueriesAndDrillsOnRealRows)
{
    testing_support::ReportWalk walk{area, QStringLiteral("inspectionreports")};
    const std::vector<framework::ReportRow> rows = framework::readReportTable(inspectionreportsReportTable());
    // Guards the loop as well: with an empty table it would check nothing and still pass. A report
    // added to the table or taken from it has to change this number.
    EXPECT_EQ(rows.size(), 17u);
    for (const framework::ReportRow& row : rows) {
        walk.walk(row);
        // The mode is checked on the table's row itself, apart from what the walk does with the
        // open window.
        EXPECT_EQ(row.setup.drillMode, 2) << row.className.toStdString() << ": 单据 shows on all of them";
    }
}

TEST_F(InspectionReportsTest, ASummaryRowOpensTheLinesOfItsInspectionWithThePanelHandedOver)
{
    TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryZJJHCheckTotal"));
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->tbC->isVisible()) << "单据";
    EXPECT_EQ(columnOf(summary, "OrderNo"), (QStringList{"ZJ-1", "ZJ-2"}));
    // One row for each inspection, its lines added up: ZJ-1 has 4 + 6 = 10, ZJ-2 has its single
    // line of 2.
    EXPECT_EQ(columnOf(summary, "Quantity"), (QStringList{"10", "2"}));
    // The number is matched in part, and ZJ alone would keep both inspections. The department and
    // the employee, which ZJ-2 lacks, bring it down to ZJ-1.
    panelEdit(summary, "suiEdtOrderNo")->setText(QStringLiteral("ZJ"));
    panelEdit(summary, "suiEdit1")->setText(u("质检部"));
    panelEdit(summary, "suiEdit2")->setText(u("王五"));
    summary->suiBtQuery->click();
    // An ASSERT, because the drill below works on the current row, which must be ZJ-1.
    ASSERT_EQ(columnOf(summary, "OrderNo"), QStringList{"ZJ-1"});
    summary->resize(1000, 400);

    auto* detail = qobject_cast<TfrmRootReport*>(drill(summary));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), QStringLiteral("frmQryZJJHCheckDetail"));
    // The detail has a row for each line, so the number of the one inspection comes twice, once
    // for each goods.
    EXPECT_EQ(columnOf(detail, "OrderNo"), (QStringList{"ZJ-1", "ZJ-1"}));
    EXPECT_EQ(columnOf(detail, "GoodsCode"), (QStringList{"SP1", "SP2"}));
    // The detail explains itself with the condition of the summary it was opened from.
    EXPECT_EQ(detail->lblExplain->text(), summary->ConditionText);
    // No date was typed in this test: the two dates are those the summary's panel opened with, the
    // first and last day of the server clock's month, March 2024. They must be handed over like
    // the typed texts.
    const std::pair<const char*, QString> handed[] = {
        {"dtBeginDate", QStringLiteral("2024-03-01")}, {"dtEndDate", QStringLiteral("2024-03-31")},
        {"suiEdtOrderNo", QStringLiteral("ZJ")},       {"suiEdit1", u("质检部")},
        {"suiEdit2", u("王五")},
    };
    // Both panels name their edits alike, so each text is looked up in the detail under the name
    // it was typed into in the summary.
    for (const auto& [name, text] : handed)
        EXPECT_EQ(panelEdit(detail, name)->text(), text) << name;
    detail->resize(1000, 400);
    testing_support::settle();
    testing_support::saveScreenshot(ui::subWindowOf(summary), QStringLiteral("inspectionreports_summary"));
    testing_support::saveScreenshot(ui::subWindowOf(detail), QStringLiteral("inspectionreports_summary_detail"));

    // The detail's row opens the inspection.
    QWidget* inspection = drill(detail);
    // This drill starts from the detail, so the window found is owned by the detail and not by the
    // summary. It is a document this time, no longer a report.
    ASSERT_NE(inspection, nullptr);
    EXPECT_EQ(inspection->objectName(), QStringLiteral("frmZJJHCheck"));
    // The document gets the number of the row it was opened from in its request.
    EXPECT_EQ(qobject_cast<forms::TfrmRoot*>(inspection)->request().orderNo, QStringLiteral("ZJ-1"));

    // The stock inspection's summary hands its store over too.
    TfrmRootReport* stock = openReport(QStringLiteral("TfrmQryZJCKCheckTotal"));
    // Only the store is typed here, an edit the handed list above does not cover.
    panelEdit(stock, "suiEdtStore")->setText(u("一号仓"));
    stock->suiBtQuery->click();
    auto* stockLines = qobject_cast<TfrmRootReport*>(drill(stock));
    ASSERT_NE(stockLines, nullptr);
    EXPECT_EQ(panelEdit(stockLines, "suiEdtStore")->text(), u("一号仓"));
    EXPECT_EQ(columnOf(stockLines, "OrderNo"), QStringList{"KZ-1"});
}

TEST_F(InspectionReportsTest, AnEmptySummaryOpensItsDetailWithNoRows)
{
    TfrmRootReport* summary = openReport(QStringLiteral("TfrmQryZJJHCheckTotal"));
    ASSERT_NE(summary, nullptr);
    // No stored number contains NONE, so the summary has no current row when the drill comes.
    panelEdit(summary, "suiEdtOrderNo")->setText(QStringLiteral("NONE"));
    summary->suiBtQuery->click();
    ASSERT_TRUE(summary->dtsReport->isEmpty());
    // A summary without rows must still open its detail, where a drill that needs a current row
    // would have returned null.
    auto* detail = qobject_cast<TfrmRootReport*>(drill(summary));
    ASSERT_NE(detail, nullptr);
    // Checked apart from the emptiness: the detail's query must have run and found nothing, not
    // merely been left out.
    EXPECT_TRUE(detail->dtsReport->isOpen());
    EXPECT_TRUE(detail->dtsReport->isEmpty());
}

TEST_F(InspectionReportsTest, AWaitingLineOpensTheOrderItWaitsOnInBrowseMode)
{
    // One report of waiting lines with the order, the document window and the waiting quantity
    // expected of it; the quantity is text, as columnOf gives texts.
    struct Case {
        const char* report;
        const char* number;
        const char* form;
        const char* waiting;
    };
    // The outsourcing order has no case here, since nothing of it waits; its report is checked
    // after the loop.
    const Case cases[] = {
        {"TfrmQryBuyDCheck", "CG-1", "frmBuyOrder", "6"},
        {"TfrmQrySCDCheck", "SC-1", "frmSCOrder", "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        TfrmRootReport* lines = openReport(QString::fromLatin1(c.report));
        ASSERT_NE(lines, nullptr);
        // CG-1 has two lines but must come only once: its 垫圈 line needs no inspection.
        EXPECT_EQ(columnOf(lines, "OrderNo"), QStringList{QString::fromLatin1(c.number)}) << "免检 lines do not wait";
        EXPECT_EQ(columnOf(lines, "DCheckQty"), QStringList{QString::fromLatin1(c.waiting)});
        QWidget* order = drill(lines);
        ASSERT_NE(order, nullptr);
        // The three reports share one way of drilling, so the object name shows that the order
        // opened in its own kind of window and not in another's.
        EXPECT_EQ(order->objectName(), QString::fromLatin1(c.form));
        auto* document = qobject_cast<forms::TfrmRoot*>(order);
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(document->request().orderNo, QString::fromLatin1(c.number));
    }
    TfrmRootReport* outsourced = openReport(QStringLiteral("TfrmQryWWDCheck"));
    // All 6 of WW-1 are inspected though only 5 passed: a rejected piece counts as inspected and
    // does not wait again.
    EXPECT_TRUE(outsourced->dtsReport->isEmpty()) << "wholly inspected";
}

TEST_F(InspectionReportsTest, TheSummariesByGoodsShowTheirButtonAndOpenNothing)
{
    for (const char* name : {"TfrmQryBuyDCheckTotal", "TfrmQrySCDCheckTotal", "TfrmQryWWDCheckTotal", "TfrmQryCKDCheckTotal"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* report = openReport(QString::fromLatin1(name));
        ASSERT_NE(report, nullptr);
        // There must be a row to drill on, or opening nothing would prove nothing. The outsourcing
        // summary has one too, although WW-1 has no quantity left waiting.
        EXPECT_FALSE(report->dtsReport->isEmpty());
        EXPECT_TRUE(report->tbC->isVisible()) << "单据";
        report->tbC->trigger();
        testing_support::settle();
        // drill() searches for any window the report owns, so this one check also catches a window
        // opened by the button just before.
        EXPECT_EQ(drill(report), nullptr) << "neither the button nor a double click opens anything";
        // The report is a child of its sub window and is deleted with it, so the pointer must not
        // be used after this line.
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
    TfrmRootReport* bought = openReport(QStringLiteral("TfrmQryBuyDCheckTotal"));
    // Only the 螺丝 line of CG-1 counts; the 垫圈 line, marked 免检, stays out of the summary as well.
    EXPECT_EQ(columnOf(bought, "GoodsCode"), QStringList{"SP1"});
    EXPECT_EQ(columnOf(bought, "HGQty"), QStringList{"3"});
    // Inspected less passed: 4 - 3 = 1. The figures follow the order's line and not the
    // inspections ZJ-1 and ZJ-2, which together passed 5 of this goods.
    EXPECT_EQ(columnOf(bought, "UnHGQty"), QStringList{"1"});
}
