// The process-report wage summary on a real account: it lists the free
// lines of audited work reports of the month, turns the ticked ones into one
// wage sheet reckoned line by line, marks them so that no work is paid
// twice, and the sheet's delete frees them again.
#include "production/shopfloor/tests/ShopfloorFixture.h"

#include "common/ServerAccess.h"
#include "framework/documents/RootOrder.h"
#include "payroll/piecewages/PieceWageSummary.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "support/Screenshots.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using piecewages::TfrmGZSCHBTotal;
using testing_support::u;

// Sets up one line for each way of being left out: HB1/3 is already on a sheet and HB3 isn't
// audited. That leaves HB1/1, HB1/2 and HB2/1 to summarise.
struct WageSummary : shopfloortest::ShopfloorFixture {
    void SetUp() override
    {
        ShopfloorFixture::SetUp();
        order(QStringLiteral("SC1"), {{10, 3}});
        // The date comes from the server, so the reports fall in the month the window lists, even
        // if this machine's clock differs.
        const QString today = common::GetServerTime(c()).date().toString(QStringLiteral("yyyy-MM-dd"));
        // Two audited reports, an unaudited one and a line a wage sheet already holds.
        report(QStringLiteral("HB1"), today, 1, {{"E1", 100, 8, 12.5, 0.3, 0}, {"E2", 5, 2, 10, 1, 0}, {"E3", 7, 1, 1, 1, 1}});
        // E1 appears a second time, which shows later that lines of one employee are not merged.
        report(QStringLiteral("HB2"), today, 1, {{"E1", 10, 4, 12.5, 0.3, 0}});
        report(QStringLiteral("HB3"), today, 0, {{"E2", 9, 9, 9, 9, 0}});
    }

    // Read in this order, {"E1", 100, 8, 12.5, 0.3, 0} is 100 good pieces, 8 hours at 12.5, 0.3 a
    // piece, and not yet on a sheet.
    struct Line {
        const char* employee;
        double qualified, workTime, labourRate, onePrice;
        int wageFlag;
    };

    // Numbers the lines from 1. The fixed BLabourRate 1.5 and BOnePrice 0.8 differ from every rate
    // used above, so a wage reckoned from them would show up as a wrong amount.
    void report(const QString& number, const QString& date, int audited, const std::vector<Line>& lines)
    {
        account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,AutoOrder,Operator,CheckFlag) Values('%1','%2','SC1-1-1','Admin',%3)")
                         .arg(number, date)
                         .arg(audited));
        int serial = 0;
        for (const Line& l : lines)
            account.exec(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,Quantity,QualifiedQty,WorkTime,"
                                        "LabourRate,OnePrice,BLabourRate,BOnePrice,BeginDate,EndDate,WageFlag) Values('%1',%2,'%3','%3',"
                                        "%4,%4,%5,%6,%7,1.5,0.8,'2024-03-05','2024-03-09',%8)")
                             .arg(number)
                             .arg(++serial)
                             .arg(QString::fromLatin1(l.employee))
                             .arg(l.qualified)
                             .arg(l.workTime)
                             .arg(l.labourRate)
                             .arg(l.onePrice)
                             .arg(l.wageFlag));
    }

    TfrmGZSCHBTotal* openSummary() { return openByName<TfrmGZSCHBTotal>(QStringLiteral("TfrmGZSCHBTotal")); }

    // Sorted, so the comparison doesn't depend on the order in which the window lists its rows.
    static QStringList listed(TfrmGZSCHBTotal* form)
    {
        QStringList rows;
        db::DataSet& set = *form->dtsReport;
        for (int r = 0; r < set.recordCount(); ++r)
            rows << set.value(r, set.fieldIndex(QStringLiteral("OrderNo"))).toString() + QLatin1Char('/')
                        + set.value(r, set.fieldIndex(QStringLiteral("SerialNo"))).toString();
        rows.sort();
        return rows;
    }

    // Gives the flags of all lines in one string, with null as 0, so a test also notices a change
    // to a line that was to be left alone.
    QString flags()
    {
        QStringList v;
        db::forEachRow(c(), QStringLiteral("Select OrderNo,SerialNo,IsNull(WageFlag,0) From SCHBDetail Order By OrderNo,SerialNo"),
                       [&](const db::Row& row) { v << QStringLiteral("%1/%2:%3").arg(row.toString(0)).arg(row.toInt(1)).arg(row.toInt(2)); });
        return v.join(QLatin1Char(' '));
    }
};

