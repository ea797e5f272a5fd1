// The production reports on an account whose documents the production
// modules' postings made: an audited master plan MP1 of 10 童车, an audited order SC1 of 10 童车 (21 钢管 on its
// material list, steps 下料 and an uncoded 检验), a material row typed
// without a product, an issue TK1 of 8 钢管, a return RT1 of 3, a stock-in
// IN1 of 4 童车, dispatches PG1 (下料, 6 to 张三) and PG2 (检验, 4), the
// work report the first one's audit wrote and the transfer that report's
// audit wrote. Every report opens, queries and drills on these rows; the
// figures are reckoned by hand; each kind of drill-down leads where it
// should.
#include "reports/productionreports/ProductionReportsModule.h"

#include "common/ProcessValues.h"
#include "forms/RootForm.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/reports/ReportTable.h"
#include "production/materials/MaterialDocument.h"
#include "production/materials/MaterialPostings.h"
#include "production/materials/tests/MaterialsFixture.h"
#include "production/plans/SCMPlan.h"
#include "production/shopfloor/ShopfloorPostings.h"
#include "production/shopfloor/tests/ShopfloorFixture.h"
#include "support/ReportProbe.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"

#include <QDateTime>
#include <QPointer>
#include <gtest/gtest.h>

// Declared by hand because the module's header offers just registerModule; the last test reads its
// list of reports from this text.
QString productionreportsReportTable();

namespace {

using framework::TfrmRootReport;
using testing_support::columnOf;
using testing_support::u;

// SetUp inserts this process without a ProcessCode, so the operator summary shows it under an
// empty key, and the cases below look it up with "".
const QString Inspecting = QStringLiteral("1111000009");   // a process without a code

// Builds one chain of documents before each test, running the real postings instead of typing the
// results into the tables. The order of SetUp matters: the order SC1 needs its process steps, the
// stock documents and dispatches need SC1, and the work report and the transfer exist only once
// the document before them has been audited. A changed quantity here changes the figures expected
// throughout the tests.
struct ProductionReportsTest : materialstest::MaterialsFixture {
    // Number of the work report that PG1's audit writes. The test does not choose it, so it is
    // read back from SCHB and stays empty if no report was written.
    QString workReport;
    // Number of the transfer written when that work report is audited, found through its CreatedBy
    // column.
    QString transfer;

