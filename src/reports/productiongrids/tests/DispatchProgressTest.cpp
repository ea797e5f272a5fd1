// The dispatch progress grid on a fixture of dispatches and work reports:
// its blocks per employee and per line with their day columns and totals,
// the first grid by document date and later ones by planned start, the
// period's checks, the panel's filters and the advanced query, and one block
// per planned date of an employee with each block's own quantities.
#include "reports/productiongrids/ProductionGridsModule.h"
#include "reports/productiongrids/QryJDProcess.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "production/shopfloor/tests/ShopfloorFixture.h"
#include "support/FilterDialog.h"
#include "reports/productiongrids/tests/TextLines.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using productiongrids::TfrmQryJDProcess;
using productiongridstest::lines;
using testing_support::u;

struct Work {
    const char* employee;
    double quantity;
    const char* beginDate;
    double qualified = 0;
    double unqualified = 0;
    double scrapped = 0;
};

struct DispatchProgressTest : shopfloortest::ShopfloorFixture {
    void SetUp() override
    {
        ShopfloorFixture::SetUp();
        productiongrids::registerModule();
        order(QStringLiteral("SC1"), {{10, 2}});
        order(QStringLiteral("SC2"), {{6, 1}});
    }

    // A dispatch (PG…) or work report (HB…) of one step, as its save stores it.
    void document(const QString& orderNo, const char* date, const QString& autoOrderNo, bool audited,
                  const std::vector<Work>& lines)
    {
        const bool report = orderNo.startsWith(QStringLiteral("HB"));
        int serial = 0;
        for (const Work& w : lines) {
            const QString employee = QString::fromLatin1(w.employee);
            if (report)
                account.exec(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,"
                                            "Quantity,QualifiedQty,UnQualifiedQty,ScrapQty,BeginDate,EndDate) Select '%1',%2,"
                                            "EmployeeNo,EmployeeCode,EmployeeName,%3,%4,%5,%6,'%7','2024-03-09' From JBEmployee "
                                            "Where EmployeeNo='%8'")
                                 .arg(orderNo)
                                 .arg(++serial)
                                 .arg(w.quantity)
                                 .arg(w.qualified)
                                 .arg(w.unqualified)
                                 .arg(w.scrapped)
                                 .arg(QString::fromLatin1(w.beginDate), employee));
            else
                account.exec(QStringLiteral("Insert Into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,"
                                            "Quantity,BeginDate,EndDate) Select '%1',%2,EmployeeNo,EmployeeCode,EmployeeName,"
                                            "%3,'%4','2024-03-09' From JBEmployee Where EmployeeNo='%5'")
                                 .arg(orderNo)
                                 .arg(++serial)
                                 .arg(w.quantity)
                                 .arg(QString::fromLatin1(w.beginDate), employee));
        }
        if (report)
            account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,AutoOrder,CheckFlag) Values('%1','%2','%3',%4)")
                             .arg(orderNo, QString::fromLatin1(date), autoOrderNo)
                             .arg(audited ? 1 : 0));
        else
            account.exec(QStringLiteral("Insert Into SCProcess(OrderNo,OrderDate,AutoOrderNo,CheckFlag) Values('%1','%2','%3',%4)")
                             .arg(orderNo, QString::fromLatin1(date), autoOrderNo)
                             .arg(audited ? 1 : 0));
    }

    TfrmQryJDProcess* openGrid()
    {
        return openByName<TfrmQryJDProcess>(QStringLiteral("TfrmQryJDProcess"));
    }

    // The grid's rows, one text each: the employee code where a block
    // begins, the type, every filled day ("MM-dd:quantity") and the total.
    static QStringList rowsOf(TfrmQryJDProcess* grid)
    {
        db::DataSet& rows = *grid->dtsReport;
        QStringList out;
        const int total = rows.fieldIndex(u("合计"));
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList cells;
            const QString employee = rows.value(r, 1).toString();
            if (!employee.isEmpty())
                cells << employee;
            cells << rows.value(r, rows.fieldIndex(QStringLiteral("Type"))).toString();
            for (int f = rows.fieldIndex(QStringLiteral("Type")) + 1; f < total; ++f)
                if (!rows.isNull(r, f))
                    cells << rows.field(f).name().mid(5) + QLatin1Char(':') + rows.value(r, f).toString();
            if (!rows.isNull(r, total))
                cells << u("合计:") + QString::number(rows.value(r, total).toDouble());
            out << cells.join(QLatin1Char(' '));
        }
        return out;
    }

    static int dayColumns(TfrmQryJDProcess* grid)
    {
        return grid->dtsReport->fieldCount() - 12;
    }

    void query(TfrmQryJDProcess* grid, const char* begin, const char* end)
    {
        grid->dtBeginDate->setText(QString::fromLatin1(begin));
        grid->dtEndDate->setText(QString::fromLatin1(end));
        grid->suiBtQuery->click();
        testing_support::settle();
    }
};


} // namespace

