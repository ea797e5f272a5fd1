// Deleting a goods from the goods list on a real account: the goods in stock
// is refused, the goods with empty stock rows takes them along (the step
// stock registers with the goods list), with its components and barcodes.

#include "masterdata/goods/tests/GoodsTestFixture.h"

using goods_test::codesShown;
using goods_test::GoodsFixture;

TEST_F(GoodsFixture, DeletingRemovesComponentsBarcodesAndEmptyStockOrNothing)
{
    account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000001','001','主仓')"));
    account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('1111000002','002','辅仓')"));
    account.exec(QStringLiteral("Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity,LoseRate) Values('1111000003','1111000001',4,0)"));
    account.exec(QStringLiteral("Insert Into JBGoodsBarCode(GoodsNo,BarCode,UnitType) Values('1111000003','6900000000998',2)"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000003','1111000001',0)"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000003','1111000002',Null)"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000002','1111000001',5)"));
    account.exec(QStringLiteral("Insert Into JBGoodsBarCode(GoodsNo,BarCode,UnitType) Values('1111000002','6900000000999',1)"));
    auto* list = openList();

    // Goods in stock: refused, and its barcode survives.
    ASSERT_TRUE(toRow(list, QStringLiteral("B002")));
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"))
        .answer(ui::Answer::Ok, QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    list->bDeleteOrderClick();
    EXPECT_EQ(rows(QStringLiteral("Select BarCode From JBGoodsBarCode Where GoodsNo='1111000002'")), QStringList{"6900000000999"});
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("GoodsCode")).asString(), QStringLiteral("B002"))
        << "the list stays on the row";

    // A goods used as a component of another cannot go either.
    ASSERT_TRUE(toRow(list, QStringLiteral("B001")));
    script.answer(ui::Answer::Yes).answer(ui::Answer::Ok, QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    list->bDeleteOrderClick();

    // Answering No changes nothing.
    ASSERT_TRUE(toRow(list, QStringLiteral("P001")));
    script.answer(ui::Answer::No, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(codesShown(list).size(), 3);

    // The assembled goods with empty stock rows goes with all of them.
    ASSERT_TRUE(toRow(list, QStringLiteral("P001")));
    script.answer(ui::Answer::Yes);
    list->bDeleteOrderClick();
    for (const char* table : {"JBGoods", "JBGoodsCombine", "JBGoodsBarCode", "CKCurrStore"})
        EXPECT_TRUE(rows(QStringLiteral("Select GoodsNo From %1 Where GoodsNo='1111000003'").arg(QString::fromLatin1(table))).isEmpty())
            << table;
    EXPECT_EQ(codesShown(list), (QStringList{"B001", "B002"}));
    EXPECT_EQ(list->dtsBaseData->recNo(), list->dtsBaseData->recordCount()) << "the row is gone: the list is on the last row";
    EXPECT_EQ(rows(QStringLiteral("Select ActionContent From XTUserLog Where ActionContent Like '删除%' Order By LogID")),
              (QStringList{"删除商品资料1111000002", "删除商品资料1111000001", "删除商品资料1111000003"}));
}