    void SetUp() override
    {
        // The base fixture comes first, since the inserts below go through its account.
        MaterialsFixture::SetUp();
        // The shop-floor options are globals that outlive a test, so they are reset before the
        // documents are made, again at the end of SetUp and once more in TearDown.
        shopfloortest::ShopfloorFixture::resetOptions();
        account.exec(u("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','E1','张三')"));
        account.exec(u("Insert Into JBProcess(ProcessNo,ProcessName,StopFlag) Values('%1','检验',0)").arg(Inspecting));
        // The two steps must stand before SC1 is made. dispatch() later finds SC1's own steps by
        // the same PrcessSerial values, 10 for the coded process and 20 for the uncoded one.
        account.exec(QStringLiteral("Insert Into JBBOMProcess(OrderNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,WCenterNo,LabourRate,"
                                    "WorkTime) Values('BM-T',10,'%1',10,'%2','1111000001',1.5,2)")
                         .arg(bomfixture::Tricycle, bomfixture::Cutting));
        account.exec(QStringLiteral("Insert Into JBBOMProcess(OrderNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,WCenterNo,LabourRate,"
                                    "WorkTime) Values('BM-T',11,'%1',20,'%2','1111000001',1.5,2)")
                         .arg(bomfixture::Tricycle, Inspecting));
        // MP1 and SC1 are both for 10 but are not linked, which is why the plan report expects 0
        // taken from the plan and 10 still open.
        plan("MP1", 10);
        auditedOrder(QStringLiteral("SC1"), 10);
        // A material the line-list window added without a product.
        account.exec(QStringLiteral("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,GoodsNo,Quantity,TakeQty) "
                                    "Values('SC1','SC1-0-9',0,9,'%1',5,0)")
                         .arg(bomfixture::Bolt));

        // The issue is audited before the return, so 3 go back out of 8 already taken and the
        // material row SC1-1-1 ends at 5. The stock-in takes no material row and passes nullptr.
        stockDocument(materials::takeMaterialSetup(), "TK1", "S2", bomfixture::Tube, 8, "SC1-1-1");
        stockDocument(materials::returnMaterialSetup(), "RT1", "S2", bomfixture::Tube, 3, "SC1-1-1");
        stockDocument(materials::inStoreSetup(), "IN1", "S1", bomfixture::Tricycle, 4, nullptr);

        // PG1 runs with the automatic follow-ups switched on: its audit writes a work report, and
        // auditing that report writes a transfer. The options must be set before the dispatch is
        // audited, because the postings run inside dispatch().
        common::DispatchOverReceivedQty = true;
        common::ReportOverReceivedQty = true;
        common::AutoReportOnDispatch = true;
        common::AutoHandoverOnReport = true;
        dispatch("PG1", 10, 6);
        workReport = account.scalar("Select OrderNo From SCHB Where ProcessOrderNo='PG1'").toString();
        // The posting and the audit mark share one transaction, so the document is never left
        // posted but unmarked. The work report must be audited before the transfer can be looked
        // up, since it is this audit that creates it.
        inTransaction([&] {
            shopfloor::WorkReportPostings().audit(c(), workReport);
            audited("SCHB", workReport);
        });
        transfer = account.scalar("Select OrderNo From SCMove Where CreatedBy='" + workReport + "'").toString();
        inTransaction([&] {
            shopfloor::TransferPostings().audit(c(), transfer);
            audited("SCMove", transfer);
        });
        // Switched off before PG2, so its 4 pieces get no work report. That gives the reports a
        // dispatched line with 0 reported beside PG1's 6 of 6.
        common::AutoReportOnDispatch = false;
        dispatch("PG2", 20, 4);
        // The tests themselves then run on the default options and not on those that built the
        // chain.
        shopfloortest::ShopfloorFixture::resetOptions();
    }

    void TearDown() override
    {
        // Report windows are deleted before the base fixture is torn down, so none of them
        // outlives the account it reads from.
        shopfloortest::ShopfloorFixture::resetOptions();
        testing_support::deleteWindows(area);
        MaterialsFixture::TearDown();
    }

    // Sets the audit mark with a fixed user and date. The postings' audit() is called separately,
    // so each helper calls this right after it in the same transaction. The null QTime with a
    // valid date gives midnight, 2024-03-05 00:00.
    void audited(const char* table, const QString& orderNo)
    {
        framework::MarkAudited(c(), QString::fromLatin1(table), orderNo, QStringLiteral("Admin"), QDateTime(QDate(2024, 3, 5), QTime()));
    }

    // An audited master plan of 童车 for sales order XS9, saved and audited through its postings.
    void plan(const char* number, double quantity)
    {
        // The header starts with CheckFlag 0, as an unaudited document; the mark is set at the end
        // by audited().
        account.exec(u("Insert Into SCMPlan(OrderNo,OrderDate,Operator,DepartmentNo,DepartmentName,SaleORder,CheckFlag) "
                       "Values('%1','2024-03-01','Admin','D1','装配车间','XS9',0)").arg(QString::fromLatin1(number)));
        // Goods code and name are copied from JBGoods, so an unknown goods number would insert no
        // line at all. The arguments are chained because the quantity is a double, which the
        // overload taking several strings does not accept.
        account.exec(QStringLiteral("Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,EndDate) "
                                    "Select '%1',1,GoodsNo,GoodsCode,GoodsName,%2,'2024-03-05','2024-03-09' From JBGoods "
                                    "Where GoodsNo='%3'")
                         .arg(QString::fromLatin1(number))
                         .arg(quantity)
                         .arg(bomfixture::Tricycle));
        // saved() runs before audit(), the order in which a document passes through these steps.
        // Both work on rows already in the tables, so the inserts above have to come first.
        plans::SCMPlanPostings postings;
        inTransaction([&] {
            postings.saved(c(), QString::fromLatin1(number));
            postings.audit(c(), QString::fromLatin1(number));
            audited("SCMPlan", QString::fromLatin1(number));
        });
    }