TEST_F(DispatchProgressTest, BlocksPerEmployeeThenTheLinesSubtotalByDocumentDateFirstAndByPlannedStartAfterQuery)
{
    // Written out of their order: the grid orders by line, employee and goods.
    document(QStringLiteral("PG3"), "2024-03-02", step(QStringLiteral("SC2"), 1, 1), true, {{"E3", 6, "2024-03-04"}});
    document(QStringLiteral("PG1"), "2024-03-02", step(QStringLiteral("SC1"), 1, 1), true,
             {{"E2", 5, "2024-03-03"}, {"E1", 10, "2024-03-02"}});
    document(QStringLiteral("PG2"), "2024-03-03", step(QStringLiteral("SC1"), 1, 1), false, {{"E1", 3, "2024-03-02"}});
    document(QStringLiteral("HB1"), "2024-03-04", step(QStringLiteral("SC1"), 1, 1), true, {{"E1", 8, "2024-03-02", 7, 1, 0}});
    // Documented this month, planned to start before it.
    document(QStringLiteral("PG4"), "2024-03-04", step(QStringLiteral("SC1"), 1, 2), true, {{"E1", 4, "2024-02-20"}});
    // Documented last month: not on the first grid.
    document(QStringLiteral("PG5"), "2024-02-28", step(QStringLiteral("SC2"), 1, 1), true, {{"E3", 9, "2024-03-04"}});

    TfrmQryJDProcess* grid = openGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->dtBeginDate->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(grid->dtEndDate->text(), QStringLiteral("2024-03-05")) << "the period ends today";
    EXPECT_EQ(dayColumns(grid), 5);
    EXPECT_EQ(rowsOf(grid),
              lines({"E1 未审核派工数 03-02:3 合计:3", "已审核派工数 03-02:10 合计:10", "汇报数 03-02:8 合计:8",
                     "合格数 03-02:7 合计:7", "不合格数 03-02:1 合计:1", "报废数 03-02:0 合计:0",
                     "E2 未审核派工数", "已审核派工数 03-03:5 合计:5", "汇报数", "合格数", "不合格数", "报废数",
                     "【小计】 未审核派工数 03-02:3 合计:3", "已审核派工数 03-02:10 03-03:5 合计:15", "汇报数 03-02:8 合计:8",
                     "合格数 03-02:7 合计:7", "不合格数 03-02:1 合计:1", "报废数 03-02:0 合计:0",
                     "E1 未审核派工数", "已审核派工数 合计:4", "汇报数", "合格数", "不合格数", "报废数",
                     "【小计】 未审核派工数", "已审核派工数 合计:4", "汇报数", "合格数", "不合格数", "报废数",
                     "E3 未审核派工数", "已审核派工数 03-04:6 合计:6", "汇报数", "合格数", "不合格数", "报废数",
                     "【小计】 未审核派工数", "已审核派工数 03-04:6 合计:6", "汇报数", "合格数", "不合格数", "报废数"}));

    // The first row of a block carries the line, the product and the step;
    // the subtotal the line's product and step without dates or name.
    db::DataSet& rows = *grid->dtsReport;
    EXPECT_EQ(rows.value(0, 0).toString(), QStringLiteral("SC1-1-1"));
    EXPECT_EQ(rows.value(0, 2).toString(), u("张三"));
    EXPECT_EQ(rows.value(0, 4).toString(), u("童车"));
    EXPECT_EQ(rows.value(0, 6).toString(), u("下料"));
    EXPECT_TRUE(rows.isNull(1, 0)) << "the measures after the first hold only their values";
    EXPECT_EQ(rows.value(12, 0).toString(), QStringLiteral("SC1-1-1"));
    EXPECT_EQ(rows.value(12, 5).toString(), QStringLiteral("10"));
    EXPECT_EQ(rows.value(12, 7).toDouble(), 10.0);
    EXPECT_TRUE(rows.isNull(12, 8));
    EXPECT_EQ(grid->dbgReport->frozenColumns(), 4);
    // The footer: each line's planned quantity once (SC1's two steps 10 and
    // 10, SC2's 6); no total over six different measures.
    EXPECT_EQ(grid->dbgReport->footerText(grid->dbgReport->columnOfField(QStringLiteral("PQuantity"))), QStringLiteral("26"));
    EXPECT_EQ(grid->dbgReport->footerText(grid->dbgReport->columnOfField(u("合计"))), QString());
    EXPECT_EQ(grid->dbgReport->footerText(grid->dbgReport->columnOfField(QStringLiteral("2024-03-02"))), QString());

    grid->resize(1000, 560);
    testing_support::settle();
    testing_support::saveScreenshot(grid, QStringLiteral("productiongrids_dispatch"));
    // The days beside the frozen columns.
    static_cast<QAbstractItemView*>(grid->dbgReport)->scrollTo(grid->dbgReport->model()->index(12, grid->dbgReport->columnOfField(u("合计"))));
    testing_support::settle();
    testing_support::saveScreenshot(grid, QStringLiteral("productiongrids_dispatch_days"));

    // 查 询 chooses by the planned start: PG4 is out, PG5 in.
    query(grid, "2024-03-01", "2024-03-05");
    const QStringList after = rowsOf(grid);
    EXPECT_EQ(after.size(), 5 * 6);
    EXPECT_FALSE(after.contains(u("已审核派工数 合计:4")));
    EXPECT_TRUE(after.contains(u("已审核派工数 03-04:15 合计:15")));

    // The panel's filters: one employee.
    grid->filterControl(QStringLiteral("suiEdtEmployee"))->setProperty("text", u("李四"));
    query(grid, "2024-03-01", "2024-03-05");
    EXPECT_EQ(rowsOf(grid).mid(6, 2), lines({"【小计】 未审核派工数", "已审核派工数 03-03:5 合计:5"}));
    EXPECT_EQ(rowsOf(grid).size(), 12);
    EXPECT_EQ(grid->lblExplain->text(), grid->ConditionText);
    EXPECT_TRUE(grid->ConditionText.contains(u("李四")));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(DispatchProgressTest, TheAdvancedQueryOffersTheBlocksColumnsAndNarrowsTheDaysOfTheLastGrid)
{
    document(QStringLiteral("PG1"), "2024-03-02", step(QStringLiteral("SC1"), 1, 1), true,
             {{"E2", 5, "2024-03-03"}, {"E1", 10, "2024-03-02"}});
    document(QStringLiteral("PG3"), "2024-03-02", step(QStringLiteral("SC2"), 1, 1), true, {{"E3", 6, "2024-03-04"}});
    // Planned after the grid's days: the advanced query keeps to them.
    document(QStringLiteral("PG6"), "2024-03-02", step(QStringLiteral("SC1"), 1, 1), true, {{"E2", 7, "2024-03-20"}});
    TfrmQryJDProcess* grid = openGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->bQuery->isVisible());

    QStringList offered;
    testing_support::answerFilter(script, {{"员工名称", "等于", "李四"}}, &offered);
    grid->SetQueryMode(true);
    EXPECT_TRUE(script.allUsed());
    // Each column that names the block's line, employee, product, step or planned dates.
    for (const ui::GridColumn& c : grid->dbgReport->columnsInViewOrder()) {
        if (c.fieldName == QStringLiteral("Type"))
            break;
        EXPECT_TRUE(offered.contains(c.title)) << c.title.toStdString();
    }
    EXPECT_EQ(dayColumns(grid), 5) << "the days of the last grid";
    EXPECT_EQ(rowsOf(grid), lines({"E2 未审核派工数", "已审核派工数 03-03:5 合计:5", "汇报数", "合格数", "不合格数", "报废数",
                                   "【小计】 未审核派工数", "已审核派工数 03-03:5 合计:5", "汇报数", "合格数", "不合格数",
                                   "报废数"}));
    EXPECT_TRUE(grid->ConditionText.contains(u("【员工名称 等于 李四】"))) << grid->ConditionText.toStdString();

    // 刷新 builds the same grid again.
    grid->bOtherB->trigger();
    EXPECT_EQ(rowsOf(grid).size(), 12);
}

