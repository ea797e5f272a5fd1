// The payroll reports on paid wages: the attendance sheet summary drills
// into the sheet's lines with the sheet's number in the detail's number edit
// (so the detail's own query shows the same sheet), the employee wage
// summary agrees with what left the settlement account and drills into the
// employee's lines, which open the wage document. The time and piece-rate
// lines, run with parameters, each sheet's subtotal row among them, total
// the wage lines alone in their footer.
#include "payroll/wages/tests/WagesFixture.h"

#include "framework/reports/RootReport.h"
#include "payroll/wages/GZJSDetailReport.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPushButton>

using namespace wages;
using framework::TfrmRootReport;
using wages_test::WagesFixture;

namespace {

// Common ground for the report tests: two attendance sheets, one piece-rate sheet and the wage
// document GZ1 that pays them. The figures fit together: E1's fines 20 + 7 make the 27 in GZ1, and
// 100 + 30 - 27 leaves 103; E2 has a fine of 5 alone and so -5. The document pays 98 in all.
struct PayrollReportsTest : WagesFixture {
    void SetUp() override
    {
        WagesFixture::SetUp();
        attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}, {"E2", 5}});
        attendanceSheet(QStringLiteral("KQ2"), {{"E1", 7}});
        pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
        wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 30, 27, 103}, {"E2", 0, 0, 5, -5}});
        // The postings are called directly, without the document's window, in the order a clerk
        // causes them: saving links the sheets' lines to GZ1, auditing then marks them paid. The
        // test sets the document's own CheckFlag itself after the commit.
        WageOrderPostings postings;
        c().beginTrans();
        postings.saved(c(), QStringLiteral("GZ1"));
        postings.audit(c(), QStringLiteral("GZ1"));
        c().commitTrans();
        account.exec(QStringLiteral("Update GZWageOrder Set CheckFlag=1"));
    }
    // Creates the report by its class name, shows it as an MDI window and lets pending events run.
    // It returns null, with a failed expectation, when the name gives no report, so callers assert
    // on the result before using it.
    TfrmRootReport* report(const QString& className)
    {
        auto* r = qobject_cast<TfrmRootReport*>(forms::createForm(className));
        EXPECT_NE(r, nullptr) << className.toStdString();
        if (r) {
            forms.emplace_back(r);
            ui::showMdi(r);
            testing_support::settle();
        }
        return r;
    }
    // Gives null when the report has no line edit of that name. The callers use the result
    // unchecked, so a wrong name crashes the test rather than failing it.
    static QLineEdit* edit(TfrmRootReport* r, const char* name)
    {
        return qobject_cast<QLineEdit*>(r->filterControl(QString::fromLatin1(name)));
    }
    // Texts as displayed, in the data set's row order, so comparing the list also checks the
    // sorting and shows a missing or an extra row.
    static QStringList column(TfrmRootReport* r, const char* field)
    {
        QStringList values;
        const int f = r->dtsReport->fieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < r->dtsReport->recordCount(); ++row)
            values << r->dtsReport->displayText(row, f);
        return values;
    }
    // Adds up the data set itself, not the grid's footer, so the two can be checked against each
    // other.
    static double sum(TfrmRootReport* r, const char* field)
    {
        return r->dtsReport->sums({r->dtsReport->fieldIndex(QString::fromLatin1(field))}).at(0);
    }
};

} // namespace

TEST_F(PayrollReportsTest, TheSheetSummaryDrillsIntoTheSheetsLinesWithItsNumber)
{
    attendanceSheet(QStringLiteral("KQ9"), {{"E1", 50}}, 0);   // not audited: in no report
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryKQGZTotal"));
    ASSERT_NE(summary, nullptr);
    // Not the last day of the month, so that the detail can be told to have taken this date and
    // not its own default.
    edit(summary, "dtEndDate")->setText(QStringLiteral("2024-03-20"));
    summary->suiBtQuery->click();
    EXPECT_EQ(column(summary, "OrderNo"), (QStringList{"KQ1", "KQ2"}));
    // The drill-down follows the current row. KQ1 is the sheet with two lines, one for E1 and one
    // for E2, whose codes are 001 and 002.
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), db::Value(QStringLiteral("KQ1"))));
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    // The drill-down creates the detail itself, so it is looked up by its object name and added to
    // forms by hand; report() does that for the windows it opens.
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryKQGZDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(column(detail, "EmployeeCode"), (QStringList{"001", "002"}));
    EXPECT_EQ(edit(detail, "suiEdtOrderNo")->text(), QStringLiteral("KQ1"));
    EXPECT_EQ(edit(detail, "dtEndDate")->text(), QStringLiteral("2024-03-20")) << "the summary's dates, not the month";
    // The rows so far came from the drill-down; this query runs from the edits. Without the number
    // carried into suiEdtOrderNo, the line of KQ2 would show up as well.
    detail->suiBtQuery->click();
    EXPECT_EQ(column(detail, "OrderNo"), (QStringList{"KQ1", "KQ1"})) << "its own query shows the same sheet";
    EXPECT_FALSE(detail->tbB->isVisible()) << "no 明  细 without a drill-down";
}