    // A one-line stock document of SC1 as its window stores it, saved and
    // audited through its postings; autoOrderNo: the material row it takes.
    void stockDocument(const materials::MaterialDocumentSetup& setup, const char* number, const char* storeNo,
                       const QString& goodsNo, double quantity, const char* autoOrderNo)
    {
        // The schedule supplies the table names, which lets one helper serve the issue, the return
        // and the stock-in.
        const materials::MaterialSchedule& s = setup.schedule;
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), QString::fromLatin1(number));
        p.set(QStringLiteral("StoreNo"), QString::fromLatin1(storeNo));
        p.set(QStringLiteral("GoodsNo"), goodsNo);
        p.set(QStringLiteral("Quantity"), quantity);
        // A nullptr becomes a null value. The parameter is set in either case, but the detail
        // insert below names it only when a material row was given.
        p.set(QStringLiteral("AutoOrderNo"), autoOrderNo ? db::Value(QString::fromLatin1(autoOrderNo)) : db::Value());
        // Table names cannot be bound as parameters, so they are put into the text with arg()
        // while the values stay bound.
        c().execute(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                   "Values(:OrderNo,'2024-03-05',:StoreNo,'D1',0)")
                        .arg(s.mainTable),
                    &p);
        c().execute(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,RelatedOrderNo,"
                                   "OrderSerialNo%2) Select :OrderNo,1,GoodsNo,GoodsCode,GoodsName,:Quantity,'SC1',1%3 "
                                   "From JBGoods Where GoodsNo=:GoodsNo")
                        .arg(s.detailTable, autoOrderNo ? QStringLiteral(",AutoOrderNo") : QString(),
                             autoOrderNo ? QStringLiteral(",:AutoOrderNo") : QString()),
                    &p);
        materials::MaterialPostings postings(s);
        inTransaction([&] {
            postings.saved(c(), QString::fromLatin1(number));
            postings.audit(c(), QString::fromLatin1(number));
            // The byte array from toLatin1() is a temporary, but it lives until the call has
            // returned, so the pointer stays valid while audited() copies the name.
            audited(s.mainTable.toLatin1().constData(), QString::fromLatin1(number));
        });
    }

    // An audited dispatch to 张三 of SC1's step of that number, as its window stores it.
    void dispatch(const char* number, int prcessSerial, double quantity)
    {
        // A dispatch refers to the order's step by its AutoOrderNo, not by the step number. Serial
        // 10 or 20 is translated here; a number SC1 does not have would give an empty text.
        const QString step = account.scalar(QStringLiteral("Select AutoOrderNo From SCOrderProcess Where OrderNo='SC1' And "
                                                           "PrcessSerial=%1").arg(prcessSerial)).toString();
        // One line carries the whole quantity, so it equals TQuantity in the header below: 6 and 6
        // for PG1, 4 and 4 for PG2.
        account.exec(u("Insert Into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity,BeginDate,"
                       "EndDate) Values('%1',1,'E1','E1','张三',%2,'2024-03-05','2024-03-06')")
                         .arg(QString::fromLatin1(number))
                         .arg(quantity));
        account.exec(QStringLiteral("Insert Into SCProcess(OrderNo,OrderDate,AutoOrderNo,TQuantity,Operator,CheckFlag) "
                                    "Values('%1','2024-03-05','%2',%3,'Admin',0)")
                         .arg(QString::fromLatin1(number), step)
                         .arg(quantity));
        shopfloor::DispatchPostings postings;
        // With AutoReportOnDispatch on, this transaction also produces the work report that SetUp
        // looks up afterwards.
        inTransaction([&] {
            postings.saved(c(), QString::fromLatin1(number));
            postings.audit(c(), QString::fromLatin1(number));
            audited("SCProcess", QString::fromLatin1(number));
        });
    }
};

} // namespace

