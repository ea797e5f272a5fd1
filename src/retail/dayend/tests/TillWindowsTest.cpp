// The day-end dialog, the till sale viewer and the retail reports as a clerk
// uses them, with their screenshots.

#include "common/ProcessValues.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/DateEdit.h"
#include "retail/dayend/DaySaleTotal.h"
#include "retail/dayend/TillViewers.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

using framework::TfrmRootReport;

// Data for one clerk's day: sale T1 of 3 x 8.00 = 24.00 with 0.50 written off, 10 of its goods in
// stock, and shift B1 from 08:00 to 18:00. T1's TotalFlag is left null, so it counts as open until
// a day-end closes it. The tests open dialogs, viewers and reports on these rows, press their
// buttons, and then read the datasets, the database and the scripted messages. Expected message
// boxes and modal dialogs go to the script before the click that raises them.
struct TillWindows : testing_support::WindowFixture {
    // The base SetUp comes first, as the rows below go in through its account. The negative-stock
    // switch outlives a single test, so it is put back here and again in TearDown; left on, it
    // would hide the shortage that one test relies on.
    void SetUp() override
    {
        WindowFixture::SetUp();
        common::AllowNegativeStock = false;
        account.exec({
            "Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) Values('T1','01','五金','0','T1')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,CostPrice) Values('G1','G1','螺丝','T1',10)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W1','W1','一号店仓')",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E1','E1','导购甲')",
            "Insert Into QTShop(ShopNo,ShopCode,ShopNAme,StoreNo) Values('P1','P1','一号店','W1')",
            "Insert Into QTCashier(CashierNo,CashierCode,CashierName,ShopNo) Values('C1','R01','收银甲','P1')",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','W1',10)",
            "Insert Into QTSaleORder(OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,EmployeeNo,Amount,RealAmount,AdjustAmount,CashAmount) "
            "Values('T1','2024-03-04 09:30:00','P1','W1','C1','E1',24,23.5,0.5,23.5)",
            "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
            "Values('T1',1,'G1',3,8,80,24,10,30)",
            "Insert Into QTOnOverORder(OrderNo,ShopNo,CashierNo,OnTime,GetAmount,OverTime) "
            "Values('B1','P1','C1','2024-03-04 08:00:00',100,'2024-03-04 18:00:00')",
        });
    }
    void TearDown() override
    {
        common::AllowNegativeStock = false;
        WindowFixture::TearDown();
    }
};

// Runs check, day-end, day-end, check in one open dialog. The order matters: the first day-end
// closes T1, and that is what makes the last two clicks find no data.
TEST_F(TillWindows, DayEndDialogRunsTheDayEndAndTheCheck)
{
    dayend::TfrmQTDaySale_Total dialog;
    testing_support::runModal(script, dialog, [&] {
        testing_support::saveScreenshot(&dialog, QStringLiteral("TfrmQTDaySale_Total"));
        // The bar shows only during a run: it is hidden before the first click and again once the
        // run has reported its end.
        EXPECT_FALSE(dialog.pgbBackup->isVisible());
        script.answer(ui::Answer::Ok, QStringLiteral("数据检查完毕！"));
        dialog.suiButton2->click();
        script.answer(ui::Answer::Ok, QStringLiteral("零售日结完成！"));
        dialog.suiButton1->click();
        EXPECT_FALSE(dialog.pgbBackup->isVisible());
        // The two buttons word the empty till almost alike: the day-end ends its message with a
        // full-width exclamation mark, the check with a plain one. The texts are compared as they
        // stand.
        script.answer(ui::Answer::Ok, QStringLiteral("没有汇总的零售数据！"));
        dialog.suiButton1->click();
        script.answer(ui::Answer::Ok, QStringLiteral("没有汇总的零售数据!"));
        dialog.suiButton2->click();
    });
    // 10 in stock less the 3 sold. A second closing of T1 would have left 4.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='W1'"), 7);
    // Catches an expected message that never came up; the clicks alone would not show it.
    EXPECT_TRUE(script.allUsed());
}

