// The goods price grid on a real account: prices typed into the grid and
// saved together, a row added without goods number and code dropped at the
// save and hidden from then on, a failed save keeping the typed prices.
#include "reports/goodsprice/GoodsPriceModule.h"
#include "reports/goodsprice/SetGoodsPrice.h"

#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using goodsprice::TfrmSetGoodsPrice;
using testing_support::u;

// Two goods are stored before each test, G1 at 2 and G2 at 1, and the grid is already open on
// them. The tests type through the data set and trigger tbC, so a price passes from the pending
// changes to JBGoods only by way of the save.
struct SetGoodsPriceTest : testing_support::FormFixture {
    TfrmSetGoodsPrice* grid = nullptr;

    void SetUp() override
    {
        FormFixture::SetUp();
        goodsprice::registerModule();
        // The goods go in before the form is made, so that the rows are there when the grid first
        // queries.
        account.exec({
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,SRefPrice,StopFlag) Values('G1','A01','螺丝','个',2,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,SRefPrice,StopFlag) Values('G2','A02','螺母','个',1,0)",
        });
        // The cast gives null both when no form was made and when the form is of another class; a
        // failed assertion here keeps the test body from running on a null grid.
        grid = qobject_cast<TfrmSetGoodsPrice*>(forms::createForm(QStringLiteral("TfrmSetGoodsPrice")));
        ASSERT_NE(grid, nullptr);
        ui::showMdi(grid);
        testing_support::settle();
    }

    // Finds the goods by number and posts one field. The post ends the edit of the row but writes
    // nothing to the account: the change waits for the next save. A failed ASSERT leaves only this
    // helper, so the calling test would go on.
    void setPrice(const char* goodsNo, const char* field, double price)
    {
        db::DataSet& rows = *grid->dtsReport;
        ASSERT_TRUE(rows.locate(QStringLiteral("GoodsNo"), db::Value(QString::fromLatin1(goodsNo))));
        rows.edit();
        rows.fieldByName(QString::fromLatin1(field)).setAsFloat(price);
        rows.post();
    }

    // Asks the table itself and not the grid, so it tells a written price from one that is still
    // only typed.
    double stored(const char* goodsNo, const char* field)
    {
        return account.scalar(QStringLiteral("Select %1 From JBGoods Where GoodsNo='%2'")
                                  .arg(QString::fromLatin1(field), QString::fromLatin1(goodsNo)))
            .toDouble();
    }
};

} // namespace

TEST_F(SetGoodsPriceTest, OpensEditableOnEveryGoodsWithOnlyItsQueryAndSave)
{
    EXPECT_EQ(grid->dtsReport->recordCount(), 2);
    EXPECT_FALSE(grid->dbgReport->isReadOnly());
    for (QAction* hidden : {grid->bOtherC, grid->bOtherB, grid->bOtherA, grid->bPrint, grid->bExcel, grid->tbB})
        EXPECT_FALSE(hidden->isVisible()) << hidden->text().toStdString();
    EXPECT_TRUE(grid->tbC->isVisible());
    EXPECT_EQ(grid->tbC->text(), u("保 存"));
    EXPECT_TRUE(grid->pnlQueryExplain->isHidden());
    grid->DrillDown(grid->DrillMode);   // as a double click does: nothing
    testing_support::settle();
    // The one sub window is the grid itself; a drill that opened something would make it two.
    EXPECT_EQ(area.subWindowList().size(), 1);

    // Of the two names only 螺母 contains 母, so the query must leave one row.
    qobject_cast<QLineEdit*>(grid->filterControl(QStringLiteral("edtGoodsName")))->setText(u("母"));
    grid->suiBtQuery->click();
    EXPECT_EQ(grid->dtsReport->recordCount(), 1);
    grid->resize(1000, 420);
    testing_support::settle();
    testing_support::saveScreenshot(grid, QStringLiteral("goodsprice_grid"));
}