// Each case opens one report, picks a row by a key column and compares some of its columns with
// figures worked out from SetUp. The rows go through the report's real query, so a wrong join or
// sum shows up as a wrong figure here.
TEST_F(ProductionReportsTest, TheSummariesAddUpTheDocuments)
{
    // 5 螺栓 promised out of 成品库, none there.
    account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,WillOutQty) Values('%1','S1',0,5)").arg(bomfixture::Bolt));
    // The texts in expected stand in the same order as columns, one for each; adding a column
    // means adding its figure at the same place.
    const struct {
        const char* report;
        const char* keyColumn;
        const char* key;
        std::vector<const char*> columns;
        QStringList expected;
    } cases[] = {
        // 10 童车 planned, no order taken from the plan yet.
        {"TfrmQrySCPlanFinish", "OrderNo", "MP1", {"Quantity", "HasSCQty", "HasNotSCQty"}, {"10", "0", "10"}},
        {"TfrmQrySCMPTotal", "OrderNo", "MP1", {"SaleOrder", "DepartmentName", "Quantity"}, {"XS9", "装配车间", "10"}},
        // 8 钢管 issued, 3 returned: production kept 5.
        {"TfrmQrySCTakeGoodsTotal", "GoodsCode", "YL01", {"TakeQuantity", "ReTakeQuantity", "TotalQuantity"}, {"8", "3", "5"}},
        {"TfrmQrySCTakeDepGoodsTotal", "GoodsCode", "YL01", {"DepartmentName", "TotalQuantity"}, {"装配车间", "5"}},
        {"TfrmQryTakeMateriTotal", "OrderNo", "TK1", {"StoreName", "Quantity"}, {"原料库", "8"}},
        {"TfrmQrySCInStoreTotal", "OrderNo", "IN1", {"StoreName", "DepartmentName", "Quantity"}, {"成品库", "装配车间", "4"}},
        {"TfrmQrySCInStoreGoodsTotal", "GoodsCode", "CP02", {"Quantity"}, {"4"}},
        {"TfrmQrySCOrderFinish", "OrderNo", "SC1", {"Quantity", "InStoreQty", "NotInQty"}, {"10", "4", "6"}},
        // 21 钢管 for 10 童车 (2 each, 5 % loss), 5 of them kept.
        {"TfrmQrySCMaterial", "GoodsCode", "YL01", {"Type", "Quantity", "TakeQty", "NotTakeQty"}, {"生产", "21", "5", "16"}},
        // 张三: 6 dispatched on 下料 and reported by the work report; 4 on 检验, not reported.
        {"TfrmQryPGEmlpoyeeTotal", "ProcessCode", "P01", {"EmployeeCode", "Quantity", "EmployeeHBQTy"}, {"E1", "6", "6"}},
        {"TfrmQryPGEmlpoyeeTotal", "ProcessCode", "", {"EmployeeCode", "Quantity", "EmployeeHBQTy"}, {"E1", "4", "0"}},
        {"TfrmQrySCProcessDFinish", "OrderNo", "PG1", {"Quantity", "EmployeeHBQTy", "EmployeeHBHGQty"}, {"6", "6", "6"}},
        // The shortages open on every row, without a period.
        {"TfrmQryMaterialTotal", "GoodsCode", "YL04", {"Quantity", "WillOutQty", "ShortQty"}, {"0", "5", "5"}},
    };
    // Each case gets a fresh window and closes it afterwards, so no filter or row position carries
    // over to the next one, even when two cases use the same report.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.report) + " " + k.key);
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(k.report));
        // A report that does not open ends the whole test here, because the lines below use the
        // pointer.
        ASSERT_NE(report, nullptr);
        // A report with a period field must open with a condition already set, and one without
        // must open with none. The shortage report is the case without a period.
        EXPECT_EQ(report->ConditionText.isEmpty(), report->setup().periodField.isEmpty());
        // An empty key is a real value to look for, not a wildcard: it finds the row of the
        // uncoded process with 4 dispatched and 0 reported.
        EXPECT_EQ(testing_support::rowOf(report, k.keyColumn, QString::fromUtf8(k.key), k.columns), k.expected)
            << "the row of " << k.key;
        testing_support::deleteWindows(area);
    }
}

