// The template reports as a user runs them: the summary opens with its
// footer sums, queries by its panel, the advanced filter and its periods,
// drills into the detail report and from there into a line's document,
// prints and exports; the chart report follows its rows. The tests run on
// the template (its tables and rows loaded into the account).
#include "support/Text.h"
#include "framework/reports/tests/fixturereport/FxReports.h"

#include "common/FilterWhere.h"
#include "common/OpenForms.h"
#include "common/ProcessValues.h"
#include "forms/FilterCondition.h"
#include "forms/PrintMenu.h"
#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/files/TextCodec.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportWalk.h"
#include "support/Screenshots.h"
#include "support/TemplateModule.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QToolButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using framework::TfrmRootReport;

const QString ModuleFolder = QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/reports/tests/fixturereport");

using testing_support::u;

struct FxReportTest : testing_support::FormFixture {
    // The order matters: the base fixture supplies the account, loadModule() puts the template's
    // tables into it, and only then can the lines go into FxSale. registerModule() runs before
    // each test, so registering has to bear repetition.
    void SetUp() override
    {
        FormFixture::SetUp();
        testing_support::loadModule(account, ModuleFolder);
        fixturereport::registerModule();
        // Line, document, date, type, goods, client, quantity, amount, hidden.
        const char* lines[] = {
            "1,'SO-1','2024-03-01','工序交接单','G1','螺丝','甲',10,100,0",
            "2,'SO-2','2024-03-04','工序交接单','G1','螺丝','乙',2,20,0",
            "3,'SO-3','2024-02-10','进货订单','G2','螺母','甲',5,50,0",
            "4,'SO-4','2024-03-05','报损单','G2','螺母','乙',7,70,1",
            "5,'SO-5','2024-03-02','未知单','G3','垫圈','丙',1,5,0",
        };
        for (const char* line : lines)
            account.exec(u("Insert Into FxSale(LineNo,OrderNo,OrderDate,OrderType,GoodsNo,GoodsName,ClientName,"
                           "Quantity,Amount,Hidden) Values(") + u(line) + u(")"));
    }

    // Creates a window from its registered class name, shows it in the MDI area and lets it
    // settle, so that the rows of its opening query can be read at once. A name that yields no
    // Report is recorded as a failure and gives null. ASSERT_NE cannot stand in a function that
    // returns a value, so callers assert the pointer themselves.
    template <class Report = TfrmRootReport>
    Report* open(const QString& className)
    {
        auto* report = qobject_cast<Report*>(forms::createForm(className));
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        ui::showMdi(report);
        testing_support::settle();
        return report;
    }

    // Null when the panel has no control of that name, or when the control is no line edit, as
    // with the check box chkHidden. A call that uses the result directly relies on the name being
    // right.
    static QLineEdit* edit(TfrmRootReport* report, const char* name)
    {
        return qobject_cast<QLineEdit*>(report->filterControl(QString::fromLatin1(name)));
    }

    // A column of the report's rows, in row order, as text.
    static QStringList column(TfrmRootReport* report, const char* field)
    {
        QStringList values;
        db::DataSet& rows = *report->dtsReport;
        // Rows are addressed by index, so the loop needs no first() or next() on the cursor the
        // report itself uses. The texts carry the column's display format: a balance of 100 reads
        // "100.00".
        const int f = rows.fieldIndex(QString::fromLatin1(field));
        for (int r = 0; r < rows.recordCount(); ++r)
            values << rows.displayText(r, f);
        return values;
    }

    static double sum(TfrmRootReport* report, const char* field)
    {
        return report->dtsReport->sums({report->dtsReport->fieldIndex(QString::fromLatin1(field))}).at(0);
    }

    // Goes to the row whose column holds the value.
    static void goTo(TfrmRootReport* report, const char* field, const char* value)
    {
        // ASSERT_TRUE may stand here because goTo() returns nothing. A failed search ends only
        // this helper: the test is marked as failed but goes on with whatever row is current.
        ASSERT_TRUE(report->dtsReport->locate(QString::fromLatin1(field), db::Value(u(value))));
    }

