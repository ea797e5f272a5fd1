// The process progress pivot: a group of nine measures per process of the
// audited orders selected, reckoned by hand; an unaudited order left out; a
// process key that is no number; the panel and the advanced filter.
#include "reports/productiongrids/ProductionGridsModule.h"
#include "reports/productiongrids/QryProOPDetail.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "production/shopfloor/tests/ShopfloorFixture.h"
#include "support/FilterDialog.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using productiongrids::TfrmQryProOPDetail;
using testing_support::u;

// Expected figures in the tests are worked out from the quantities stored in SetUp, so a change to
// one of them changes the expected rows and the footer sum as well.
struct ProcessProgressTest : shopfloortest::ShopfloorFixture {
    TfrmQryProOPDetail* pivot = nullptr;

    void SetUp() override
    {
        ShopfloorFixture::SetUp();
        productiongrids::registerModule();
        // SC1: 下料 and 焊接; SC2: 下料 and 喷漆, whose key is no number;
        // SC3, not audited: 装配.
        order(QStringLiteral("SC1"), {{10, 2}});
        order(QStringLiteral("SC2"), {{6, 1}});
        order(QStringLiteral("SC3"), {{4, 3}});
        // SC3 keeps its steps and gets quantities below; only the audit flag keeps it out. Without
        // this line its 装配 group would appear.
        markAudited(QStringLiteral("SCOrder"), QStringLiteral("SC3"), false);
        account.exec(u("Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,StopFlag) Values('P-X','PX','喷漆',0)"));
        // This adds SC2's second step by hand, under the key P-X. The step number SC2-1-2 has to
        // match the one given to progress() below.
        account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,"
                                    "ProcessNo,FGoodsQty,Quantity) Values('SC2','SC2-1-2',1,2,'%1',20,'P-X',6,6)")
                         .arg(bomfixture::Tricycle));
        // The steps must exist by now, since an update that matches no row changes nothing and
        // raises no error.
        progress("SC1-1-1", 10, 8, 5, 7, 6, 1, 0);
        progress("SC1-1-2", 5, 5, 0, 5, 5, 0, 0);
        progress("SC2-1-1", 6, 6, 0, 4, 4, 0, 0);
        progress("SC2-1-2", 3, 1, 1, 2, 1, 0, 1);
        progress("SC3-1-3", 4, 4, 4, 4, 4, 0, 0);
    }

    // The parameters follow the order of the pivot's first seven measures, with scrapped before
    // unqualified. The last two measures are not stored here, because the report derives them.
    void progress(const char* step, double received, double dispatched, double moved, double reported,
                  double qualified, double scrapped, double unqualified)
    {
        account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=%1,HasWorkQty=%2,HasMoveQty=%3,HBQuantity=%4,"
                                    "QualifiedQty=%5,ScrapQty=%6,UnQualifiedQty=%7 Where AutoOrderNo='%8'")
                         .arg(received)
                         .arg(dispatched)
                         .arg(moved)
                         .arg(reported)
                         .arg(qualified)
                         .arg(scrapped)
                         .arg(unqualified)
                         .arg(QString::fromLatin1(step)));
    }

    // The row of the order: its values from the column named on, "-" for null.
    QStringList row(const char* orderNo, const QString& from, int count)
    {
        // The row is found by order number and then read through the current record, so fields
        // read after this call belong to that order.
        db::DataSet& rows = *pivot->dtsReport;
        EXPECT_TRUE(rows.locate(u("生产订单"), db::Value(QString::fromLatin1(orderNo))));
        QStringList out;
        const int first = rows.fieldIndex(from);
        EXPECT_GE(first, 0) << from.toStdString();
        // Null is kept apart from zero: "-" means the order has no such process, "0" a process
        // with nothing booked.
        for (int f = first; f < first + count; ++f)
            out << (rows.fieldByName(rows.field(f).name()).isNull() ? QStringLiteral("-")
                                                                    : QString::number(rows.field(f).asFloat()));
        return out;
    }

    // Read afresh on each call, because every query may change the columns.
    QStringList fieldNames() { return pivot->dtsReport->fieldNames(); }
};

} // namespace