TEST_F(TillWindows, DayEndDialogTellsAShortageAndWhyTheRunFailed)
{
    // With 1 in stock, the sale of 3 falls short by 2. The check lists that and still finishes,
    // while the day-end refuses.
    account.exec("Update CKCurrStore Set Quantity=1");
    dayend::TfrmQTDaySale_Total dialog;
    testing_support::runModal(script, dialog, [&] {
        script.answer(ui::Answer::Ok, QStringLiteral("系统在检查库存时发生错误！某些商品可能产生负库存！"));
        // The shortage list opens as a modal dialog between the check's two messages, so its
        // handler stands between their answers. It uses EXPECT with an if, since a gtest ASSERT
        // returns void and cannot stand in a lambda that returns an int.
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* list = frame.findChild<dayend::TfrmQTSaleCheck*>();
            EXPECT_NE(list, nullptr);
            if (list) {
                EXPECT_EQ(list->dtsCheck->recordCount(), 1);
                // The quantity listed is what the sale would leave: 1 - 3 = -2.
                EXPECT_EQ(list->dtsCheck->fieldByName(QStringLiteral("Quantity")).asFloat(), -2);
                testing_support::saveScreenshot(list, QStringLiteral("TfrmQTSaleCheck"));
            }
            return 0;
        });
        script.answer(ui::Answer::Ok, QStringLiteral("数据检查完毕！"));
        dialog.suiButton2->click();
        // No text is given here because the refusal goes on after the stock figure with advice on
        // the setting; only its beginning is compared, below.
        script.answer(ui::Answer::Ok);
        dialog.suiButton1->click();
    });
    EXPECT_TRUE(script.messageTexts().last().startsWith(QStringLiteral("零售日结失败！失败原因:商品\"螺丝\" 的出库数量可能使库存变为负数！，该商品当前库存为1")));
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 0);
}