TEST_F(PayrollReportsTest, TheEmployeeWageReportsAgreeWithTheSettlementAccount)
{
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryEmployeeGZTotal"));
    ASSERT_NE(summary, nullptr);
    summary->suiBtQuery->click();
    // The account starts at 5000 and GZ1 took 103 - 5 = 98 from it, so both sides are 98.
    EXPECT_EQ(sum(summary, "SFHeJi"), 5000 - balance());
    // The fines of both employees, 27 + 5.
    EXPECT_EQ(sum(summary, "KQAmount"), 32);
    edit(summary, "suiEdtOrderNo")->setText(QStringLiteral("002"));
    summary->suiBtQuery->click();
    EXPECT_EQ(column(summary, "EmployeeCode"), QStringList{"002"}) << "suiEdtOrderNo filters the employee's code";
    // The query left one row, that of employee 002, and the drill-down works from it.
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryEmployeeGZDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(column(detail, "OrderNo"), QStringList{"GZ1"});
    // A second step down: from the employee's line to the wage document GZ1 that holds it.
    detail->DrillDown(detail->DrillMode);
    testing_support::settle();
    QWidget* document = ui::findMdiForm(QStringLiteral("frmGZInert"));
    ASSERT_NE(document, nullptr) << "the row opens its wage document";
    forms.emplace_back(document);
}

// The summary maximised, the second employee's row chosen, 明  细: the
// employee's lines open maximised with their 合计 row below them, summing
// the lines; 刷新 and 查询 keep it.
TEST_F(PayrollReportsTest, TheEmployeeDetailDrilledFromTheMaximisedSummaryShowsItsFooter)
{
    area.resize(1366, 740);
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryEmployeeGZTotal"));
    ASSERT_NE(summary, nullptr);
    // Maximised before drilling, because the detail is expected to open in the same state.
    ui::subWindowOf(summary)->showMaximized();
    testing_support::settle();
    summary->suiBtQuery->click();
    // The position in the data set serves as the grid's row below, both counted from 0. indexOf
    // gives -1 for a missing employee, which the assertion stops.
    const int row = column(summary, "EmployeeCode").indexOf(QStringLiteral("002"));
    ASSERT_GE(row, 0);
    summary->dbgReport->setCurrentIndex(summary->dbgReport->model()->index(row, 0));
    // Goes through the 明  细 action as a click would, where the other tests call DrillDown
    // directly.
    summary->tbB->trigger();
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryEmployeeGZDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_TRUE(ui::subWindowOf(detail)->isMaximized());
    EXPECT_EQ(column(detail, "EmployeeCode"), QStringList{"002"});
    ui::DataGrid& grid = *detail->dbgReport;
    // Run after each way of filling the grid. It compares the footer's texts, read as numbers,
    // with sums taken from the data set, so a footer left over from earlier rows would not pass
    // unless the figures happened to agree.
    const auto footerShown = [&](const char* after) {
        testing_support::settle();
        EXPECT_TRUE(testing_support::footerShownBelowRows(grid)) << after;
        EXPECT_EQ(grid.footerText(grid.columnOfField(QStringLiteral("OrderNo"))), QStringLiteral("合计")) << after;
        for (const char* field : {"Baseamt", "KQAmount", "SFHeJi"})
            EXPECT_EQ(grid.footerText(grid.columnOfField(QString::fromLatin1(field))).toDouble(), sum(detail, field))
                << field << ", " << after;
    };
    footerShown("drilled");
    testing_support::saveScreenshot(detail, QStringLiteral("frmQryEmployeeGZDetail-drilled-maximised"));
    detail->bOtherB->trigger();
    footerShown("刷新");
    detail->suiBtQuery->click();
    footerShown("查询");
}