// Both lines of PG3 have the same dispatch, employee and process, so only the line number tells
// them apart. A join on dispatch and employee alone would credit the 8 reported to each line.
TEST_F(ProductionReportsTest, AWorkReportCountsOnlyOnTheDispatchLineItReports)
{
    // PG3 gives 张三 two lines on 下料, 10 and 4; the work report HB-T reports
    // 8, 7 of them qualified, on the first line alone.
    const QString step =
        account.scalar("Select AutoOrderNo From SCOrderProcess Where OrderNo='SC1' And PrcessSerial=10").toString();
    // These rows are typed with CheckFlag 1 and no postings run, so the figures depend on the
    // report queries alone. The header's 14 is the sum of the two lines, 10 and 4.
    account.exec(QStringLiteral("Insert Into SCProcess(OrderNo,OrderDate,AutoOrderNo,TQuantity,Operator,CheckFlag) "
                                "Values('PG3','2024-03-05','%1',14,'Admin',1)").arg(step));
    account.exec(u("Insert Into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity) "
                   "Values('PG3',1,'E1','E1','张三',10)"));
    account.exec(u("Insert Into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity) "
                   "Values('PG3',2,'E1','E1','张三',4)"));
    account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,ProcessOrderNo,AutoOrder,CheckFlag) "
                                "Values('HB-T','2024-03-05','PG3','%1',1)").arg(step));
    account.exec(u("Insert Into SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity,QualifiedQty,"
                   "RelatedOrder,RelatedSerialNo) Values('HB-T',1,'E1','E1','张三',8,7,'PG3',1)"));

    // Dispatched / reported / qualified, per row of PG3.
    const auto lines = [](TfrmRootReport* report) {
        // The columns are read as parallel lists, where the same index means the same row. PG1 and
        // PG2 appear in these reports too, hence the filter on PG3.
        QStringList found;
        const QStringList numbers = columnOf(report, "OrderNo");
        const QStringList quantities = columnOf(report, "Quantity");
        const QStringList reported = columnOf(report, "EmployeeHBQTy");
        const QStringList qualified = columnOf(report, "EmployeeHBHGQty");
        for (int r = 0; r < numbers.size(); ++r)
            if (numbers[r] == QLatin1String("PG3"))
                found << quantities[r] + QLatin1Char('/') + reported[r] + QLatin1Char('/') + qualified[r];
        return found;
    };
    // Both reports list dispatch lines and must agree, so one expectation serves the two of them.
    for (const char* name : {"TfrmQrySCProcessDFinish", "TfrmQryPGEmlpoyeeDetail"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(name));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(lines(report), (QStringList{"10/8/7", "4/0/0"}));
        testing_support::deleteWindows(area);
    }
    // The summary adds PG1's 6 reported 6 to them.
    TfrmRootReport* total = testing_support::openReport(QStringLiteral("TfrmQryPGEmlpoyeeTotal"));
    ASSERT_NE(total, nullptr);
    // Dispatched is 6 + 10 + 4 = 20, reported 6 + 8 = 14 and qualified 6 + 7 = 13. Counting the
    // work report on both lines of PG3 would give 22 reported instead. PG2 stays out because its
    // process has no code.
    EXPECT_EQ(testing_support::rowOf(total, "ProcessCode", QStringLiteral("P01"),
                                     {"Quantity", "EmployeeHBQTy", "EmployeeHBHGQty"}),
              (QStringList{"20", "14", "13"}));
}