// Without the bill type of XSOrder the run fails before its transaction begins. The clerk sees two
// messages: the bare error, then the same error as the reason the day-end failed.
TEST_F(TillWindows, DayEndDialogTellsAFailureBeforeItsTransaction)
{
    account.exec("Delete From JBBill Where BillName='XSOrder'");
    dayend::TfrmQTDaySale_Total dialog;
    testing_support::runModal(script, dialog, [&] {
        script.answer(ui::Answer::Ok, QStringLiteral("未找到该表相关单类型名"));
        script.answer(ui::Answer::Ok, QStringLiteral("零售日结失败！失败原因:未找到该表相关单类型名"));
        dialog.suiButton1->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(number("Select Count(*) From XSOrder"), 0);
    // Reads TotalFlag/Memo: 0 is still open, and 1 is the mark the run put on the sale when it
    // took it. No rollback removes the mark, as it was written outside the transaction.
    EXPECT_EQ(text("Select Convert(varchar(5),IsNull(TotalFlag,0))+'/'+Memo From QTSaleORder"), QStringLiteral("0/1"))
        << "the sale stays open, taken by the failed run";
}

TEST_F(TillWindows, ViewerShowsATillSaleOpenedByNumberAndItsDayEnd)
{
    // The number passed on opening selects the sale, so no query is needed first.
    auto* viewer = openByName<dayend::TfrmQTSaleOrder>(QStringLiteral("TfrmQTSaleOrder"), QStringLiteral("T1"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->dtsMain->fieldByName(QStringLiteral("ShopName")).asString(), QStringLiteral("一号店"));
    EXPECT_EQ(viewer->dtsDetail->recordCount(), 1);
    EXPECT_FALSE(viewer->suiDBTotalFlag->isChecked());
    // A till sale can be looked at here but not changed, so the save and add buttons stay hidden.
    EXPECT_FALSE(viewer->bSave->isVisible());
    EXPECT_FALSE(viewer->bAdd->isVisible());
    testing_support::saveScreenshot(viewer, QStringLiteral("TfrmQTSaleOrder"));
}

TEST_F(TillWindows, ShiftLogFiltersByItsRanges)
{
    auto* log = open<dayend::TfrmQTOnOverLog>();
    EXPECT_EQ(log->dtsLog->recordCount(), 1);
    // Shift B1 ended on 2024-03-04, so a lower bound of 03-05 would drop it if it were applied
    // alone. The row stays because a range needs both of its dates.
    log->dtOverBeginDate->setDateOrNull(QDate(2024, 3, 5));
    log->suiButton1Click();
    EXPECT_EQ(log->dtsLog->recordCount(), 1) << "one date of a range adds nothing";
    log->dtOverEndDate->setDateOrNull(QDate(2024, 3, 6));
    log->suiButton1Click();
    EXPECT_EQ(log->dtsLog->recordCount(), 0);
    // Emptying one date switches the whole range off again, which leaves the shop name as the only
    // filter for the steps below.
    log->dtOverBeginDate->setDateOrNull(QDate());
    // Put into the SQL unescaped, the quote would end the string and break the query. As text it
    // matches no shop name.
    log->edtShopName->setText(QStringLiteral("号'店"));
    log->suiButton1Click();
    EXPECT_EQ(log->dtsLog->recordCount(), 0) << "a quote is text";
    // Part of a name is enough: this one character lies inside 一号店.
    log->edtShopName->setText(QStringLiteral("号"));
    log->suiButton1Click();
    EXPECT_EQ(log->dtsLog->recordCount(), 1);
}

TEST_F(TillWindows, RetailReportsOpenOnTheMonthAndTheGoodsSummaryDrillsIntoItsDetail)
{
    // The sale needs a card, and the card a record, for the card reports in the table below to
    // have a row.
    account.exec("Update QTSaleORder Set CardNo='K1'");
    account.exec("Insert Into QTCards(CardNo,CardsCode,CardType,SalesType) Values('K1','K01','储值卡','会员价消费')");
    struct Case {
        const char* form;
        int rows;
    };
    const Case cases[] = {{"TfrmQryQTXSGoodsDetail", 1},   {"TfrmQryQTXSGoodsTotal", 1},   {"TfrmQryQTXSCashierDetail", 1},
                          {"TfrmQryQTXSCashierTotal", 1}, {"TfrmQryQTXSEmployeeDetail", 1}, {"TfrmQryQTXSShopTemDetail", 1},
                          {"TfrmQryQTXSShopTemTotal", 1}, {"TfrmQryCardsDetail", 1},      {"TfrmQryQTCardTotal", 1},
                          {"TfrmQryQTOverTotal", 1},      {"TfrmQryShopSaleT", 1},        {"TfrmQryQTXSEmployeeTotal", 1},
                          {"TfrmQryCardsTotal", 1}};
    for (const Case& c : cases) {
        // Forms are made by class name through the registry, so this also proves that each name is
        // registered and belongs to a root report. The form's name goes with each failure, as the
        // loop runs through many.
        auto* report = qobject_cast<TfrmRootReport*>(forms::createForm(QString::fromLatin1(c.form)));
        ASSERT_NE(report, nullptr) << c.form;
        ui::showMdi(report);
        testing_support::settle();
        EXPECT_EQ(report->dtsReport->recordCount(), c.rows) << c.form;
        report->Close();
        testing_support::settle();
    }

    auto* summary = qobject_cast<TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryQTXSGoodsTotal")));
    ui::showMdi(summary);
    testing_support::settle();
    // Drills from the summary's current row, its only one here. The detail is then looked up by
    // its form name, which lacks the T of the class name.
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryQTXSGoodsDetail")));
    ASSERT_NE(detail, nullptr);
    // Each name must be that of a line edit among the detail's filters. The values come from the
    // drilled row and show which filters the drill hands over.
    auto text = [&](const char* name) { return qobject_cast<QLineEdit*>(detail->filterControl(QString::fromLatin1(name)))->text(); };
    EXPECT_EQ(text("suiedtGoodsCode"), QStringLiteral("G1"));
    EXPECT_EQ(text("suiGoodsName"), QStringLiteral("螺丝"));
    EXPECT_EQ(text("suiEditGoodsTypeName"), QStringLiteral("五金"));
    EXPECT_EQ(text("suiStore"), QStringLiteral("一号店仓"));
    EXPECT_EQ(detail->dtsReport->recordCount(), 1);
    // The user's condition is trimmed and bracketed before the drill's own is added; without
    // brackets an Or inside it would bind more loosely than the And. The fragment ends in an open
    // quote, which the method closes after the value.
    EXPECT_EQ(summary->DrillConditionFor(QStringLiteral(" and Goodscode = '"), QStringLiteral("G1")),
              QStringLiteral("( ") + summary->UserCondition.trimmed() + QStringLiteral(" ) and Goodscode = 'G1'"));
    summary->Close();
    testing_support::settle();
}

namespace {

// Takes the text as displayed, one entry per row in the report's own order, so comparisons also
// check the sorting.
QStringList columnOf(TfrmRootReport* report, const char* field)
{
    QStringList values;
    const int f = report->dtsReport->fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < report->dtsReport->recordCount(); ++r)
        values << report->dtsReport->displayText(r, f);
    return values;
}

// Null when the panel has no such control or it is not a line edit.
QLineEdit* panelEdit(TfrmRootReport* report, const char* name)
{
    return qobject_cast<QLineEdit*>(report->filterControl(QString::fromLatin1(name)));
}

} // namespace

TEST_F(TillWindows, TheAssistantSummarysEditsFilterNothingAndItsDrillFillsTheDetail)
{
    // A second assistant with a sale of 2 x 8.00 = 16.00, so that a filter on E1 would visibly
    // remove a row.
    account.exec({
        "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) Values('E2','E2','导购乙')",
        "Insert Into QTSaleORder(OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,EmployeeNo,Amount) "
        "Values('T2','2024-03-04 10:00:00','P1','W1','C1','E2',16)",
        "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount) Values('T2',1,'G1',2,8,16)",
    });
    auto* summary = openByName<TfrmRootReport>(QStringLiteral("TfrmQryQTXSEmployeeTotal"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));
    // Queries once before typing, so that the explanation kept for comparison comes from the same
    // button as the later one.
    summary->suiBtQuery->click();
    const QString explain = summary->ConditionText;
    EXPECT_EQ(columnOf(summary, "EmployeeCode"), (QStringList{"E1", "E2"}));
    panelEdit(summary, "suiEdtEmployeeCode")->setText(QStringLiteral("E1"));
    panelEdit(summary, "suiEdtEmployeeName")->setText(QStringLiteral("导购甲"));
    summary->suiBtQuery->click();
    EXPECT_EQ(columnOf(summary, "EmployeeCode"), (QStringList{"E1", "E2"})) << "the typed texts filter nothing";
    EXPECT_EQ(summary->ConditionText, explain) << "and explain nothing";

    // Moves off the first row, E1, to prove that the drill follows the current row.
    ASSERT_TRUE(summary->dtsReport->locate(QStringLiteral("EmployeeCode"), db::Value(QStringLiteral("E2"))));
    summary->DrillDown(summary->DrillMode);
    testing_support::settle();
    auto* detail = qobject_cast<TfrmRootReport*>(ui::findMdiForm(QStringLiteral("frmQryQTXSEmployeeDetail")));
    ASSERT_NE(detail, nullptr);
    // The drill opened this window, not the fixture's own helper, so it is added to the fixture's
    // list of forms here.
    forms.emplace_back(detail);
    EXPECT_EQ(panelEdit(detail, "suiEdtEmployeeCode")->text(), QStringLiteral("E2"));
    EXPECT_EQ(panelEdit(detail, "suiEdtEmployeeName")->text(), QStringLiteral("导购乙"));
    EXPECT_EQ(columnOf(detail, "OrderNo"), QStringList{"T2"});
    // Unlike the goods summary, this one brackets the condition untrimmed and without inner
    // blanks.
    EXPECT_EQ(summary->DrillConditionFor(QStringLiteral(" and Employeecode = '"), QStringLiteral("E2")),
              QStringLiteral("(") + summary->UserCondition + QStringLiteral(") and Employeecode = 'E2'"));
}

TEST_F(TillWindows, TheCardPointsReportOpensOnEveryCardWithoutPeriods)
{
    // The statements' order counts: both updates have no Where and must run while T1 is the only
    // sale, or they would overwrite the 7.5 points of T0. K2 has no sale at all and is still
    // expected in the report.
    account.exec({
        "Insert Into QTCards(CardNo,CardsCode,CardType,SalesType) Values('K1','K01','储值卡','累计积分折扣')",
        "Insert Into QTCards(CardNo,CardsCode,CardType,SalesType) Values('K2','K02','普通会员卡','固定折扣')",
        "Update QTSaleORder Set CardNo='K1'",
        "Update QTSaleORderDetail Set Point=12.5",
        "Insert Into QTSaleORder(OrderNo,OrderDate,ShopNo,CardNo,Amount) Values('T0','2023-11-20 10:00:00','P1','K1',8)",
        "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Amount,Point) Values('T0',1,'G1',1,8,7.5)",
    });
    auto* report = openByName<TfrmRootReport>(QStringLiteral("TfrmQryCardsTotal"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(columnOf(report, "CardsCode"), (QStringList{"K01", "K02"}));
    // 12.5 from T1 and 7.5 from T0 of the year before; a report limited to a period would miss one
    // of them.
    EXPECT_EQ(report->dtsReport->sums({report->dtsReport->fieldIndex(QStringLiteral("PointTotal"))}).at(0), 20.0)
        << "the points of every sale, last year's too";
    EXPECT_TRUE(report->lblExplain->text().isEmpty());
    EXPECT_FALSE(report->bOtherC->isVisible()) << "时间段 hidden";
    // Matches K02 by its ending; K01 does not contain it.
    panelEdit(report, "suiEdtCardsCode")->setText(QStringLiteral("02"));
    report->suiBtQuery->click();
    EXPECT_EQ(columnOf(report, "CardsCode"), QStringList{"K02"});
    EXPECT_EQ(report->ConditionText, QStringLiteral("【卡编号 包含 02】 "));
}

} // namespace

// The sale picker of 查询单 tells whether each sale was closed by a day-end.
TEST_F(TillWindows, TheSalePickerTellsWhetherEachSaleWasClosed)
{
    // T2 is closed, while T1's flag is null: the picker must show null as 否 just as it shows 1 as
    // 是.
    account.exec("Insert Into QTSaleORder(OrderNo,OrderDate,ShopNo,StoreNo,CashierNo,Amount,TotalFlag) "
                 "Values('T2','2024-03-04 10:00:00','P1','W1','C1',5,1)");
    auto* viewer = openByName<dayend::TfrmQTSaleOrder>(QStringLiteral("TfrmQTSaleOrder"), QStringLiteral("T1"));
    ASSERT_NE(viewer, nullptr);
    QStringList shown;
    // Set before the trigger below, which opens the picker and comes back only when it is closed.
    script.modal([&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        auto* picker = dialog.findChild<dayend::TfrmSelectQTSaleORder*>();
        EXPECT_NE(picker, nullptr);
        if (!picker)
            return int(QDialog::Rejected);
        // Reads the cells through the grid's model, so the flag is compared as the clerk sees it
        // and not as stored.
        const QAbstractItemModel& rows = *picker->dbgMain->model();
        const int number = picker->dbgMain->columnOfField(QStringLiteral("OrderNo"));
        const int closed = picker->dbgMain->columnOfField(QStringLiteral("TotalFlag"));
        for (int r = 0; r < rows.rowCount(); ++r)
            shown << rows.index(r, number).data().toString() + QLatin1Char(' ') + rows.index(r, closed).data().toString();
        // Closes the picker without choosing a sale.
        return int(QDialog::Rejected);
    });
    viewer->bQuery->trigger();
    // The picker's row order is not under test, so the lines are sorted first.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("T1 否"), QStringLiteral("T2 是")}));
    EXPECT_TRUE(script.allUsed());
}