    // The open forms of the MDI area with that object name.
    int openCount(const QString& name)
    {
        // Object names are the class names without their leading T: TfrmFxQrySaleDetail opens as
        // frmFxQrySaleDetail. A sub-window may hold no widget, so that is checked before the name
        // is read.
        int n = 0;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && sub->widget()->objectName() == name)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(FxReportTest, OpensOnItsFixedConditionWithFooterSumsOverEveryRow)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleTotal"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->MainTable, QStringLiteral("fxsale"));
    EXPECT_EQ(column(report, "GoodsNo"), (QStringList{"G1", "G2", "G3"})) << "the hidden line is never reported";
    EXPECT_TRUE(report->dbgReport->isFooterVisible());
    // The sums of the summed columns show the places of the columns they sum.
    EXPECT_EQ(report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("Amount"))), QStringLiteral("175.00"));
    EXPECT_EQ(report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("Quantity"))), QStringLiteral("18.0000"));
    // Checks for two decimals: from the point to the end there must be three characters, the point
    // and two digits. For G1's 120.00 that is 6 - 3.
    const QString cell = report->dtsReport->fieldByName(QStringLiteral("Amount")).displayText();
    EXPECT_EQ(cell.size() - cell.indexOf(QLatin1Char('.')), 3) << cell.toStdString();
    EXPECT_EQ(report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("GoodsNo"))), QString());
    EXPECT_EQ(report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("GoodsName"))), QStringLiteral("合计"))
        << "the first footer name is the column that shows the label";
    EXPECT_TRUE(report->tbB->isVisible()) << "明  细 of a summary";
    EXPECT_FALSE(report->tbC->isVisible());
    EXPECT_EQ(report->dbgReport->frozenColumns(), 2);

    auto* chart = open<framework::TfrmRootQryChart>(QStringLiteral("TfrmFxQrySaleChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->dbgReport->isFooterVisible()) << "a report without sum columns has no footer";

    report->bQuit->trigger();
    EXPECT_FALSE(report->dbgReport->isFooterVisible()) << "退出 switches the sums off";
}

// One window goes through the panel, the advanced filter and a failing query, so each step starts
// from the state the one before it left.
TEST_F(FxReportTest, TheQueryKeepsTheUsersConditionInsideTheFixedOne)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleTotal"));
    ASSERT_NE(report, nullptr);

    // The panel: a client.
    edit(report, "edtClient")->setText(u("甲"));
    report->suiBtQuery->click();
    EXPECT_EQ(column(report, "GoodsNo"), (QStringList{"G1", "G2"}));
    EXPECT_EQ(report->ConditionText, u("【客户 包含 甲】 "));
    EXPECT_EQ(report->lblExplain->text(), report->ConditionText);

    // An empty panel: every row, no explanation and no condition of the user's.
    edit(report, "edtClient")->clear();
    report->suiBtQuery->click();
    EXPECT_EQ(column(report, "GoodsNo"), (QStringList{"G1", "G2", "G3"}));
    EXPECT_EQ(report->ConditionText, QString());
    EXPECT_EQ(report->UserCondition, QString());

    // The advanced filter with an "或者" row: client 甲 or 乙. The hidden line of 乙 stays out.
    script.modal([&](QDialog& frame) {
        frame.show();
        // The form sits inside the frame that script.modal() passes in, so it is searched for as a
        // child. EXPECT_NE with a plain return is used because ASSERT_NE cannot leave a lambda
        // that returns a value.
        auto* dialog = frame.findChild<forms::TfrmFilterCondition*>();
        EXPECT_NE(dialog, nullptr);
        if (!dialog)
            return 0;
        // Each round adds one condition row, whose 或者 joins it to the row after it. The last row
        // has nothing to join, which is why the explanation below shows a single 或者 between two
        // conditions.
        for (const char* client : {"甲", "乙"}) {
            dialog->cmbFieldName->setCurrentIndex(dialog->cmbFieldName->findText(u("客户")));
            dialog->cmbOperator->setCurrentText(u("等于"));
            dialog->edtValue->setText(u(client));
            dialog->cmbAndOr->setCurrentText(u("或者"));
            dialog->suitbAdd->click();
        }
        dialog->suitbSave->click();
        return frame.result();
    });
    report->SetQueryMode(true);
    EXPECT_TRUE(report->pnlSimpleQuery->isHidden()) << "高级查询 hides the panel";
    EXPECT_EQ(sum(report, "Amount"), 170.0) << "甲 and 乙 without the hidden line (70)";
    EXPECT_EQ(report->ConditionText, u("【客户 等于 甲】 或者【客户 等于 乙】 "));
    report->SetQueryMode(false);
    EXPECT_FALSE(report->pnlSimpleQuery->isHidden());

    // A condition the server rejects: the rows are gone, the new explanation shows.
    report->FixedCondition = QStringLiteral(" NoSuchColumn=1 ");
    edit(report, "edtGoods")->setText(u("螺"));
    // The slot is called directly instead of through click(), because the exception has to reach
    // the macro and Qt does not support exceptions that pass through its signal delivery.
    EXPECT_ANY_THROW(report->suiBtQueryClick());
    EXPECT_FALSE(report->dtsReport->isOpen());
    EXPECT_EQ(report->lblExplain->text(), u("【商品名称 包含 螺】 "));
    EXPECT_TRUE(script.allUsed());
}

// What a period does depends on whether the panel is visible. Shown, the period works together
// with the panel's other edits; hidden, it leaves them out of the query. The menu positions follow
// the order of the periods, so 3 is this month and 4 last month.
TEST_F(FxReportTest, PeriodsFillThePanelOrNarrowByTheModulesDateFields)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleTotal"));
    ASSERT_NE(report, nullptr);

    // Panel shown: 本月 (server date 2024-03-05) fills the date boxes and queries.
    edit(report, "edtClient")->setText(u("乙"));
    report->pmPeriods->actions().at(3)->trigger();
    EXPECT_EQ(edit(report, "edtBeginDate")->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(edit(report, "edtEndDate")->text(), QStringLiteral("2024-03-31"));
    EXPECT_EQ(column(report, "GoodsNo"), QStringList{"G1"});
    const QString userCondition = report->UserCondition;

    // Panel hidden: 上月 narrows the fixed condition by the module's date field;
    // the user's condition stays as it was (a drill-down after it uses it).
    report->pnlSimpleQuery->setVisible(false);
    report->pmPeriods->actions().at(4)->trigger();
    EXPECT_EQ(column(report, "GoodsNo"), QStringList{"G2"}) << "February, every client";
    EXPECT_EQ(report->ConditionText, u("【时间段：上月】"));
    EXPECT_EQ(report->lblExplain->text(), u("【时间段：上月】"));
    EXPECT_EQ(report->UserCondition, userCondition);
}

// The chain runs from summary to detail to document, and each window owns the next. The detail's
// condition is made from the summary's last query and the key of its current row, so the summary
// has to stand on the right row before DrillDown() is called.
TEST_F(FxReportTest, SummaryDrillsIntoTheDetailWhichDrillsIntoTheDocument)
{
    TfrmRootReport* summary = open(QStringLiteral("TfrmFxQrySaleTotal"));
    ASSERT_NE(summary, nullptr);
    summary->suiBtQuery->click();   // an empty panel: the user's condition is " 1=1 "

    goTo(summary, "GoodsNo", "G1");
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmFxQrySaleDetail")));
    ASSERT_NE(detail, nullptr) << "the drill-down opens the detail report";
    EXPECT_EQ(column(detail, "LineNo"), (QStringList{"1", "2"}))
        << "the summary's condition and the key, not the detail's own (Quantity>=5)";
    EXPECT_EQ(ui::ownerOf(detail), summary);

    // With a date range and a client on the summary's panel.
    edit(summary, "edtBeginDate")->setText(QStringLiteral("2024-03-01"));
    edit(summary, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    edit(summary, "edtClient")->setText(u("乙"));
    summary->suiBtQuery->click();
    goTo(summary, "GoodsNo", "G1");
    summary->DrillDown(1);
    testing_support::settle();
    EXPECT_EQ(openCount(QStringLiteral("frmFxQrySaleDetail")), 1) << "the open detail is replaced";
    // The earlier detail window has been replaced, so its pointer must not be used any more; the
    // new window is looked up by name.
    detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmFxQrySaleDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(detail, "LineNo"), QStringList{"2"});
    EXPECT_EQ(detail->ConditionText, summary->ConditionText);
    EXPECT_EQ(edit(detail, "edtClient")->text(), u("乙")) << "the panel's values come along";

    // The detail's next 查询 runs on its own conditions and panel.
    edit(detail, "edtClient")->clear();
    detail->suiBtQuery->click();
    EXPECT_EQ(column(detail, "LineNo"), QStringList{"1"}) << "March, Quantity>=5";

    // From the line into its document, by the program's type name.
    goTo(detail, "LineNo", "1");
    detail->tbC->trigger();
    testing_support::settle();
    auto* document = qobject_cast<forms::TfrmRoot*>(ui::findMdiForm(QStringLiteral("frmSCMove")));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->request().orderNo, QStringLiteral("SO-1"));
    EXPECT_EQ(ui::ownerOf(document), detail);
    detail->DrillDown(2);
    testing_support::settle();
    EXPECT_EQ(openCount(QStringLiteral("frmSCMove")), 1) << "the open document window is replaced";

    // OpenDocumentByType() is given only the type, so the order number is placed in PendingOrderNo
    // beforehand. The answer for an unknown type is null, which callers have to expect.
    detail->PendingOrderNo = QStringLiteral("SO-5");
    EXPECT_EQ(detail->OpenDocumentByType(u("未知单")), nullptr) << "a type outside the table opens nothing";
    QWidget* stockOut = detail->OpenDocumentByType(u("采购退货出库单"));
    ASSERT_NE(stockOut, nullptr);
    EXPECT_EQ(stockOut->objectName(), QStringLiteral("frmCKJHOrder"));
    EXPECT_EQ(detail->OpenDocumentByType(u("采购收货入库单"))->objectName(), QStringLiteral("frmCKJHOrder"))
        << "both types open the same window";
    testing_support::settle();
    EXPECT_EQ(openCount(QStringLiteral("frmCKJHOrder")), 1);
}