TEST_F(ProcessProgressTest, NineMeasuresPerProcessOfTheAuditedOrdersOfTheWholeMonth)
{
    pivot = openByName<TfrmQryProOPDetail>(QStringLiteral("TfrmQryProOPDetail"));
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->dtBeginDate->text(), QStringLiteral("2024-03-01"));
    EXPECT_EQ(pivot->dtEndDate->text(), QStringLiteral("2024-03-31")) << "the whole month";

    const QStringList names = fieldNames();
    // Six fixed columns and three processes of nine give 33. It is an ASSERT because names are
    // read by position below, up to index 24.
    ASSERT_EQ(names.size(), 6 + 3 * 9) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(names.mid(0, 7), (QStringList{u("商品编号"), u("商品名称"), u("生产订单"), u("工序状态"), u("计划数量"),
                                            u("执行数量"), u("下料|接收数量")}));
    EXPECT_EQ(names.mid(6, 9), (QStringList{u("下料|接收数量"), u("下料|派工数量"), u("下料|移交数"), u("下料|汇报数"),
                                            u("下料|合格数"), u("下料|报废数"), u("下料|不合格数"), u("下料|待交数"),
                                            u("下料|待派数")}));
    // The groups start at 6, 15 and 24, nine apart. 下料 occurs in both orders but has one group.
    EXPECT_EQ(names.at(15), u("焊接|接收数量"));
    EXPECT_EQ(names.at(24), u("喷漆|接收数量"));
    EXPECT_FALSE(names.join(QString()).contains(u("装配"))) << "SC3 is not audited";
    // Each audited order has two steps, yet they are summed into one row per order: the process
    // makes columns, not rows.
    EXPECT_EQ(pivot->dtsReport->recordCount(), 2);

    // 待交 = 合格 - 移交, 待派 = 接收 - 派工.
    EXPECT_EQ(row("SC1", u("下料|接收数量"), 9), (QStringList{"10", "8", "5", "7", "6", "1", "0", "1", "2"}));
    // With nothing moved on, all 5 qualified pieces are still to be handed over (5 - 0), and none
    // is left to dispatch (5 - 5).
    EXPECT_EQ(row("SC1", u("焊接|接收数量"), 9), (QStringList{"5", "5", "0", "5", "5", "0", "0", "5", "0"}));
    // SC1 has no 喷漆 step, so the group that SC2 brings in stays null in its row.
    EXPECT_EQ(row("SC1", u("喷漆|接收数量"), 9), QStringList(9, QStringLiteral("-")));
    EXPECT_EQ(row("SC2", u("下料|接收数量"), 9), (QStringList{"6", "6", "0", "4", "4", "0", "0", "4", "0"}));
    // The group with the key that is no number is reckoned like the others: 1 - 1 = 0 to hand over
    // and 3 - 1 = 2 to dispatch.
    EXPECT_EQ(row("SC2", u("喷漆|接收数量"), 9), (QStringList{"3", "1", "1", "2", "1", "0", "1", "0", "2"}));
    EXPECT_EQ(pivot->dtsReport->fieldByName(u("工序状态")).asString(), u("未完成"));
    EXPECT_EQ(pivot->dbgReport->frozenColumns(), 4);
    const int received = pivot->dbgReport->columnOfField(u("下料|接收数量"));
    // The footer adds the column over both orders, 10 + 6; SC1's step under 焊接 is not part of it.
    EXPECT_EQ(pivot->dbgReport->footerText(received), QStringLiteral("16"));
    EXPECT_EQ(pivot->dbgReport->footerText(pivot->dbgReport->columnOfField(u("商品编号"))), u("合计"));

    pivot->resize(1000, 420);
    testing_support::settle();
    testing_support::saveScreenshot(pivot, QStringLiteral("productiongrids_process"));
}

TEST_F(ProcessProgressTest, ThePanelAndTheAdvancedFilterChooseTheOrdersAndTheirProcesses)
{
    pivot = openByName<TfrmQryProOPDetail>(QStringLiteral("TfrmQryProOPDetail"));
    ASSERT_NE(pivot, nullptr);

    // A period without audited orders: only the fixed columns.
    pivot->dtBeginDate->setText(QStringLiteral("2024-02-01"));
    pivot->dtEndDate->setText(QStringLiteral("2024-02-29"));
    pivot->suiBtQuery->click();
    // The process columns come from the rows selected, so an empty selection has none, while the
    // six fixed columns remain.
    EXPECT_EQ(fieldNames().size(), 6);
    EXPECT_EQ(pivot->dtsReport->recordCount(), 0);

    // The order number: only SC1's processes.
    pivot->dtBeginDate->setText(QStringLiteral("2024-03-01"));
    pivot->dtEndDate->setText(QStringLiteral("2024-03-31"));
    qobject_cast<QLineEdit*>(pivot->filterControl(QStringLiteral("suiEdit2")))->setText(QStringLiteral("SC1"));
    pivot->suiBtQuery->click();
    // Two groups are left, 下料 and 焊接; 喷漆 belongs to SC2 alone and goes with it.
    EXPECT_EQ(fieldNames().size(), 6 + 2 * 9);
    EXPECT_EQ(pivot->dtsReport->recordCount(), 1);
    EXPECT_TRUE(pivot->ConditionText.contains(QStringLiteral("SC1")));

    // The advanced filter after the query, on the panel's rows: its own
    // condition beside the fixed one.
    QStringList offered;
    // Queued before SetQueryMode opens the dialog. The offered field names are collected while it
    // is being answered, so the list is filled only after that call.
    testing_support::answerFilter(script, {{"工序名称", "等于", "焊接"}}, &offered);
    pivot->SetQueryMode(true);
    EXPECT_TRUE(script.allUsed());
    // The columns before the processes are offered, each by its title.
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(offered.contains(fieldNames().at(f))) << fieldNames().at(f).toStdString();
    // The condition applies to routing rows, not to whole orders: SC1 stays, but its 下料 step is
    // filtered out and that group disappears.
    EXPECT_EQ(fieldNames().size(), 6 + 9);
    EXPECT_EQ(fieldNames().at(6), u("焊接|接收数量"));
    EXPECT_EQ(pivot->dtsReport->recordCount(), 1);
    // The filter's text is appended to the panel's, so the explanation names both conditions. The
    // trailing blank is part of the text compared.
    EXPECT_TRUE(pivot->ConditionText.endsWith(u("并且【工序名称 等于 焊接】 "))) << pivot->ConditionText.toStdString();

    // 刷新 runs the same condition again.
    pivot->bOtherB->trigger();
    // Still 15 columns: a refresh that fell back to the panel's condition alone would bring 下料
    // back and give 24.
    EXPECT_EQ(fieldNames().size(), 6 + 9);
}