TEST_F(DispatchProgressTest, PeriodsAreCheckedBeforeTheGridIsBuilt)
{
    // The period menu counts from the server's day.
    account.setClock(QDateTime(QDate(2024, 3, 4), QTime(10, 0)));
    document(QStringLiteral("PG1"), "2024-03-02", step(QStringLiteral("SC1"), 1, 1), true, {{"E1", 10, "2024-03-02"}});
    TfrmQryJDProcess* grid = openGrid();
    ASSERT_NE(grid, nullptr);
    const struct {
        const char* begin;
        const char* end;
        const char* refusal;   // empty: built
        int days;              // the day columns after it
    } cases[] = {
        {"2024-03-05", "2024-03-05", "", 1},
        {"2024-03-01", "2024-04-14", "", 45},
        {"2024-03-01", "2024-04-15", "开始日期和结束日期不能相差45天", 45},
        {"2024-03-05", "2024-03-01", "请开始日期和结束日期", 45},
        {"2024-03-01", "", "请开始日期和结束日期", 45},
        {"2024-02-30", "2024-03-05", "请开始日期和结束日期", 45},
        {"2024-03-02", "2024-03-02", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.begin) + " - " + c.end);
        if (*c.refusal)
            script.answer(ui::Answer::Ok, u(c.refusal));
        query(grid, c.begin, c.end);
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(dayColumns(grid), c.days);
    }
    EXPECT_EQ(rowsOf(grid).first(), u("E1 未审核派工数"));
    EXPECT_EQ(rowsOf(grid).at(1), u("已审核派工数 03-02:10 合计:10"));

    // The period menu: this month builds, this year is refused.
    grid->PeriodClick(3);
    EXPECT_EQ(dayColumns(grid), 31);
    script.answer(ui::Answer::Ok, u("开始日期和结束日期不能相差45天"));
    grid->PeriodClick(5);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(dayColumns(grid), 31);

    // With the panel hidden the menu builds the grid over its period all the
    // same, checked alike; the date boxes are left as they are.
    grid->pnlSimpleQuery->setVisible(false);
    grid->dtBeginDate->setText(QStringLiteral("2024-03-01"));
    grid->dtEndDate->setText(QStringLiteral("2024-03-05"));
    grid->PeriodClick(0);
    EXPECT_EQ(dayColumns(grid), 1);
    EXPECT_EQ(grid->dtsReport->recordCount(), 0) << "nothing planned on the day";
    grid->PeriodClick(3);
    EXPECT_EQ(dayColumns(grid), 31);
    EXPECT_EQ(rowsOf(grid).at(1), u("已审核派工数 03-02:10 合计:10"));
    script.answer(ui::Answer::Ok, u("开始日期和结束日期不能相差45天"));
    grid->PeriodClick(6);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(dayColumns(grid), 31);
    EXPECT_EQ(grid->dtBeginDate->text(), QStringLiteral("2024-03-01"));
    grid->pnlSimpleQuery->setVisible(true);

    // Nothing selected: the columns and no row; 刷新 builds the same grid again.
    query(grid, "2024-01-01", "2024-01-02");
    EXPECT_EQ(dayColumns(grid), 2);
    EXPECT_EQ(grid->dtsReport->recordCount(), 0);
    query(grid, "2024-03-01", "2024-03-05");
    const QStringList built = rowsOf(grid);
    grid->bOtherB->trigger();
    EXPECT_EQ(rowsOf(grid), built);
    // …on the period of the last grid, whatever the date boxes hold since.
    for (const auto& [begin, end] : {std::pair{"", ""}, std::pair{"2024-03-05", "2024-03-01"}, std::pair{"2024-03-02", "2024-03-03"}}) {
        SCOPED_TRACE(std::string(begin) + " - " + end);
        grid->dtBeginDate->setText(QString::fromLatin1(begin));
        grid->dtEndDate->setText(QString::fromLatin1(end));
        grid->bOtherB->trigger();
        EXPECT_EQ(dayColumns(grid), 5);
        EXPECT_EQ(rowsOf(grid), built);
    }
    EXPECT_TRUE(script.allUsed());
}