// Follows a drill-down from the summary row into the detail, then checks that the texts left in
// the detail's panel are good enough to repeat the query by hand.
TEST_F(ProductionReportsTest, TheStockInSummaryWritesTheRowIntoTheDetailsPanel)
{
    // Kept in scope to the end of the test, so it still exists when the screenshot is taken.
    testing_support::ProgramSkin skin;
    TfrmRootReport* summary = testing_support::openReport(QStringLiteral("TfrmQrySCInStoreTotal"));
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(testing_support::goToRow(summary, "OrderNo", QStringLiteral("IN1")));
    // The cast gives null both when nothing opened and when the window is not a report, so the one
    // assertion below covers both.
    auto* detail = qobject_cast<TfrmRootReport*>(testing_support::drillRow(area, summary));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->objectName(), QStringLiteral("frmQrySCInStoreDetail"));
    // The panel must hold the row's number, department and store, since the click on the query
    // button further down reads its conditions from these edits.
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtOrderNo")->text(), QStringLiteral("IN1"));
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtDepartmentName")->text(), u("装配车间"));
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtStore")->text(), u("成品库"));
    EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{"IN1"});
    EXPECT_EQ(columnOf(detail, "Quantity"), QStringList{"4"});
    // Its own query then runs on what was written there.
    detail->suiBtQuery->click();
    testing_support::settle();
    EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{"IN1"});

    TfrmRootReport* goods = testing_support::openReport(QStringLiteral("TfrmQrySCTakeGoodsTotal"));
    ASSERT_NE(goods, nullptr);
    // Issued and returned show their places like what production kept.
    ASSERT_TRUE(testing_support::goToRow(goods, "GoodsCode", QStringLiteral("YL01")));
    // displayText() gives the field as the grid shows it, with four decimals, whereas the summary
    // test above compares the plain 8, 3 and 5.
    EXPECT_EQ(goods->dtsReport->fieldByName(QStringLiteral("TakeQuantity")).displayText(), QStringLiteral("8.0000"));
    EXPECT_EQ(goods->dtsReport->fieldByName(QStringLiteral("ReTakeQuantity")).displayText(), QStringLiteral("3.0000"));
    EXPECT_EQ(goods->dtsReport->fieldByName(QStringLiteral("TotalQuantity")).displayText(), QStringLiteral("5.0000"));
    // The size is fixed and the events are handled before the picture is taken, so that it shows
    // the finished layout.
    goods->resize(1000, 400);
    testing_support::settle();
    testing_support::saveScreenshot(goods, QStringLiteral("productionreports_take_goods_total"));
}

// The report is queried in two ways, by its preset condition on opening and by its panel
// afterwards. The two conditions name the date column differently, and both have to work on the
// same query.
TEST_F(ProductionReportsTest, TheDispatchFinishDetailOpensOnTheBareDateAndQueriesOnTheDispatchsColumns)
{
    TfrmRootReport* report = testing_support::openReport(QStringLiteral("TfrmQrySCProcessDFinish"));
    ASSERT_NE(report, nullptr);
    // Both dispatches are dated 2024-03-05 and fall within the preset period, so the two rows show
    // that opening alone already ran the query.
    EXPECT_EQ(columnOf(report, "OrderNo"), (QStringList{"PG1", "PG2"})) << "the preset on OrderDate";
    testing_support::panelEdit(report, "edtOrderNo")->setText(QStringLiteral("PG2"));
    report->suiBtQuery->click();
    testing_support::settle();
    EXPECT_EQ(columnOf(report, "OrderNo"), QStringList{"PG2"}) << "e.OrderDate and e.OrderNo";
    // The number typed must also appear in the condition text, not just in its effect on the rows.
    EXPECT_TRUE(report->ConditionText.contains(QStringLiteral("PG2")));
}