namespace {

// The footer texts of the wage columns, in the footer's order.
QStringList wageFooters(TfrmRootReport* r)
{
    QStringList texts;
    // Kept as texts so that the tests also fix how a total is written, such as 190 and not 190.00.
    for (const char* field : {"Quantity", "TimeWage", "OneWage", "TotalWage"})
        texts << r->dbgReport->footerText(r->dbgReport->columnOfField(QString::fromLatin1(field)));
    return texts;
}

} // namespace

TEST_F(PayrollReportsTest, TheTimeAndPieceRateLinesFooterTotalsTheWageLinesOnce)
{
    // Lines of the month: JJ1 张三 100 + 30, JJ2 李四 14.75 + 5.25; JJ3 of
    // February 张三 40 + 0. Each sheet's subtotal row repeats its lines.
    pieceSheet(QStringLiteral("JJ2"), {{"E2", 14.75, 5.25}});
    pieceSheet(QStringLiteral("JJ3"), {{"E1", 40, 0}});
    account.exec("Update GZJSJJOrder Set OrderDate='2024-02-10' Where OrderNo='JJ3'");
    // Not audited: in no report.
    pieceSheet(QStringLiteral("JJ4"), {{"E1", 500, 0}}, 0);

    TfrmRootReport* detail = report(QStringLiteral("TfrmQryGZJSOrderTotal"));
    ASSERT_NE(detail, nullptr);
    // Opened with no dates and empty texts: every sheet, the lines' totals
    // without the subtotal rows.
    EXPECT_EQ(column(detail, "OrderNo"), (QStringList{"JJ1", "JJ1", "JJ2", "JJ2", "JJ3", "JJ3"}));
    // Each sheet shows as two rows, its one line and its 小计. The lines alone give 100 + 14.75 + 40
    // = 154.75 and 30 + 5.25 + 0 = 35.25, together 190; with the subtotal rows counted in, the
    // footer would read 380.
    EXPECT_EQ(column(detail, "EmployeeName"), (QStringList{"张三", "小计", "李四", "小计", "张三", "小计"}));
    EXPECT_EQ(wageFooters(detail), (QStringList{"0", "154.75", "35.25", "190"}));
    EXPECT_EQ(detail->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    // The edits already hold March although the opening run also listed JJ3 of February. They take
    // effect with the next 查询, which leaves JJ3 out.
    EXPECT_EQ(edit(detail, "dtBeginDate")->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(edit(detail, "dtEndDate")->text(), QStringLiteral("2024-03-31"));
    EXPECT_FALSE(detail->bQuery->isVisible()) << "no 高级查询 beside parameters";

    // The month: the rows add up to 300, the footer shows the lines' 150. A
    // salesman picked writes his name into both employee edits.
    struct Case {
        const char* employeeCode;
        const char* employeeName;
        QStringList footers;
    };
    // JJ1 and JJ2 remain in March: 100 + 14.75 = 114.75 and 30 + 5.25 = 35.25, together 150. The
    // first edit matches a code or a name, so 002 and 李四 both find the 20 of JJ2; when both edits
    // are filled, the line must fit both.
    const Case cases[] = {
        {"", "", {"0", "114.75", "35.25", "150"}},
        {"002", "", {"0", "14.75", "5.25", "20"}},
        {"", "张三", {"0", "100", "30", "130"}},
        {"张三", "张三", {"0", "100", "30", "130"}},
        {"李四", "", {"0", "14.75", "5.25", "20"}},
        {" 002", "", {"0", "0", "0", "0"}},   // as typed: the leading blank finds no one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.employeeCode + std::string("/") + c.employeeName);
        // The names are UTF-8 literals; fromLatin1, used elsewhere for plain ASCII names, would
        // garble them.
        edit(detail, "suiEdit1")->setText(QString::fromUtf8(c.employeeCode));
        edit(detail, "suiEdtEmployee")->setText(QString::fromUtf8(c.employeeName));
        detail->suiBtQuery->click();
        EXPECT_EQ(wageFooters(detail), c.footers);
    }

    // A date that is no date: the message, and the footer as it was.
    edit(detail, "suiEdit1")->clear();
    edit(detail, "suiEdtEmployee")->clear();
    // The last case left a footer of zeros. This query brings back the month's 150, so that a
    // footer kept after the refused date can be told from an empty one.
    detail->suiBtQuery->click();
    edit(detail, "dtBeginDate")->setText(QStringLiteral("2024-02-30"));
    // The answer is queued before the click, since the message comes up while the click is being
    // handled.
    script.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期与结束日期！"));
    detail->suiBtQuery->click();
    EXPECT_EQ(wageFooters(detail), (QStringList{"0", "114.75", "35.25", "150"}));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("请选择开始日期与结束日期！"));

    // From 1 February on JJ3 of 10 February counts again: 150 + 40 = 190.
    edit(detail, "dtBeginDate")->setText(QStringLiteral("2024-02-01"));
    detail->suiBtQuery->click();
    EXPECT_EQ(wageFooters(detail).last(), QStringLiteral("190"));
    // 刷新 reads the same sheets again, a line changed since among them.
    account.exec("Update GZJSJJOrderDetail Set TotalWage=TotalWage+1 Where OrderNo='JJ3'");
    detail->bOtherB->trigger();
    // JJ3's one line grew by 1. The 191 also shows that 刷新 kept the dates of the last query, as
    // March alone would give 150.
    EXPECT_EQ(wageFooters(detail).last(), QStringLiteral("191"));
    detail->resize(1000, 560);
    testing_support::settle();
    testing_support::saveScreenshot(detail, QStringLiteral("payroll_piece_wage_lines"));
}

// In binary 0.1 + 0.2 is a little more than 0.3, which seventeen digits would show and fifteen do
// not. The value 1234567.9 would lose its end, or turn to an exponent, at the usual six digits.
TEST_F(PayrollReportsTest, FooterTotalsAreWrittenPlainlyToFifteenDigits)
{
    struct Case {
        double sum;
        const char* text;
    };
    const Case cases[] = {{150, "150"}, {0, "0"}, {-20.5, "-20.5"}, {0.1 + 0.2, "0.3"}, {1234567.9, "1234567.9"},
                          {0.125, "0.125"}};
    for (const Case& c : cases)
        EXPECT_EQ(TfrmQryGZJSOrderTotal::SumText(c.sum), QString::fromLatin1(c.text)) << c.sum;
}

TEST_F(PayrollReportsTest, TheSheetSummaryHandsTheDetailItsDatesAndTheSheetsNumber)
{
    // A second sheet, so that the drill-down below has to follow the chosen row and cannot pass by
    // taking the first.
    pieceSheet(QStringLiteral("JJ2"), {{"E2", 14.75, 5.25}});
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryGZJSOrder"));
    ASSERT_NE(summary, nullptr);
    edit(summary, "dtEndDate")->setText(QStringLiteral("2024-03-20"));
    summary->suiBtQuery->click();
    EXPECT_EQ(column(summary, "OrderNo"), (QStringList{"JJ1", "JJ2"}));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), db::Value(QStringLiteral("JJ2"))));
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryGZJSOrderTotal")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(edit(detail, "suiEdtOrderNo")->text(), QStringLiteral("JJ2"));
    EXPECT_EQ(edit(detail, "dtEndDate")->text(), QStringLiteral("2024-03-20"));
    EXPECT_TRUE(edit(detail, "suiEdit1")->text().isEmpty());
    EXPECT_EQ(column(detail, "OrderNo"), (QStringList{"JJ2", "JJ2"})) << "the detail's own parameters";
    // The line's 14.75 + 5.25; its subtotal row is in the list but not in the footer.
    EXPECT_EQ(wageFooters(detail).last(), QStringLiteral("20"));
    EXPECT_FALSE(detail->takeDrillCondition().has_value()) << "nothing left for a later query";
}

TEST_F(PayrollReportsTest, TheDocumentDetailsEmployeeCodeEditFiltersNothing)
{
    for (const char* name : {"TfrmQryKQGZDetail", "TfrmQryGZWageDetail"}) {
        SCOPED_TRACE(name);
        TfrmRootReport* detail = report(QString::fromLatin1(name));
        ASSERT_NE(detail, nullptr);
        detail->suiBtQuery->click();
        const QStringList rows = column(detail, "EmployeeCode");
        const QString explain = detail->ConditionText;
        // Two empty lists would be equal as well, so the comparison below needs rows to start
        // with.
        ASSERT_FALSE(rows.isEmpty());
        // None of the listed lines has this code, so an edit that did filter would empty the list.
        edit(detail, "suiEdit1")->setText(QStringLiteral("999"));
        detail->suiBtQuery->click();
        EXPECT_EQ(column(detail, "EmployeeCode"), rows);
        EXPECT_EQ(detail->ConditionText, explain);
    }
}