// The detail takes two things from the current row: the keys for its condition and the texts for
// its panel. Without a current row both are empty but the window still opens, so a drill-down
// needs no check for rows first.
TEST_F(FxReportTest, DrillsByEveryKeyOfItsRowFillingTheDetailsEditsAndByEmptyKeysWhenEmpty)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleByClient"));
    ASSERT_NE(report, nullptr);
    // Line 1 (G1, 甲): G1 has a line of 乙 as well, which the second key leaves out.
    goTo(report, "LineNo", "1");
    report->DrillDown(report->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmFxQrySaleDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(column(detail, "LineNo"), QStringList{"1"});
    EXPECT_EQ(edit(detail, "edtGoods")->text(), u("螺丝")) << "filled from the row";
    // A key value's quotes are doubled inside the key text's own.
    EXPECT_EQ(report->DrillConditionFor(u(" And isnull(a.ClientName,'')='"), u("O'Neil")),
              u("( 1=1 ) And isnull(a.ClientName,'')='O''Neil'"));

    // An empty report still opens the detail, on empty keys: no rows.
    edit(report, "edtClient")->setText(u("无此客户"));
    report->suiBtQuery->click();
    ASSERT_TRUE(report->dtsReport->isEmpty());
    report->DrillDown(report->DrillMode);
    testing_support::settle();
    detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmFxQrySaleDetail")));
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->dtsReport->isEmpty());
    EXPECT_EQ(edit(detail, "edtGoods")->text(), QString());
}

TEST_F(FxReportTest, ChoosesTheDocumentByItsOwnTablesOfTypesAndPrefixes)
{
    account.exec(u("Insert Into FxSale(LineNo,OrderNo,OrderDate,OrderType,GoodsNo,GoodsName,ClientName,Quantity,Amount,"
                   "Hidden) Values(6,'XX-6','2024-03-03','进货订单','G1','螺丝','甲',1,1,0)"));
    account.exec(u("Insert Into FxSale(LineNo,OrderNo,OrderDate,OrderType,GoodsNo,GoodsName,ClientName,Quantity,Amount,"
                   "Hidden) Values(7,'PD-7','2024-03-03','报损单','G1','螺丝','甲',1,1,0)"));
    struct Case {
        const char* report;
        const char* line;
        const char* form;      // the window opened, empty: none
        const char* orderNo;
    };
    const Case cases[] = {
        {"TfrmFxQrySaleByType", "3", "frmCKJHOrder", "SO-3"},
        // The report's table, not the program's type names (工序交接单 would open frmSCMove).
        {"TfrmFxQrySaleByType", "1", "frmCKXSOrder", "SO-1"},
        {"TfrmFxQrySaleByType", "5", "", ""},            // a type its table does not list
        // A loss opens the stocktake of its kind by whether its number holds "PD".
        {"TfrmFxQrySaleByType", "7", "frmCKCheck", "PD-7"},
        {"TfrmFxQrySaleByType", "4", "frmCKAllCheck", "SO-4"},
        {"TfrmFxQrySaleByPrefix", "2", "frmCKXSOrder", "SO-2"},
        {"TfrmFxQrySaleByPrefix", "6", "", ""},          // a prefix its table does not list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + " line " + c.line);
        TfrmRootReport* report = open(QString::fromLatin1(c.report));
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(report->tbC->isVisible());
        goTo(report, "LineNo", c.line);
        report->DrillDown(report->DrillMode);
        testing_support::settle();
        // The windows are collected by owner and not by name, so that a window of the wrong kind
        // is noticed, and a second one as well.
        std::vector<QWidget*> opened;
        for (QMdiSubWindow* sub : area.subWindowList())
            if (sub->widget() && ui::ownerOf(sub->widget()) == report)
                opened.push_back(sub->widget());
        if (!*c.form) {
            EXPECT_TRUE(opened.empty());
        } else {
            ASSERT_EQ(opened.size(), 1u);
            auto* document = qobject_cast<forms::TfrmRoot*>(opened.front());
            ASSERT_NE(document, nullptr);
            EXPECT_EQ(document->objectName(), QString::fromLatin1(c.form));
            EXPECT_EQ(document->request().orderNo, QString::fromLatin1(c.orderNo));
        }
        // Deleting the sub-window frees the report in it, and the windows the report owns go with
        // it. The next case therefore starts without leftovers.
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
}

TEST_F(FxReportTest, TheButtonShownNeedNotBeTheDrillDowns)
{
    struct Case {
        const char* report;
        bool detailShown, documentShown;
        bool opensDetail;
    };
    const Case cases[] = {
        {"TfrmFxQryGoodsList", false, true, true},     // 单据 opens the detail report
        {"TfrmFxQryGoodsView", true, false, false},    // 明  细 does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        TfrmRootReport* report = open(QString::fromLatin1(c.report));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->tbB->isVisible(), c.detailShown);
        EXPECT_EQ(report->tbC->isVisible(), c.documentShown);
        goTo(report, "GoodsNo", "G2");
        (c.detailShown ? report->tbB : report->tbC)->trigger();
        testing_support::settle();
        auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmFxQrySaleDetail")));
        EXPECT_EQ(detail != nullptr, c.opensDetail);
        if (detail)
            EXPECT_EQ(column(detail, "LineNo"), (QStringList{"3", "4"}));
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
}

// The mask has to be applied each time the rows are opened, not once per window. Each user
// therefore gets two openings: the one made by open() and the one made by the query button at the
// end of the first round. Quantity is compared as well, to show that other columns keep their
// values.
TEST_F(FxReportTest, CostColumnsAreMaskedAfterEveryOpeningWithoutTheCostRight)
{
    account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                   "Values('002','op2','张三','',0,0)"));
    // The administrator comes first because the login is not undone: once op2 is logged in, the
    // rest of the test runs as the clerk.
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "clerk without the cost right");
        if (!administrator)
            account.login(QStringLiteral("op2"));
        TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleByType"));
        ASSERT_NE(report, nullptr);
        for (int opening = 0; opening < 2; ++opening) {
            db::DataSet& rows = *report->dtsReport;
            goTo(report, "LineNo", "1");
            // recNo() counts from 1 while displayText() takes a row index from 0, hence the 1
            // taken off.
            const int row = rows.recNo() - 1;
            EXPECT_EQ(rows.displayText(row, rows.fieldIndex(QStringLiteral("Amount"))),
                      administrator ? QStringLiteral("100.00") : QStringLiteral("******"));
            EXPECT_EQ(rows.displayText(row, rows.fieldIndex(QStringLiteral("Quantity"))), QStringLiteral("10.0000"));
            report->suiBtQuery->click();
        }
        delete ui::subWindowOf(report);
        testing_support::settle();
    }
}