TEST_F(DispatchProgressTest, AnEmployeesRowsOfTwoPlannedDatesEachShowTheirOwnQuantities)
{
    document(QStringLiteral("PG1"), "2024-03-02", step(QStringLiteral("SC2"), 1, 1), true,
             {{"E1", 10, "2024-03-02"}, {"E1", 4, "2024-03-04"}});
    TfrmQryJDProcess* grid = openGrid();
    ASSERT_NE(grid, nullptr);
    const QStringList rows = rowsOf(grid);
    ASSERT_EQ(rows.size(), 18);
    EXPECT_EQ(rows.at(1), u("已审核派工数 03-02:10 合计:10"));
    EXPECT_EQ(rows.at(7), u("已审核派工数 03-04:4 合计:4"));
    EXPECT_EQ(rows.at(13), u("已审核派工数 03-02:10 03-04:4 合计:14"));
    // One line planned at 6, shown on both blocks and the subtotal: counted once.
    EXPECT_EQ(grid->dbgReport->footerText(grid->dbgReport->columnOfField(QStringLiteral("PQuantity"))), QStringLiteral("6"));
    EXPECT_EQ(grid->dbgReport->footerText(grid->dbgReport->columnOfField(u("合计"))), QString());
}

TEST_F(DispatchProgressTest, TheProductionGridsOpenWithoutTheRightsCheckOfTheirMenuItems)
{
    account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                   "Values('002','op2','张三','',0,0)"));
    account.login(QStringLiteral("op2"));
    for (const char* name : {"TfrmQryJDProcess", "TfrmQryProOPDetail", "TfrmQryMateriel"}) {
        SCOPED_TRACE(name);
        QPointer<framework::TfrmRootReport> report = openByName<framework::TfrmRootReport>(QString::fromLatin1(name));
        ASSERT_FALSE(report.isNull());
        testing_support::settle();
        testing_support::settle();
        EXPECT_FALSE(report.isNull()) << "no refusal closes it";
        EXPECT_FALSE(report->NoRight);
    }
    EXPECT_TRUE(script.shown().empty()) << "no refusal is shown";
}
