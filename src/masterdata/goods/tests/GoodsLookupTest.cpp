// The goods lookup and the goods pickers on a real account, beside the
// lookups of the base data (masterdata/lookups/tests): a typed value found at
// once, a miss that opens the single-goods picker, the caller's condition,
// and the goods picker handing the marked goods to the opener in mark order.

#include "masterdata/goods/GoodsLookup.h"
#include "masterdata/goods/tests/GoodsLookupFixture.h"
#include "masterdata/lookups/SelectGoods.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/FormMessages.h"
#include "support/Screenshots.h"

#include <vector>

using lookups_test::mark;
using lookups_test::Receiver;
using lookups_test::rowOf;
using lookups_test::show;
using testing_support::ScriptedDialogs;

using GoodsLookup = goods_test::GoodsLookupFixture;

TEST_F(GoodsLookup, FindsPicksOrComesBackEmpty)
{
    checkLookup({"Goods", goods::LookupGoods, "GoodsCode", "G01", "GoodsNo", "1111000001", "选择商品", "G02", "1111000002", false});
}

TEST_F(GoodsLookup, TheCallersConditionNarrowsTheQueryAndThePicker)
{
    // The caller's condition narrows both, with the picker's alias.
    db::DataSet rows;
    ScriptedDialogs script;
    QStringList offered;
    LookupFixture::nextModal<forms::TfrmSelect>(script, [&](forms::TfrmSelect* picker) { offered = listed(picker); });
    EXPECT_FALSE(goods::LookupGoods(account.connection(), QStringLiteral("GoodsCode"), QStringLiteral("G01"),
                                    QStringLiteral(" a.GoodsNo<>'1111000001' "), rows));
    EXPECT_EQ(offered, (QStringList{}));
}

TEST_F(GoodsLookup, GoodsPickerSendsTheMarkedGoodsInMarkOrder)
{
    Receiver line;
    {
        masterdata::TfrmSelectGoods picker(&line);
        show(picker, [&](QDialog& frame) {
            testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectGoods"));
            db::DataSet* rows = picker.dtsSelect;
            ASSERT_EQ(rows->recordCount(), 4);
            for (const char* code : {"G03", "G01", "G04"})
                mark(picker.dbgSelect, rowOf(rows, "GoodsCode", code));
            picker.btnSelect->click();
        });
        EXPECT_TRUE(picker.Selected);
    }
    ASSERT_EQ(line.messages.size(), 3u);
    EXPECT_EQ(line.keys(), (std::vector<qint64>{1111000003, 1111000001, 19999999999999}))
        << "mark order, and a key past 32 bits arrives whole";
    for (const auto& [message, key, next] : line.messages) {
        EXPECT_EQ(message, ui::GoodsPicked);
        EXPECT_EQ(next, 1);
    }

    // Enter on an unmarked row: the marks, then that row.
    line.messages.clear();
    {
        masterdata::TfrmSelectGoods picker(&line);
        picker.CodeText = QStringLiteral("G0");
        show(picker, [&](QDialog&) {
            db::DataSet* rows = picker.dtsSelect;
            mark(picker.dbgSelect, rowOf(rows, "GoodsCode", "G02"));
            mark(picker.dbgSelect, rowOf(rows, "GoodsCode", "G01"));
            rows->setRecNo(rowOf(rows, "GoodsCode", "G03") + 1);
            lookups_test::pressEnter(picker.dbgSelect);
        });
    }
    EXPECT_EQ(line.keys(), (std::vector<qint64>{1111000002, 1111000001, 1111000003}));

    // 退出 sends nothing.
    line.messages.clear();
    {
        masterdata::TfrmSelectGoods picker(&line);
        show(picker, [&](QDialog&) {
            mark(picker.dbgSelect, 0);
            picker.btnQuit->click();
        });
        EXPECT_FALSE(picker.Selected);
    }
    EXPECT_TRUE(line.messages.empty());
}