// Opening also fills the two date boxes, so pressing the query button with nothing typed gives the
// same rows. Only the explanation changes, from the period's name to its dates. The month comes
// from the server's date, 2024-03-05, and not from the day the test runs.
TEST_F(FxReportTest, APeriodColumnOpensOnTheCurrentMonth)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleByPrefix"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(column(report, "LineNo"), (QStringList{"1", "2", "4", "5"})) << "March 2024 by the server's clock";
    EXPECT_EQ(report->lblExplain->text(), u("【 时间段:本月 】"));
    EXPECT_EQ(edit(report, "edtBeginDate")->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(edit(report, "edtEndDate")->text(), QStringLiteral("2024-03-31"));
    report->suiBtQuery->click();
    EXPECT_EQ(column(report, "LineNo"), (QStringList{"1", "2", "4", "5"}));
    EXPECT_EQ(report->ConditionText, u("【时间段：2024-03-01至2024-03-31】 "));

    // With the panel hidden a period narrows by the period column's date
    // field alone, not by every other date the report offers (here a date
    // forty days on).
    account.exec(u("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag) "
                   "Values('1199000101','frmFxQrySaleByPrefix','a.OrderDate','日期',3,2,0)"));
    account.exec(u("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag) "
                   "Values('1199000102','frmFxQrySaleByPrefix','DateAdd(day,40,a.OrderDate)','到期日',3,2,0)"));
    report->pnlSimpleQuery->setVisible(false);
    report->pmPeriods->actions().at(4)->trigger();
    EXPECT_EQ(column(report, "LineNo"), QStringList{"3"}) << "February by the document date";
}

namespace {

// A document window whose close question is answered No.
class KeepsOpen : public forms::TfrmRoot {
public:
    KeepsOpen() : TfrmRoot(QStringLiteral("frmCKLose")) {}

protected:
    // The false answer vetoes a close request. Deleting the sub-window sends no such request,
    // which is how the test can still remove this window at its end.
    bool FormCloseQuery() override { return false; }
};

} // namespace

// An open document of the same form is normally replaced by the next one. Here the first window
// refuses, so the second call, though for another order number, has to answer with that same
// window and make it the active one. A result that is not null is therefore no proof of a new
// window.
TEST_F(FxReportTest, ADocumentThatRefusesToCloseIsBroughtForwardNotDuplicated)
{
    forms::registerFormFactory(QStringLiteral("TfrmCKLose"), [] { return new KeepsOpen; });
    TfrmRootReport* detail = open(QStringLiteral("TfrmFxQrySaleDetail"));
    ASSERT_NE(detail, nullptr);
    detail->PendingOrderNo = QStringLiteral("SO-4");
    QWidget* first = detail->OpenDocumentByType(u("报损单"));
    testing_support::settle();
    detail->PendingOrderNo = QStringLiteral("SO-9");
    QWidget* second = detail->OpenDocumentByType(u("报损单"));
    testing_support::settle();
    EXPECT_EQ(second, first);
    EXPECT_EQ(openCount(QStringLiteral("frmCKLose")), 1);
    EXPECT_EQ(area.activeSubWindow() ? area.activeSubWindow()->widget() : nullptr, first);
    // The registration was made through a free function and does not end with the fixture object,
    // so the override is cleared here.
    forms::registerFormFactory(QStringLiteral("TfrmCKLose"), {});
    // Let it close at tear-down.
    delete ui::subWindowOf(first);
}