TEST_F(SetGoodsPriceTest, SavesTheTypedPricesAndDropsARowWithoutGoodsNumberAndCode)
{
    // Nothing changed.
    script.answer(ui::Answer::Ok, u("保存成功！"));
    // The save has no early way out for an unchanged grid: it sets its filter, sends its batch and
    // reports success. The filter is therefore already on when the rows below are typed.
    grid->tbC->trigger();

    // Two goods and two different fields, to show that one save writes them all.
    setPrice("G1", "SRefPrice", 2.5);
    setPrice("G2", "MemberPrice", 0.9);
    grid->dtsReport->append();
    grid->dtsReport->fieldByName(QStringLiteral("SRefPrice")).setAsFloat(7);
    grid->dtsReport->post();
    // The two goods and the added row make 3: posting alone does not remove a row without a
    // number, only the save does.
    ASSERT_EQ(grid->dtsReport->recordCount(), 3);
    script.answer(ui::Answer::Ok, u("保存成功！"));
    // The save takes the filter off before it looks for inserted rows, so the added one is found,
    // and deletes it for its empty GoodsNo. It is gone before the batch is sent.
    grid->tbC->trigger();
    EXPECT_EQ(stored("G1", "SRefPrice"), 2.5);
    EXPECT_EQ(stored("G2", "MemberPrice"), 0.9);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBGoods")).toInt(), 2) << "the new row is not written";
    EXPECT_EQ(grid->dtsReport->recordCount(), 2);

    // The filter stays for the window's life, the next query included.
    grid->suiBtQuery->click();
    // The query loads the rows afresh but leaves the filter's text and its switch as the save set
    // them. Both goods have a number and a code, so both still show.
    EXPECT_EQ(grid->dtsReport->filter(), QStringLiteral("GoodsNo<>Null And GoodsCode<>Null "));
    EXPECT_TRUE(grid->dtsReport->isFiltered());
    EXPECT_EQ(grid->dtsReport->recordCount(), 2);
    // Every queued answer was used, so both saves did show their message.
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SetGoodsPriceTest, SavesOnlyTheRowsTheGridShows)
{
    // A goods whose code was emptied in the grid is hidden at the save: its
    // changes are not written, the shown row's are.
    setPrice("G1", "SRefPrice", 2.5);
    // G2 is stored at 1, so a 9 in the table would betray a hidden row that was written.
    setPrice("G2", "SRefPrice", 9);
    ASSERT_TRUE(grid->dtsReport->locate(QStringLiteral("GoodsNo"), db::Value(QStringLiteral("G2"))));
    grid->dtsReport->edit();
    // This row came from the query and was not inserted, so the save's deleting loop passes over
    // it; only the filter on GoodsCode takes it out of the grid.
    grid->dtsReport->fieldByName(QStringLiteral("GoodsCode")).clear();
    grid->dtsReport->post();
    script.answer(ui::Answer::Ok, u("保存成功！"));
    grid->tbC->trigger();
    EXPECT_EQ(grid->dtsReport->recordCount(), 1);
    EXPECT_EQ(stored("G1", "SRefPrice"), 2.5);
    EXPECT_EQ(stored("G2", "SRefPrice"), 1.0);
    // The emptied code is as unwritten as the price: the hidden row is held back whole, not field
    // by field.
    EXPECT_EQ(account.scalar(QStringLiteral("Select GoodsCode From JBGoods Where GoodsNo='G2'")).toString(),
              QStringLiteral("A02"));

    // The next save writes what is shown again, the hidden row still not.
    setPrice("G1", "SRefPrice", 3);
    script.answer(ui::Answer::Ok, u("保存成功！"));
    // G2's change is still pending from before; it must neither be written now nor keep G1's new
    // price from being written.
    grid->tbC->trigger();
    EXPECT_EQ(stored("G1", "SRefPrice"), 3.0);
    EXPECT_EQ(stored("G2", "SRefPrice"), 1.0);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SetGoodsPriceTest, AFailedSaveKeepsThePricesTypedToBeSavedAgain)
{
    setPrice("G1", "SRefPrice", 3);
    // Another client removed the goods meanwhile.
    account.exec(QStringLiteral("Delete From JBGoods Where GoodsNo='G1'"));
    script.answer(ui::Answer::Ok, u("保存失败！"));
    // The changed row no longer exists in the table, so the batch fails and tbCClick turns the
    // exception into the failure message.
    grid->tbC->trigger();
    // The goods is gone from the account but still found here, because a failed save does not
    // reload the grid.
    ASSERT_TRUE(grid->dtsReport->locate(QStringLiteral("GoodsNo"), db::Value(QStringLiteral("G1"))));
    EXPECT_EQ(grid->dtsReport->fieldByName(QStringLiteral("SRefPrice")).asFloat(), 3.0);
    // The change must still count as pending, or a second save would have nothing to send.
    EXPECT_TRUE(grid->dtsReport->hasPendingChanges());
    EXPECT_TRUE(script.allUsed());
}