// Follows the three free lines onto a sheet and back: first the amounts and marks, then the
// sheet's deletion, after which they are free again.
TEST_F(WageSummary, TickedLinesBecomeOneSheetReckonedLineByLineAndItsDeleteFreesThem)
{
    const testing_support::ProgramSkin skin;
    TfrmGZSCHBTotal* form = openSummary();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(listed(form), (QStringList{"HB1/1", "HB1/2", "HB2/1"})) << "free lines of audited reports only";
    form->SpeedButton1->click();
    testing_support::saveScreenshot(form, QStringLiteral("piecewages_summary"));
    // Queued before the click, because the message comes up and is answered while the click is
    // still running.
    script.answer(ui::Answer::Ok, u("汇总完毕！"));
    form->suiButton2->click();

    const QString sheet = text("Select OrderNo From GZJSJJOrder");
    // The number opens the sheet's own window further down, so the test can't go on without it.
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_EQ(text("Select Memo From GZJSJJOrder"), u("由工序汇报单汇总生成"));
    EXPECT_EQ(number("Select Quantity From GZJSJJOrder"), 115) << "100 + 5 + 10 good pieces";
    // 8 + 2 + 4 hours. The 1 hour of HB1/3 and the 9 of HB3/1 stay out.
    EXPECT_EQ(number("Select WorkTime From GZJSJJOrder"), 14);
    EXPECT_TRUE(account.scalar("Select Amount From GZJSJJOrder").isNull()) << "the sheet's save writes it";
    // 8 h × 12.5 = 100 and 100 × 0.3 = 30; 2 × 10 = 20 and 5 × 1 = 5; 4 × 12.5 = 50 and 10 × 0.3 = 3.
    QStringList lines;
    db::forEachRow(c(), QStringLiteral("Select SerialNo,EmployeeNo,TimeWage,OneWage,TotalWage,SCHBOrderNo,SCHBSerialNo From "
                                       "GZJSJJOrderDetail Order By SerialNo"),
                   [&](const db::Row& row) {
                       lines << QStringLiteral("%1 %2 %3+%4=%5 %6/%7")
                                    .arg(row.toInt(0))
                                    .arg(row.toString(1))
                                    .arg(row.toDouble(2))
                                    .arg(row.toDouble(3))
                                    .arg(row.toDouble(4))
                                    .arg(row.toString(5))
                                    .arg(row.toInt(6));
                   });
    // Three lines for two employees: E1 has one for each report, and the last two columns name the
    // work each line pays.
    EXPECT_EQ(lines, (QStringList{"1 E1 100+30=130 HB1/1", "2 E2 20+5=25 HB1/2", "3 E1 50+3=53 HB2/1"}));
    // HB1/3 had its 1 from the start, and HB3/1 keeps 0 because it was never listed.
    EXPECT_EQ(flags(), QStringLiteral("HB1/1:1 HB1/2:1 HB1/3:1 HB2/1:1 HB3/1:0"));
    EXPECT_TRUE(listed(form).isEmpty()) << "the rows are read again";

    // The sheet deleted in its own window frees its work report lines.
    auto* document = openByName<framework::TfrmRootOrder>(QStringLiteral("TfrmGZJSJJOrder"), sheet);
    ASSERT_NE(document, nullptr);
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    document->bDeleteOrder->trigger();
    EXPECT_EQ(number("Select Count(*) From GZJSJJOrder"), 0);
    // Only the sheet's own lines are freed. HB1/3 belongs to the same report as two of them but
    // was not on this sheet, so it stays marked.
    EXPECT_EQ(flags(), QStringLiteral("HB1/1:0 HB1/2:0 HB1/3:1 HB2/1:0 HB3/1:0"));
    EXPECT_TRUE(script.allUsed());
}

// Runs through the two ways a summary ends without a sheet, and checks that the window can still
// be used after the failure.
TEST_F(WageSummary, NothingTickedOrALineTakenMeanwhileWritesNoSheet)
{
    TfrmGZSCHBTotal* form = openSummary();
    ASSERT_NE(form, nullptr);
    // The rows come up unticked, so pressing the button straight away finds nothing chosen.
    script.answer(ui::Answer::Ok, u("请选择需要汇总的工序汇报单！"));
    form->suiButton2->click();

    // Another summary takes HB1/2 after this window read it: nothing is written, nothing paid twice.
    form->SpeedButton1->click();
    account.exec(QStringLiteral("Update SCHBDetail Set WageFlag=1 Where OrderNo='HB1' And SerialNo=2"));
    script.answer(ui::Answer::Ok, u("汇总失败！原因：工序汇报单[HB1]第2行已汇总，不能再次汇总！"));
    form->suiButton2->click();
    // HB1/1 comes before the refused line, so its wage line and the header were already inserted.
    // Zero rows in both tables show that the rollback took them out.
    EXPECT_EQ(number("Select Count(*) From GZJSJJOrder"), 0);
    EXPECT_EQ(number("Select Count(*) From GZJSJJOrderDetail"), 0);
    // The 1 at HB1/2 is the test's own update, made before the window's transaction and so
    // untouched by its rollback.
    EXPECT_EQ(flags(), QStringLiteral("HB1/1:0 HB1/2:1 HB1/3:1 HB2/1:0 HB3/1:0"));

    // A failed summary doesn't query again, so the ticks are still set. Clearing them has to bring
    // back the message for an empty choice, not another attempt.
    form->SpeedButton2->click();
    script.answer(ui::Answer::Ok, u("请选择需要汇总的工序汇报单！"));
    form->suiButton2->click();
    EXPECT_TRUE(script.allUsed());
}

} // namespace