// The two edits get different texts, so swapping them or copying one into both would fail the
// checks on the detail.
TEST_F(ProductionReportsTest, ThePlanSummaryHandsEachOfItsTwoNumberEditsToItsOwnInTheDetail)
{
    TfrmRootReport* summary = testing_support::openReport(QStringLiteral("TfrmQrySCMPTotal"));
    ASSERT_NE(summary, nullptr);
    testing_support::panelEdit(summary, "suiEdtOrderNo")->setText(QStringLiteral("MP"));
    testing_support::panelEdit(summary, "suiEdtSaleOrder")->setText(QStringLiteral("01"));
    // The summary is queried before the drill-down, so the typed texts have gone through its own
    // query when the detail takes them over.
    summary->suiBtQuery->click();
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(testing_support::drillRow(area, summary));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtOrderNo")->text(), QStringLiteral("MP"));
    EXPECT_EQ(testing_support::panelEdit(detail, "suiEdtSaleOrder")->text(), QStringLiteral("01"));
}

// Covers where a drill-down may lead: a detail report, a document window or nowhere. The target
// can depend on the report, as with the transfers, or on the row, as with the issue lines, where
// the Type column decides.
TEST_F(ProductionReportsTest, EachRowDrillsWhereItsKindLeads)
{
    // Both numbers were generated during SetUp, so the table takes them from the fixture.
    const QString hb = workReport;
    const QString move = transfer;
    const struct {
        const char* report;
        char button;             // 'C' 单据, 'B' 明  细
        const char* column;      // the row chosen by this column's text
        QString text;
        const char* opened;      // the window's name; empty: none
        QString orderNo;         // a document's number, or the detail's only number
        // Expected line number in the request for a document; it is 1 only for the material list,
        // which opens on one line of the order.
        int serialNo;
    } cases[] = {
        // Summaries showing 单据 still open their detail.
        {"TfrmQrySCOrderTotal", 'C', "OrderNo", "SC1", "frmQrySCOrderDetail", "SC1", 0},
        {"TfrmQrySCProcessTotal", 'C', "OrderNo", "PG1", "frmQrySCProcessDetail", "PG1", 0},
        {"TfrmQrySCHBTotal", 'C', "OrderNo", hb, "frmQrySCHBDetail", hb, 0},
        // The transfers open the transfer itself.
        {"TfrmQrySCMoveTotal", 'B', "OrderNo", move, "frmSCMove", move, 0},
        {"TfrmQrySCMoveDetail", 'C', "OrderNo", move, "frmSCMove", move, 0},
        // The workshop summaries show 明  细 and open nothing.
        {"TfrmQrySCTakeDepGoodsTotal", 'B', "GoodsCode", "YL01", "", "", 0},
        {"TfrmQrySCInStoreDepTotal", 'B', "GoodsCode", "CP02", "", "", 0},
        // The issue lines by goods open the document their type names.
        {"TfrmQrySCTakeGoodsDetail", 'C', "Type", u("领料单"), "frmSCTakeMaterial", "TK1", 0},
        {"TfrmQrySCTakeGoodsDetail", 'C', "Type", u("退料单"), "frmReturnMaterial", "RT1", 0},
        // A product's material opens its order line's list; one without a product nothing.
        {"TfrmQrySCMaterial", 'C', "GoodsCode", "YL01", "frmSCOrderMaterial", "SC1", 1},
        {"TfrmQrySCMaterial", 'C', "GoodsCode", "YL04", "", "", 0},
        // The operator's row on the uncoded process: only that dispatch's line.
        {"TfrmQryPGEmlpoyeeTotal", 'B', "ProcessCode", "", "frmQryPGEmlpoyeeDetail", "PG2", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.report) + " " + k.text.toStdString());
        TfrmRootReport* report = testing_support::openReport(QString::fromLatin1(k.report));
        ASSERT_NE(report, nullptr);
        // Checks that the button the case names is the visible one; the button shown and the place
        // the drill leads to are set independently of each other.
        EXPECT_TRUE((k.button == 'C' ? report->tbC : report->tbB)->isVisible());
        ASSERT_TRUE(testing_support::goToRow(report, k.column, k.text));
        QWidget* opened = testing_support::drillRow(area, report);
        // An empty name means the drill must open nothing, so even a wrong window counts as a
        // failure.
        if (!*k.opened) {
            EXPECT_EQ(opened, nullptr);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->objectName(), QString::fromLatin1(k.opened));
            // A detail report is judged by the rows it shows, a document by the request it was
            // opened with.
            if (auto* detail = qobject_cast<TfrmRootReport*>(opened)) {
                // The list must hold exactly this one number. For the uncoded process that means
                // PG2 without PG1, so the empty code has to restrict the detail too.
                EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{k.orderNo});
            } else if (auto* document = qobject_cast<forms::TfrmRoot*>(opened)) {
                EXPECT_EQ(document->request().orderNo, k.orderNo);
                EXPECT_EQ(document->request().serialNo, k.serialNo);
            }
        }
        testing_support::deleteWindows(area);
    }
}