// A report closed (or freed) while a window it opened is still open: the
// window goes with it, and later changes of skin find nothing freed. Three
// rounds: a freed window still known to Qt is met once its memory is reused.
TEST_F(FxReportTest, AWindowOpenedByAReportGoesWithItAndTheSkinChangesAfter)
{
    struct Case {
        const char* report;
        const char* type;   // the document opened, or none for the report's own drill-down
        const char* opened;
        bool deleted;       // freed at once rather than closed by the user
    };
    const Case cases[] = {
        {"TfrmFxQrySaleTotal", nullptr, "frmFxQrySaleDetail", false},
        {"TfrmFxQrySaleTotal", nullptr, "frmFxQrySaleDetail", true},
        {"TfrmFxQrySaleDetail", "进货订单", "frmBuyOrder", false},
        {"TfrmFxQrySaleDetail", "进货订单", "frmBuyOrder", true},
        {"TfrmFxQrySaleDetail", "工序交接单", "frmSCMove", true},
    };
    for (int round = 0; round < 3; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.opened) + (c.deleted ? " deleted" : " closed"));
            // A QPointer turns null when its object is destroyed, so the checks below can tell a
            // freed window from a hidden one without touching its memory.
            QPointer<TfrmRootReport> report = open(QString::fromLatin1(c.report));
            ASSERT_TRUE(report);
            report->suiBtQuery->click();
            QPointer<QWidget> opened;
            if (c.type) {
                report->PendingOrderNo = QStringLiteral("SO-1");
                opened = report->OpenDocumentByType(u(c.type));
            } else {
                report->DrillDown(report->DrillMode);
                opened = ui::findMdiForm(QString::fromLatin1(c.opened));
            }
            testing_support::settle();
            ASSERT_TRUE(opened);
            ASSERT_EQ(opened->objectName(), QString::fromLatin1(c.opened));
            // Deleting the sub-window skips the close request, while closeForm() goes through it
            // and tells whether the window closed. The opened window has to go along in both
            // cases.
            if (c.deleted)
                delete ui::subWindowOf(report);
            else
                EXPECT_TRUE(ui::closeForm(report));
            testing_support::settle();
            EXPECT_TRUE(report.isNull());
            EXPECT_TRUE(opened.isNull()) << "freed with the report";
            EXPECT_TRUE(area.subWindowList().isEmpty());
            // This comes after both windows are gone, because a change of skin is what would reach
            // a window that is still registered after it was freed.
            testing_support::ProgramSkin skin;
        }
}

// Closing the report raises the question of the document it opened. Yes frees both windows; No
// frees the report alone, and the document stays open without an owner. Closing the report
// succeeds in either case.
TEST_F(FxReportTest, ADocumentWithUnsavedEditsAsksBeforeItGoesWithItsReport)
{
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        SCOPED_TRACE(answer == ui::Answer::Yes ? "yes" : "no");
        QPointer<TfrmRootReport> detail = open(QStringLiteral("TfrmFxQrySaleDetail"));
        ASSERT_TRUE(detail);
        detail->PendingOrderNo = QStringLiteral("SO-3");
        QPointer<QWidget> document = detail->OpenDocumentByType(u("进货订单"));
        testing_support::settle();
        ASSERT_TRUE(document);
        auto* add = document->findChild<QAction*>(QStringLiteral("bAdd"));
        ASSERT_NE(add, nullptr);
        add->trigger();
        testing_support::settle();

        // The answer is queued before the call that raises the question, since the message is
        // modal and the test could not answer it while waiting. allUsed() confirms later that the
        // question did come.
        script.answer(answer, u("数据没有保存，确实要退出吗？"));
        EXPECT_TRUE(ui::closeForm(detail));
        testing_support::settle();
        {
            // The inner block ends the skin object's life before the remaining checks. After the
            // answer No, the skin changes while the document is still open and its report already
            // freed.
            testing_support::ProgramSkin skin;
            testing_support::settle();
        }
        EXPECT_TRUE(script.allUsed()) << "the document asks once";
        EXPECT_TRUE(detail.isNull());
        if (answer == ui::Answer::Yes) {
            EXPECT_TRUE(document.isNull());
            continue;
        }
        ASSERT_TRUE(document) << "kept open with its edits";
        // The link to the owner has to be cleared, or it would point to the freed report. The
        // document is then an ordinary window that asks for itself when it is closed below.
        EXPECT_EQ(ui::ownerOf(document), nullptr);
        EXPECT_TRUE(document->isVisible());
        script.answer(ui::Answer::Yes, u("数据没有保存，确实要退出吗？"));
        EXPECT_TRUE(ui::closeForm(document));
        testing_support::settle();
        EXPECT_TRUE(document.isNull());
    }
}

namespace {

// A report that prints in an order of its own.
class SortedForPrint : public TfrmRootReport {
public:
    SortedForPrint() : TfrmRootReport(fixturereport::fxSetup(QStringLiteral("TfrmFxQrySaleDetail"))) {}
    void SetReportVariables(print::ReportVariables& variables) override
    {
        // A report variable holds an expression, so a text value carries quotes of its own inside
        // the string. The base class's version still runs afterwards, so this adds to it and does
        // not replace it.
        variables.set(QStringLiteral("StortStr"), QStringLiteral("'Amount DESC'"));
        TfrmRootReport::SetReportVariables(variables);
    }
};

} // namespace

