// The payroll reports on paid wages: the attendance sheet summary drills
// into the sheet's lines with the sheet's number in the detail's number edit
// (so the detail's own query shows the same sheet), the employee wage
// summary agrees with what left the settlement account and drills into the
// employee's lines, which open the wage document.
#include "payroll/wages/tests/WagesFixture.h"

#include "framework/reports/RootReport.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"

#include <QLineEdit>
#include <QPushButton>

using namespace wages;
using framework::TfrmRootReport;
using wages_test::WagesFixture;

namespace {

struct PayrollReportsTest : WagesFixture {
    void SetUp() override
    {
        WagesFixture::SetUp();
        attendanceSheet(QStringLiteral("KQ1"), {{"E1", 20}, {"E2", 5}});
        attendanceSheet(QStringLiteral("KQ2"), {{"E1", 7}});
        pieceSheet(QStringLiteral("JJ1"), {{"E1", 100, 30}});
        wageDocument(QStringLiteral("GZ1"), {{"E1", 100, 30, 27, 103}, {"E2", 0, 0, 5, -5}});
        WageOrderPostings postings;
        c().beginTrans();
        postings.saved(c(), QStringLiteral("GZ1"));
        postings.audit(c(), QStringLiteral("GZ1"));
        c().commitTrans();
        account.exec(QStringLiteral("Update GZWageOrder Set CheckFlag=1"));
    }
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
    static QLineEdit* edit(TfrmRootReport* r, const char* name)
    {
        return qobject_cast<QLineEdit*>(r->filterControl(QString::fromLatin1(name)));
    }
    static QStringList column(TfrmRootReport* r, const char* field)
    {
        QStringList values;
        const int f = r->dtsReport->fieldIndex(QString::fromLatin1(field));
        for (int row = 0; row < r->dtsReport->recordCount(); ++row)
            values << r->dtsReport->displayText(row, f);
        return values;
    }
    static double sum(TfrmRootReport* r, const char* field)
    {
        return r->dtsReport->sums({r->dtsReport->fieldIndex(QString::fromLatin1(field))}).at(0);
    }
};

} // namespace

TEST_F(PayrollReportsTest, TheSheetSummaryDrillsIntoTheSheetsLinesWithItsNumber)
{
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryKQGZTotal"));
    ASSERT_NE(summary, nullptr);
    summary->suiBtQuery->click();
    EXPECT_EQ(column(summary, "OrderNo"), (QStringList{"KQ1", "KQ2"}));
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("OrderNo"), db::Value(QStringLiteral("KQ1"))));
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryKQGZDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(column(detail, "EmployeeCode"), (QStringList{"001", "002"}));
    EXPECT_EQ(edit(detail, "suiEdtOrderNo")->text(), QStringLiteral("KQ1"));
    detail->suiBtQuery->click();
    EXPECT_EQ(column(detail, "OrderNo"), (QStringList{"KQ1", "KQ1"})) << "its own query shows the same sheet";
    EXPECT_FALSE(detail->tbB->isVisible()) << "no 明  细 without a drill-down";
}

TEST_F(PayrollReportsTest, TheEmployeeWageReportsAgreeWithTheSettlementAccount)
{
    TfrmRootReport* summary = report(QStringLiteral("TfrmQryEmployeeGZTotal"));
    ASSERT_NE(summary, nullptr);
    summary->suiBtQuery->click();
    EXPECT_EQ(sum(summary, "SFHeJi"), 5000 - balance());
    EXPECT_EQ(sum(summary, "KQAmount"), 32);
    edit(summary, "suiEdtOrderNo")->setText(QStringLiteral("002"));
    summary->suiBtQuery->click();
    EXPECT_EQ(column(summary, "EmployeeCode"), QStringList{"002"}) << "suiEdtOrderNo filters the employee's code";
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryEmployeeGZDetail")));
    ASSERT_NE(detail, nullptr);
    forms.emplace_back(detail);
    EXPECT_EQ(column(detail, "OrderNo"), QStringList{"GZ1"});
    detail->DrillDown(detail->DrillMode);
    testing_support::settle();
    QWidget* document = ui::findMdiForm(QStringLiteral("frmGZInert"));
    ASSERT_NE(document, nullptr) << "the row opens its wage document";
    forms.emplace_back(document);
}
