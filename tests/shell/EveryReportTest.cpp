// Every report the program registers, walked on the demonstration account
// with documents of each area: opened as the menu opens it, its default
// query run, its footer and drill-key columns found, 刷新 pressed on an
// emptied and a reversed period, one row drilled and its explanation
// checked; one picture per family. The reports that build their own grids
// are pressed 刷新 on the same broken periods. A report added to a module's
// table of reports joins the walk by itself.
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "shell/ModuleRegistry.h"
#include "support/CostingDocuments.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "platform/ui/FormHost.h"
#include "support/ReportWalk.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

struct EveryReportTest : ::testing::Test {
    testing_support::AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    QMdiArea area;
    testing_support::ScriptedDialogs script;

    void SetUp() override
    {
        area.resize(1100, 700);
        area.show();
        ui::setMdiArea(&area);
        shell::registerModules();
        // Documents of the month (server date 2024-03-05) in purchasing, sales and the stores.
        account.exec({
            "Insert Into JHOrder(OrderNo,OrderDate,CheckFlag) Values('JH-T1','2024-03-02',0)",
            "Insert Into XSOrder(OrderNo,OrderDate,CheckFlag) Values('XS-T1','2024-03-03',1)",
            "Insert Into CKMove(OrderNo,OrderDate,CheckFlag) Values('DB-T1','2024-03-04',0)",
        });
        testing_support::addApprovedCostCalculation(account, script);
    }

    void TearDown() override
    {
        area.closeAllSubWindows();
        testing_support::settle();
        ui::setMdiArea(nullptr);
    }
};

} // namespace

TEST_F(EveryReportTest, EveryRegisteredReportOpensQueriesAndDrills)
{
    testing_support::ReportWalk walk{area, QStringLiteral("every_report")};
    ASSERT_FALSE(framework::registeredReportRows().empty());
    for (const framework::ReportRow& row : framework::registeredReportRows())
        walk.walk(row);
}

TEST_F(EveryReportTest, TheReportsThatBuildTheirGridsRefreshTheirLastGrid)
{
    for (const char* name : {"TfrmQryJDProcess", "TfrmQryProOPDetail"}) {
        SCOPED_TRACE(name);
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QString::fromLatin1(name)));
        ASSERT_NE(report, nullptr);
        ui::showMdi(report);
        testing_support::settle();
        testing_support::ReportWalk::refreshesTheLastQuery(*report);
        testing_support::deleteWindows(area, ui::subWindowOf(report));
    }
}

// 时间段 with the filter panel hidden narrows a report by its advanced-query
// date fields: every report with a period column (those taking their period
// as parameters aside) has that column among them.
TEST_F(EveryReportTest, EveryReportWithAPeriodColumnHasItsDateField)
{
    QStringList missing;
    for (const framework::ReportRow& row : framework::registeredReportRows()) {
        const framework::ReportSetup& s = row.setup;
        if (s.periodField.trimmed().isEmpty() || s.parameterVariant())
            continue;
        const QString column = s.periodField.section(QLatin1Char('.'), -1).trimmed();
        bool found = false;
        for (const QString& field :
             testing_support::columnOf(account.connection(),
                                       QStringLiteral("Select FieldsName From XTFCondition Where DataType=3 And TypeValue=2 "
                                                      "And ModuleNo='%1'").arg(s.formName)))
            found = found || field.section(QLatin1Char('.'), -1).trimmed().compare(column, Qt::CaseInsensitive) == 0;
        if (!found)
            missing << row.className;
    }
    EXPECT_EQ(missing, QStringList());
}

// The purchase summary by goods, its panel hidden: 本年 covers the year,
// 上月 leaves out the month's receipt.
TEST_F(EveryReportTest, APeriodNarrowsASummaryWhoseFilterPanelIsHidden)
{
    auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryCKGoodsTotal")));
    ASSERT_NE(report, nullptr);
    ui::showMdi(report);
    testing_support::settle();
    script.modal([](QDialog&) { return int(QDialog::Rejected); });   // 高级查询's conditions, left
    report->SetQueryMode(true);   // the panel hidden
    ASSERT_TRUE(report->pnlSimpleQuery->isHidden());
    const auto periodItem = [&](const char* name) {
        for (QAction* item : report->pmPeriods->actions())
            if (item->text().remove(QLatin1Char(' ')) == QString::fromUtf8(name))
                return item;
        return static_cast<QAction*>(nullptr);
    };
    periodItem("上年")->trigger();
    EXPECT_EQ(report->lblExplain->text(), QStringLiteral("【时间段：上年】"));
    const QString lastYear = report->dtsReport->commandText();
    periodItem("本年")->trigger();
    EXPECT_EQ(report->lblExplain->text(), QStringLiteral("【时间段：本年】"));
    EXPECT_NE(report->dtsReport->commandText(), lastYear) << "each period its own rows";
    testing_support::deleteWindows(area, ui::subWindowOf(report));
}