TEST_F(FxReportTest, PrintsEveryRowWithItsVariablesAndExportsToXls)
{
    account.exec(u("Insert Into XTReport(ModuleNo,ReportName,IsDefault) Values('frmFxQrySaleDetail','明细打印',0)"));
    common::PreviewBeforePrint = false;
    auto* report = new SortedForPrint;
    ui::showMdi(report);
    testing_support::settle();
    report->FixedCondition = QStringLiteral(" a.Hidden=0 ");
    edit(report, "edtGoods")->setText(u("螺"));
    report->suiBtQuery->click();

    QString condition, printer;
    QStringList amounts;
    // The target gets the report by reference and copies out what the test needs while the call
    // lasts. It captures local variables, so the earlier target is put back right after printing.
    const auto previous = forms::SetDirectPrintTarget([&](const print::Report& printed) {
        condition = printed.variables().expression(u("查询条件"));
        printer = printed.variables().expression(u("打印员"));
        const print::ReportDataSource* rows = printed.dataSource();
        const int amount = rows->fieldNames().indexOf(QStringLiteral("Amount"));
        for (int r = 0; r < rows->rowCount(); ++r)
            amounts << rows->value(r, amount).toString();
    });
    QAction* item = nullptr;
    for (QAction* a : report->suiPrintMenu->actions())
        if (a->text() == u("明细打印"))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    forms::SetDirectPrintTarget(previous);
    EXPECT_EQ(condition, u("'【商品名称 包含 螺】 '"));
    EXPECT_EQ(printer, QLatin1Char('\'') + common::CurrentUserName + QLatin1Char('\''));
    // In line order the amounts would be 100, 20, 50, so this sequence shows that the sorting took
    // effect.
    EXPECT_EQ(amounts, (QStringList{"100", "50", "20"})) << "every row, in the order StortStr gives";

    // Export: the chosen name with ".xls", the grid's rows under its titles.
    QTemporaryDir dir;
    script.file(dir.filePath(QStringLiteral("lines")));
    report->bExcel->trigger();
    QFile file(dir.filePath(QStringLiteral("lines.xls")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QStringList texts;
    // Walks the file record by record: two bytes of type, two bytes of length, both little-endian,
    // then that many bytes of data. The loop stops when no whole header is left. Records of type
    // 0x0204 carry their text in GBK after eight leading bytes, so a length of 12 leaves 4 bytes,
    // which is two Chinese characters.
    for (int at = 0; at + 4 <= bytes.size();) {
        const quint16 type = qFromLittleEndian<quint16>(bytes.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
        if (type == 0x0204)
            texts << files::fromGbk(bytes.mid(at + 4 + 8, length - 8));
        at += 4 + length;
    }
    EXPECT_TRUE(texts.contains(u("单据编号")));
    EXPECT_TRUE(texts.contains(QStringLiteral("SO-1")));
    EXPECT_TRUE(texts.contains(QStringLiteral("SO-3")));
    EXPECT_FALSE(texts.contains(QStringLiteral("SO-5")));

    // An empty report prints nothing.
    edit(report, "edtGoods")->setText(u("无此商品"));
    report->suiBtQuery->click();
    script.answer(ui::Answer::Ok, u("没有可打印的数据！"));
    item->trigger();
    EXPECT_TRUE(script.allUsed());
}

// BuildFilterRows() turns the panel into condition rows and BuildFilterWhere() turns those into
// SQL; both are checked without showing the window. Controls are joined by column, so the two date
// boxes on a.OrderDate give one row, and an empty control gives none.
TEST_F(FxReportTest, ThePanelMakesOneRowPerColumnAndRangesByColumn)
{
    // fxSetup() returns the setup by value, so the controls added here do not reach the registered
    // report. Each control is given its object name because edit() finds it by that name.
    framework::ReportSetup setup = fixturereport::fxSetup(QStringLiteral("TfrmFxQrySaleTotal"));
    setup.filters.push_back(framework::FilterControl::edit(u("商品类别"), QStringLiteral("c.AutoCode"), u("商品类别"), 23, 10));
    setup.filters.back().objectName = QStringLiteral("edtGoodsType");
    setup.filters.push_back(framework::FilterControl::edit(u("数量"), QStringLiteral("a.Quantity"), u("数量"), 13));
    setup.filters.back().objectName = QStringLiteral("edtQuantity");
    setup.filters.push_back(framework::FilterControl::dateBox(u("审核日期"), QStringLiteral("a.CheckDate"), u("审核日期"), 33));
    setup.filters.back().objectName = QStringLiteral("edtCheckDate");
    TfrmRootReport report(setup);
    // Each row becomes one text made of column, operator, first value and shown value, such as
    // a.Quantity|大于|5|5. A new data set per call keeps rows of an earlier panel state out of the
    // result.
    auto rows = [&report] {
        QStringList out;
        db::DataSet set;
        report.BuildFilterRows(set);
        for (set.first(); !set.eof(); set.next())
            out << set.fieldByName(QStringLiteral("FieldsName")).asString() + QLatin1Char('|')
                    + set.fieldByName(QStringLiteral("Operator")).asString() + QLatin1Char('|')
                    + set.fieldByName(QStringLiteral("CValue1")).asString() + QLatin1Char('|')
                    + set.fieldByName(QStringLiteral("CValue")).asString();
        return out;
    };
    edit(&report, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    edit(&report, "edtBeginDate")->setText(QStringLiteral("2024-03-01"));
    edit(&report, "edtQuantity")->setText(QStringLiteral("5"));
    EXPECT_EQ(rows(), (QStringList{u("a.OrderDate|属于|2024-03-01|2024-03-01至2024-03-31"), u("a.Quantity|大于|5|5")}));

    edit(&report, "edtEndDate")->setText(QStringLiteral("2024-13-31"));   // no date: no part of the range
    edit(&report, "edtQuantity")->clear();
    EXPECT_EQ(rows(), QStringList{u("a.OrderDate|属于|2024-03-01|2024-03-01至")});
    {
        db::DataSet set;
        report.BuildFilterRows(set);
        // DateDiff(day, x, y) counts the days from x to y. An order of 2024-03-04 gives -3 and is
        // let in, one of 2024-02-10 gives 20 and is not, so <=0 means from that day on.
        EXPECT_EQ(common::BuildFilterWhere(set).where.trimmed(), QStringLiteral("and DateDiff(day,a.OrderDate,'2024-03-01')<=0"))
            << "one valid date compares that date only";
    }

    // A category filters by the path picked while its edit shows a name.
    edit(&report, "edtBeginDate")->clear();
    // The code is what filters, while the edit's text decides whether there is a row at all.
    // Typing over the name therefore changes nothing, but an emptied edit removes the row.
    report.GoodsTypeCode = QStringLiteral("0001");
    edit(&report, "edtGoodsType")->setText(u("紧固件"));
    EXPECT_EQ(rows(), QStringList{u("c.AutoCode|右包含|0001|0001")});
    edit(&report, "edtGoodsType")->setText(u("手打的名字"));
    EXPECT_EQ(rows(), QStringList{u("c.AutoCode|右包含|0001|0001")}) << "typed over: the earlier pick";
    edit(&report, "edtGoodsType")->clear();
    EXPECT_EQ(rows(), QStringList()) << "cleared by hand: no row";

    // A single day compares the day itself.
    edit(&report, "edtCheckDate")->setText(QStringLiteral("2024-03-05"));
    EXPECT_EQ(rows(), QStringList{u("a.CheckDate|等于|2024-03-05|2024-03-05")});
    db::DataSet set;
    report.BuildFilterRows(set);
    // Counting whole days makes the time of day irrelevant: 2024-03-05 17:30 still gives 0.
    EXPECT_EQ(common::BuildFilterWhere(set).where.trimmed(), QStringLiteral("and DateDiff(day,a.CheckDate,'2024-03-05')=0"));
}

// Bars and pie are made from the report's rows, so each way of querying again has to redraw them.
// DrillDown() has another meaning in this report: it toggles the grid, and the button's caption
// names what the next press will do.
TEST_F(FxReportTest, TheChartFollowsEveryQueryAndHidesTheGridInsteadOfDrilling)
{
    auto* chart = open<framework::TfrmRootQryChart>(QStringLiteral("TfrmFxQrySaleChart"));
    ASSERT_NE(chart, nullptr);
    chart->resize(900, 640);
    testing_support::settle();
    testing_support::settle();
    using Values = std::vector<std::pair<QString, double>>;
    // One bar per goods, with the totals of the summary: 螺丝 has 100+20, 螺母 has 50 without the
    // hidden 70, and 垫圈 has 5.
    EXPECT_EQ(chart->barValues(), (Values{{u("螺丝"), 120}, {u("螺母"), 50}, {u("垫圈"), 5}}));
    EXPECT_EQ(chart->pieValues().size(), 3u);
    EXPECT_EQ(chart->ChartTitle, u("样板销售图表"));
    testing_support::saveScreenshot(chart, QStringLiteral("report_chart"));

    edit(chart, "edtClient")->setText(u("甲"));
    chart->suiBtQuery->click();
    testing_support::settle();
    EXPECT_EQ(chart->barValues(), (Values{{u("螺丝"), 100}, {u("螺母"), 50}})) << "the query redraws the bars";
    EXPECT_EQ(chart->pieValues().size(), 2u) << "and the pie";
    chart->pmPeriods->actions().at(3)->trigger();   // 本月, panel shown
    testing_support::settle();
    EXPECT_EQ(chart->barValues(), (Values{{u("螺丝"), 100}})) << "a period redraws them too";

    EXPECT_EQ(chart->tbB->text(), u("隐藏网格"));
    chart->DrillDown(chart->DrillMode);   // as a double click on the grid does
    EXPECT_TRUE(chart->pnlGrid->isHidden());
    EXPECT_EQ(chart->tbB->text(), u("显示网格"));
    EXPECT_EQ(openCount(QStringLiteral("frmFxQrySaleDetail")), 0) << "no drill-down";
    chart->tbB->trigger();
    EXPECT_FALSE(chart->pnlGrid->isHidden());

    // 保存图形 writes the chart the type list shows.
    QTemporaryDir dir;
    chart->cmbChartType->setCurrentIndex(1);
    EXPECT_EQ(chart->pgcChart->currentIndex(), 1) << "the pie's page";
    script.file(dir.filePath(QStringLiteral("pie.bmp")));
    chart->btSaveChart->click();
    QImage saved(dir.filePath(QStringLiteral("pie.bmp")));
    // A file that was not written would load as a null image of size 0 by 0, so comparing the
    // sizes covers that failure too.
    EXPECT_EQ(saved.size(), chart->pgcChart->currentWidget()->size());
    EXPECT_TRUE(script.allUsed());
}

TEST_F(FxReportTest, PictureOfAReportWithItsPanel)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleDetail"));
    ASSERT_NE(report, nullptr);
    edit(report, "edtBeginDate")->setText(QStringLiteral("2024-02-01"));
    edit(report, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    report->FixedCondition = QStringLiteral(" 1=1 ");
    report->suiBtQuery->click();
    report->resize(980, 520);
    testing_support::settle();
    EXPECT_FALSE(testing_support::saveScreenshot(report, QStringLiteral("report_with_panel")).isEmpty());
}

TEST_F(FxReportTest, APeriodEndingTodayAndHiddenButtonsPanelsAndEdits)
{
    account.exec(u("Insert Into FxSale(LineNo,OrderNo,OrderDate,OrderType,GoodsNo,GoodsName,ClientName,Quantity,Amount,"
                   "Hidden) Values(6,'SO-6','2024-03-20','进货订单','G1','螺丝','甲',1,1,0)"));
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleToDate"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(column(report, "LineNo"), (QStringList{"1", "2", "4", "5"})) << "the month's first day to the server's day";
    EXPECT_EQ(edit(report, "edtEndDate")->text(), QStringLiteral("2024-03-05"));
    for (QAction* hidden : {report->bOtherC, report->bOtherB, report->bExcel})
        EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
    for (QAction* shown : {report->bQuery, report->bOtherA, report->bPrint})
        EXPECT_TRUE(shown->isVisible()) << shown->text().toStdString();
    EXPECT_TRUE(report->pnlQueryExplain->isHidden());
    EXPECT_FALSE(report->pnlSimpleQuery->isHidden());
    // The hidden edit stays out of sight but filters once code fills it.
    QLineEdit* client = edit(report, "edtClient");
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->isHidden());
    client->setText(u("乙"));
    report->suiBtQuery->click();
    EXPECT_EQ(column(report, "LineNo"), (QStringList{"2", "4"}));

    auto* chart = open<framework::TfrmRootQryChart>(QStringLiteral("TfrmFxQrySaleChartBare"));
    ASSERT_NE(chart, nullptr);
    for (QAction* hidden : {chart->bQuery, chart->bOtherC, chart->bOtherA, chart->bOtherB})
        EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
    EXPECT_TRUE(chart->pnlQueryExplain->isHidden());
    EXPECT_TRUE(chart->pnlSimpleQuery->isHidden());
    EXPECT_EQ(chart->LabelField, QStringLiteral("GoodsName"));
    EXPECT_EQ(chart->barValues().size(), 3u) << "the label and value columns come from the row";
}

// The query takes the panel's values as parameters, and the explanation is made from the same
// edits as they were typed. That is why edtClient is explained without filtering, and why the
// goods name is trimmed for the query but keeps its spaces in the explanation.
TEST_F(FxReportTest, AReportWithParametersTakesThemFromItsPanelWhichOnlyExplains)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleLedger"));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->bQuery->isVisible()) << "高级查询 is hidden";
    EXPECT_EQ(report->lblExplain->text(), QString()) << "no preset";
    auto* hiddenLines = qobject_cast<QCheckBox*>(report->filterControl(QStringLiteral("chkHidden")));
    ASSERT_NE(hiddenLines, nullptr);

    struct Case {
        const char *begin, *end, *goods, *minQty;
        bool withHidden;
        const char* client;          // the hidden edit, filled by code: explained, never filtering
        QStringList lines;           // in the template's order
        QStringList balances;        // the post-pass's running balance per goods
        const char* explain;
    };
    const Case cases[] = {
        {"2024-02-01", "2024-03-31", "", "", false, "", {"3", "1", "5", "2"}, {"50.00", "100.00", "5.00", "120.00"},
         "【时间段：2024-02-01至2024-03-31】 "},
        {"2024-03-01", "2024-03-31", "", "5", false, "", {"1"}, {"100.00"},
         "【时间段：2024-03-01至2024-03-31】 并且【最小数量 大于等于 5】 "},
        {"2024-03-01", "2024-03-31", "", "5", true, "", {"1", "4"}, {"100.00", "70.00"},
         "【时间段：2024-03-01至2024-03-31】 并且【最小数量 大于等于 5】 "},
        // A number that is none is Null: any quantity. A name is trimmed.
        {"2024-03-01", "2024-03-31", "  螺丝 ", "abc", false, "甲", {"1", "2"}, {"100.00", "120.00"},
         "【时间段：2024-03-01至2024-03-31】 并且【商品名称 包含   螺丝 】 并且【最小数量 大于等于 abc】 并且【客户 等于 甲】 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.explain);
        edit(report, "edtBeginDate")->setText(QString::fromLatin1(c.begin));
        edit(report, "edtEndDate")->setText(QString::fromLatin1(c.end));
        edit(report, "edtGoods")->setText(u(c.goods));
        edit(report, "edtMinQty")->setText(QString::fromLatin1(c.minQty));
        edit(report, "edtClient")->setText(u(c.client));
        hiddenLines->setChecked(c.withHidden);
        report->suiBtQuery->click();
        EXPECT_EQ(column(report, "LineNo"), c.lines);
        EXPECT_EQ(column(report, "Balance"), c.balances);
        EXPECT_EQ(report->lblExplain->text(), u(c.explain));
    }
    // 刷新 reads the same rows and runs the same pass over them.
    report->bOtherB->trigger();
    // Each pass starts its balances from zero, so a refresh gives 100 and 120 again and does not
    // carry on from the values shown before.
    EXPECT_EQ(column(report, "LineNo"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(report, "Balance"), (QStringList{"100.00", "120.00"}));

    // A missing or impossible date is refused and the rows stay.
    for (const char* end : {"", "2024-02-30"}) {
        SCOPED_TRACE(end);
        edit(report, "edtEndDate")->setText(QString::fromLatin1(end));
        // One answer is queued per round, for the message that the click raises. 2024-02-30 is
        // written like a date but names no day, so it is treated like an empty box.
        script.answer(ui::Answer::Ok, u("请选择开始日期和结束日期！"));
        report->suiBtQuery->click();
        EXPECT_EQ(column(report, "LineNo"), (QStringList{"1", "2"}));
    }
    EXPECT_TRUE(script.allUsed());

    // Marking a column does not sort the rows.
    edit(report, "edtEndDate")->setText(QStringLiteral("2024-03-31"));
    edit(report, "edtGoods")->clear();
    report->suiBtQuery->click();
    // The order is noted before the header's signal is sent by hand in place of a mouse click.
    // Sorting would leave the balances without meaning, since each one continues from the rows
    // above it.
    const QStringList delivered = column(report, "LineNo");
    emit report->dbgReport->horizontalHeader()->sectionClicked(report->dbgReport->columnOfField(QStringLiteral("Amount")));
    EXPECT_TRUE(report->dbgReport->sortMarks().empty());
    EXPECT_EQ(column(report, "LineNo"), delivered);

    // A report's own wording of the date check.
    framework::ReportSetup worded = fixturereport::fxSetup(QStringLiteral("TfrmFxQrySaleLedger"));
    worded.dateCheck = u("请输入查询的起止日期！");
    auto* own = new TfrmRootReport(worded);
    ui::showMdi(own);
    testing_support::settle();
    script.answer(ui::Answer::Ok, u("请输入查询的起止日期！"));
    own->suiBtQuery->click();

    // A report that checks no date takes a missing one as Null, and its
    // texts as typed.
    TfrmRootReport* any = open(QStringLiteral("TfrmFxQrySaleLedgerAll"));
    ASSERT_NE(any, nullptr);
    edit(any, "edtBeginDate")->setText(QStringLiteral("2024-03-02"));
    any->suiBtQuery->click();
    EXPECT_EQ(column(any, "LineNo"), (QStringList{"5", "2"}));
    edit(any, "edtGoods")->setText(u(" 螺丝"));
    any->suiBtQuery->click();
    EXPECT_EQ(column(any, "LineNo"), QStringList()) << "\" 螺丝\" as typed";
    EXPECT_TRUE(script.allUsed());
    report->resize(980, 520);
    testing_support::settle();
    testing_support::saveScreenshot(report, QStringLiteral("report_parameters"));
}

TEST_F(FxReportTest, APickerEditHasItsButtonBesideItOpeningItsPicker)
{
    TfrmRootReport* report = open(QStringLiteral("TfrmFxQrySaleTotal"));
    ASSERT_NE(report, nullptr);
    auto* button = report->pnlSimpleQuery->findChild<QToolButton*>(QStringLiteral("edtClientButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("......."));
    EXPECT_EQ(report->pnlSimpleQuery->findChild<QToolButton*>(QStringLiteral("edtGoodsButton")), nullptr)
        << "an edit without a picker has none";
    // The button and a double click open the same picker; cancelled, it empties the edit.
    QStringList pickers;
    const auto cancel = [&](QDialog& dialog) {
        pickers << dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    edit(report, "edtClient")->setText(u("甲"));
    script.modal(cancel);
    button->click();
    EXPECT_EQ(edit(report, "edtClient")->text(), QString());
    edit(report, "edtClient")->setText(u("甲"));
    script.modal(cancel);
    // The double click is built by hand and sent straight to the edit. sendEvent() delivers it
    // before returning and does not take ownership, so the event can live on the stack.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(edit(report, "edtClient"), &doubleClick);
    EXPECT_EQ(edit(report, "edtClient")->text(), QString());
    // The count is asserted before the two elements are read. The window titles serve to show that
    // both ways led to the same picker.
    ASSERT_EQ(pickers.size(), 2);
    EXPECT_EQ(pickers[0], pickers[1]);
    EXPECT_TRUE(script.allUsed());
}

// The sweep runs over the registered rows, so a report added to the table is tried here without a
// test of its own. The registry is checked first because a loop over no rows would walk nothing.
TEST_F(FxReportTest, EveryReportOfTheTableOpensQueriesAndDrills)
{
    testing_support::ReportWalk walk{area, QStringLiteral("fixturereport")};
    ASSERT_FALSE(framework::registeredReportRows().empty());
    for (const framework::ReportRow& row : framework::registeredReportRows())
        walk.walk(row);
    EXPECT_EQ(walk.pictured.size(), 5);
}