// Having the report's rights is not enough to open the material list from it; the list asks for
// the rights of the production order. The same drill is tried by one user before and after that
// grant.
TEST_F(ProductionReportsTest, AMaterialListOpensByDrillDownOnlyWithTheProductionOrdersRights)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    // The two tables are joined without a condition, so the user gets each right type for the
    // named module. A module name that is not in XTModule would grant nothing.
    const auto grant = [&](const char* moduleNo) {
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) "
                                    "Select '002',ModuleID,RightTypeNo From XTModule,XTSysRight Where ModuleNo='%1'")
                         .arg(QString::fromLatin1(moduleNo)));
    };
    grant("frmQrySCMaterial");
    // The login comes after the first grant, while the order's rights are added later in the loop
    // without a new login and must still take effect.
    account.login(QStringLiteral("op2"));
    // The refused round has to come first, because rights are only added and never taken away
    // again.
    for (const bool orderRights : {false, true}) {
        SCOPED_TRACE(orderRights ? "with the order's rights" : "with the report's rights only");
        if (orderRights)
            grant("frmSCOrder");
        TfrmRootReport* report = testing_support::openReport(QStringLiteral("TfrmQrySCMaterial"));
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(testing_support::goToRow(report, "GoodsCode", QStringLiteral("YL01")));
        // The answer is queued before the drill, since the message appears while the drill is
        // running.
        if (!orderRights)
            script.answer(ui::Answer::Ok, u("对不起！您没有权限使用该功能，请与系统管理员联系!"));
        // The refused window may already be deleted when it is looked at. A QPointer turns null
        // then, where a plain pointer would dangle.
        QPointer<QWidget> opened = testing_support::drillRow(area, report);
        testing_support::settle();
        testing_support::settle();
        // The window must be gone without the order's rights and still there with them.
        EXPECT_EQ(opened.isNull(), !orderRights) << "the material list closes before anything is changed";
        if (orderRights) {
            auto* list = qobject_cast<forms::TfrmRoot*>(opened.data());
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->objectName(), QStringLiteral("frmSCOrderMaterial"));
            EXPECT_FALSE(list->NoRight);
        }
        testing_support::deleteWindows(area);
    }
    // Shows that the refusal message really appeared in the first round and did not go unasked.
    EXPECT_TRUE(script.allUsed());
}

// The list of reports comes from the table itself, so a report added there is walked without any
// change to this test.
TEST_F(ProductionReportsTest, EveryProductionReportOpensQueriesAndDrillsOnRealRows)
{
    // An empty number means the automatic chain in SetUp broke, and the work report and transfer
    // reports would then have no rows to drill on.
    ASSERT_FALSE(workReport.isEmpty()) << "the dispatch's audit wrote its work report";
    ASSERT_FALSE(transfer.isEmpty()) << "the work report's audit wrote its transfer";
    testing_support::ReportWalk walk{area, QStringLiteral("productionreports")};
    for (const framework::ReportRow& row : framework::readReportTable(productionreportsReportTable()))
        walk.walk(row);
}
