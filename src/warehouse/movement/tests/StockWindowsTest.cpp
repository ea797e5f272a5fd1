// The stock documents' windows as a clerk uses them: opened through the form
// registry, header and lines typed, saved, edited, audited, un-audited and
// deleted through their actions; the refusals of each document with their
// texts; the kit's parts filled and rescaled from the product; and the
// pictures of the transfer and the assembly.
#include "MovementFixture.h"

#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/DocumentLines.h"
#include "support/Screenshots.h"
#include "warehouse/movement/KitDocument.h"
#include "warehouse/movement/StockDocuments.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QPointer>
#include <gtest/gtest.h>

namespace movementtest {
namespace {

using movement::TfrmStockDocument;

struct StockWindows : MovementFixture {
    template <class Form>
    Form* open(const char* className)
    {
        Form* form = openByName<Form>(QString::fromLatin1(className));
        form->resize(1000, 640);
        testing_support::settle();
        return form;
    }

    template <class Form>
    Form* added(const char* className)
    {
        Form* form = open<Form>(className);
        form->bAdd->trigger();
        return form;
    }

    // Types into a header input and leaves it, as the clerk does.
    static void enter(TfrmStockDocument* form, const QString& field, const QString& text)
    {
        ui::DBEdit* edit = form->headerInput(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        testing_support::typeInto(edit, text);
        emit edit->editingFinished();
    }

    static void type(TfrmStockDocument* form, int row, const QString& field, const QVariant& value)
    {
        db::DataSet& lines = *form->dtsDetail;
        lines.setRecNo(row + 1);
        lines.fieldByName(field).setAsString(value.toString());
        lines.post();
    }

    static QString at(TfrmStockDocument* form, int row, const QString& field)
    {
        return form->dtsDetail->value(row, form->dtsDetail->fieldIndex(field)).toString();
    }

    static QString master(TfrmStockDocument* form, const QString& field)
    {
        return form->dtsMain->fieldByName(field).asString();
    }
};

TEST_F(StockWindows, TheTransferReservesMovesAndReleasesInTheStoresItWasStoredWith)
{
    account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S3','S3','三号仓')"));
    auto* form = added<movement::TfrmStockDocument>("TfrmCKMove");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("仓库调拨单"));
    enter(form, "OutStoreName", QStringLiteral("S1"));
    enter(form, "InStoreName", QStringLiteral("S2"));
    EXPECT_EQ(master(form, "OutStoreNo"), QStringLiteral("S1"));
    type(form, 0, "GoodsCode", "G1");
    EXPECT_EQ(at(form, 0, "GoodsName"), QStringLiteral("螺钉"));
    EXPECT_EQ(at(form, 0, "CKPrice").toDouble(), 2) << "the goods' cost price";
    type(form, 0, "Quantity", 10);
    EXPECT_EQ(at(form, 0, "CKAmount").toDouble(), 20);
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_TRUE(number.startsWith(QStringLiteral("DB"))) << number.toStdString();
    EXPECT_EQ(figure("Select CKAmount From CKMove Where OrderNo='" + number + "'"), 20);
    EXPECT_EQ(quantityOf("G1", "S2", "MoveInQty") + quantityOf("G1", "S2", "WillInQty"), 20);
    EXPECT_EQ(quantityOf("G1", "S1", "MoveOutQty") + quantityOf("G1", "S1", "WillOutQty"), 20);

    // Edited to go into the third store: the save releases in the stored
    // stores and reserves in the new ones.
    form->bEdit->trigger();
    enter(form, "InStoreName", QStringLiteral("S3"));
    form->bSave->trigger();
    EXPECT_EQ(quantityOf("G1", "S2", "MoveInQty") + quantityOf("G1", "S2", "WillInQty"), 0);
    EXPECT_EQ(quantityOf("G1", "S3", "WillInQty"), 10);
    EXPECT_EQ(quantityOf("G1", "S1", "WillOutQty"), 10);

    form->bCheck->trigger();
    EXPECT_EQ(quantityOf("G1", "S1"), 90);
    EXPECT_EQ(quantityOf("G1", "S3"), 10);
    EXPECT_EQ(quantityOf("G1", "S3", "WillInQty") + quantityOf("G1", "S1", "WillOutQty"), 0);
    form->bUnCheck->trigger();
    EXPECT_EQ(quantityOf("G1", "S1"), 100);
    EXPECT_EQ(quantityOf("G1", "S3", "WillInQty"), 10);

    // Deleted: the reservations go with it.
    script.answer(ui::Answer::Yes, QStringLiteral("确认要删除该单吗"));
    form->bDeleteOrder->trigger();
    EXPECT_EQ(figure("Select Count(*) From CKMove"), 0);
    for (const char* column : {"WillInQty", "WillOutQty", "MoveInQty", "MoveOutQty"})
        EXPECT_EQ(figure(QStringLiteral("Select IsNull(Sum(Abs(%1)),0) From CKCurrStore").arg(QLatin1String(column))), 0)
            << column;
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, ATransferLinesAmountIsItsQuantityTimesItsPriceWhicheverIsTypedLast)
{
    const struct {
        const char* order;
        std::vector<std::pair<const char*, int>> typed;
    } orders[] = {{"price, then quantity", {{"Price", 150}, {"Quantity", 5}}},
                  {"quantity, then price", {{"Quantity", 5}, {"Price", 150}}}};
    for (const auto& o : orders) {
        SCOPED_TRACE(o.order);
        auto* form = added<movement::TfrmStockDocument>("TfrmCKMove");
        enter(form, "OutStoreName", QStringLiteral("S1"));
        enter(form, "InStoreName", QStringLiteral("S2"));
        type(form, 0, "GoodsCode", "G1");
        for (const auto& [field, value] : o.typed)
            type(form, 0, QLatin1String(field), value);
        EXPECT_EQ(at(form, 0, "Amount").toDouble(), 750);
        form->bSave->trigger();
        EXPECT_EQ(figure("Select Amount From CKMove Where OrderNo='" + form->CurrentOrderNo + "'"), 750);
        EXPECT_EQ(figure("Select Amount From CKMoveDetail Where OrderNo='" + form->CurrentOrderNo + "'"), 750);
    }
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, EachUnitOfATransferLinePricesOneUnitAtTheLinesPrice)
{
    account.exec(QString::fromUtf8(testing_support::ThreeUnitGoods));
    auto* form = added<movement::TfrmStockDocument>("TfrmCKMove");
    enter(form, "OutStoreName", QStringLiteral("S1"));
    enter(form, "InStoreName", QStringLiteral("S2"));
    testing_support::expectEachUnitFollowsTheLine(script, *form->dtsDetail, 0, testing_support::UnitPriceSide::LinePrice);
    form->bCancel->trigger();
}

TEST_F(StockWindows, TheTransferAuditShortOfStockIsRefusedAndStaysUnaudited)
{
    auto* form = added<movement::TfrmStockDocument>("TfrmCKMove");
    enter(form, "OutStoreName", QStringLiteral("S1"));
    enter(form, "InStoreName", QStringLiteral("S2"));
    type(form, 0, "GoodsCode", "G1");
    type(form, 0, "Quantity", 150);
    form->bSave->trigger();
    script.answer(ui::Answer::Ok, QStringLiteral("商品\"螺钉\" 的出库数量可能使库存变为负数！，该商品当前库存为100"));
    form->bCheck->trigger();
    EXPECT_EQ(figure("Select IsNull(CheckFlag,0) From CKMove"), 0);
    EXPECT_EQ(quantityOf("G1", "S1"), 100);
    EXPECT_EQ(quantityOf("G1", "S2"), 0) << "the in store's receipt went back with the rest";
    EXPECT_EQ(quantityOf("G1", "S2", "WillInQty"), 150) << "the reservation stays";
    EXPECT_TRUE(script.allUsed());
}

// ---- Refusals at save --------------------------------------------------------------------------

struct SaveRefusal {
    const char* name;
    const char* className;
    std::function<void(TfrmStockDocument*)> fill;
    const char* message;
};

TEST_F(StockWindows, EachDocumentRefusesToSaveWhatItsRulesForbid)
{
    const auto transferStores = [](const QString& out, const QString& in) {
        return [out, in](TfrmStockDocument* f) {
            if (!out.isEmpty())
                enter(f, "OutStoreName", out);
            if (!in.isEmpty())
                enter(f, "InStoreName", in);
            type(f, 0, "GoodsCode", "G1");
            type(f, 0, "Quantity", 1);
        };
    };
    const auto oneStore = [](TfrmStockDocument* f) {
        enter(f, "StoreName", QStringLiteral("S1"));
        type(f, 0, "GoodsCode", "G1");
        type(f, 0, "Quantity", 1);
    };
    const auto direction = [](TfrmStockDocument* f, const QString& kind) {
        static_cast<movement::TfrmCKOtherInOut*>(f)->suiCmbStoreType->setCurrentText(kind);
    };
    const auto typeNamed = [](TfrmStockDocument* f, const QString& name) {
        QComboBox* box = static_cast<movement::TfrmCKOtherInOut*>(f)->suidblkbInOutType;
        box->setCurrentIndex(box->findText(name));
        emit box->activated(box->currentIndex());
    };
    const std::vector<SaveRefusal> cases = {
        {"no out store", "TfrmCKMove", transferStores({}, QStringLiteral("S2")), "调出仓库不能为空！ "},
        {"no in store", "TfrmCKMove", transferStores(QStringLiteral("S1"), {}), "调入仓库不能为空！ "},
        {"the same store", "TfrmCKMove", transferStores(QStringLiteral("S1"), QStringLiteral("S1")),
         "调入仓库与调出仓库不能相同！ "},
        {"no line", "TfrmCKMove",
         [](TfrmStockDocument* f) {
             enter(f, "OutStoreName", QStringLiteral("S1"));
             enter(f, "InStoreName", QStringLiteral("S2"));
         },
         "单据明细不能为空！ "},
        {"opening stock without a store", "TfrmInitStoreGoods",
         [](TfrmStockDocument* f) { type(f, 0, "GoodsCode", "G1"); }, "仓库不能为空！ "},
        {"no direction though a type shows", "TfrmCKOtherInOut",
         [&](TfrmStockDocument* f) {
             direction(f, QStringLiteral("入库类"));
             typeNamed(f, QStringLiteral("盘盈入库"));
             static_cast<movement::TfrmCKOtherInOut*>(f)->suiCmbStoreType->setCurrentIndex(-1);
             oneStore(f);
         },
         "出入库类型不能为空！ "},
        {"a receipt type kept after switching to issues", "TfrmCKOtherInOut",
         [&](TfrmStockDocument* f) {
             direction(f, QStringLiteral("入库类"));
             typeNamed(f, QStringLiteral("盘盈入库"));
             direction(f, QStringLiteral("出库类"));
             oneStore(f);
         },
         "收发货类型不能为空！ "},
        {"other in/out without a store", "TfrmCKOtherInOut",
         [&](TfrmStockDocument* f) {
             direction(f, QStringLiteral("出库类"));
             typeNamed(f, QStringLiteral("领用出库"));
             type(f, 0, "GoodsCode", "G1");
         },
         "仓库不能为空！ "},
        {"assembly without a store", "TfrmCKCombine", [](TfrmStockDocument* f) { type(f, 0, "GoodsCode", "G1"); },
         "组装仓库不能为空！ "},
        {"assembly without a product", "TfrmCKCombine", oneStore, "组装商品不能为空！ "},
        {"dismantling of a batch-tracked product without a batch", "TfrmCKDepart",
         [](TfrmStockDocument* f) {
             enter(f, "StoreName", QStringLiteral("S1"));
             enter(f, "GoodsName", QStringLiteral("工具包"));
         },
         "拆卸商品的批号不能为空！ "},
    };
    account.exec(QStringLiteral("Update JBGoods Set IsLotLotNo=1 Where GoodsNo='K1'"));
    for (const SaveRefusal& k : cases) {
        SCOPED_TRACE(k.name);
        auto* form = added<TfrmStockDocument>(k.className);
        k.fill(form);
        script.answer(ui::Answer::Ok, QString::fromUtf8(k.message));
        form->bSave->trigger();
        EXPECT_TRUE(form->bSave->isEnabled()) << "still editing";
        EXPECT_TRUE(script.allUsed());
        form->bCancel->trigger();
        delete form;
    }
    EXPECT_EQ(figure("Select Count(*) From V_JXCAllOrder"), 0) << "nothing stored";
}

// ---- Other receipts and issues -----------------------------------------------------------------

TEST_F(StockWindows, TheDirectionBoxSetsTheDirectionAndNarrowsTheTypes)
{
    auto* form = added<movement::TfrmCKOtherInOut>("TfrmCKOtherInOut");
    EXPECT_TRUE(form->suiCmbStoreType->isEnabled());
    EXPECT_FALSE(form->suidblkbInOutType->isEnabled()) << "until a direction is chosen";
    form->suiCmbStoreType->setCurrentText(QStringLiteral("出库类"));
    ASSERT_TRUE(form->suidblkbInOutType->isEnabled());
    EXPECT_EQ(form->suidblkbInOutType->count(), 1);
    EXPECT_EQ(form->suidblkbInOutType->itemText(0), QStringLiteral("领用出库"));
    form->suidblkbInOutType->setCurrentIndex(0);
    emit form->suidblkbInOutType->activated(0);
    enter(form, "StoreName", QStringLiteral("S1"));
    type(form, 0, "GoodsCode", "G2");
    type(form, 0, "Quantity", 8);
    form->bSave->trigger();
    EXPECT_EQ(figure("Select InOutFlag From CKOtherInOut"), 1);
    EXPECT_EQ(figure("Select InOutTypeNo From CKOtherInOut"), 2);
    EXPECT_FALSE(form->suiCmbStoreType->isEnabled());
    EXPECT_EQ(quantityOf("G2", "S1", "WillOutQty"), 8);
    form->bCheck->trigger();
    EXPECT_EQ(quantityOf("G2", "S1"), 42);
    EXPECT_EQ(form->suiCmbStoreType->currentText(), QStringLiteral("出库类")) << "shown from the stored flag";
    EXPECT_EQ(form->suidblkbInOutType->currentText(), QStringLiteral("领用出库"));
    testing_support::saveScreenshot(form, QStringLiteral("stock-other-in-out"));
    form->bAdd->trigger();
    EXPECT_EQ(form->suiCmbStoreType->currentText(), QString());
    EXPECT_EQ(form->suidblkbInOutType->currentText(), QString()) << "no type of the document shown before";
}

// A cost price typed into an other receipt's line makes its cost amount at
// once, the figure the save stores: 50 washers (at a cost of 0.5) given at a
// typed 2 are worth 100.00. The document moves no cost price.
TEST_F(StockWindows, ACostPriceTypedOnAnOtherReceiptMakesItsCostAmountAtOnce)
{
    auto* form = added<movement::TfrmCKOtherInOut>("TfrmCKOtherInOut");
    form->suiCmbStoreType->setCurrentText(QStringLiteral("入库类"));
    form->suidblkbInOutType->setCurrentIndex(form->suidblkbInOutType->findText(QStringLiteral("盘盈入库")));
    emit form->suidblkbInOutType->activated(form->suidblkbInOutType->currentIndex());
    enter(form, "StoreName", QStringLiteral("S1"));
    ui::DataSetModel& cells = *form->dbgDetail->dataModel();
    const auto cell = [&](const char* field) { return cells.index(0, cells.columnOfField(QString::fromLatin1(field))); };
    ASSERT_TRUE(cells.setData(cell("GoodsCode"), QStringLiteral("G3"), Qt::EditRole));
    ASSERT_TRUE(cells.setData(cell("Quantity"), QStringLiteral("50"), Qt::EditRole));
    EXPECT_EQ(cells.data(cell("CKAmount"), Qt::DisplayRole).toString(), QStringLiteral("25.00")) << "at the goods' cost";
    ASSERT_TRUE(cells.setData(cell("CKPrice"), QStringLiteral("2"), Qt::EditRole));
    EXPECT_EQ(cells.data(cell("CKAmount"), Qt::DisplayRole).toString(), QStringLiteral("100.00"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    EXPECT_EQ(figure("Select CKPrice From CKOtherInOutDetail Where OrderNo='" + number + "'"), 2);
    EXPECT_EQ(figure("Select CKAmount From CKOtherInOutDetail Where OrderNo='" + number + "'"), 100);
    EXPECT_EQ(figure("Select CKAmount From CKOtherInOut Where OrderNo='" + number + "'"), 100);
    form->bCheck->trigger();
    EXPECT_EQ(quantityOf("G3", "S1"), 130);
    EXPECT_EQ(costOf("G3"), 0.5) << "the receipt moves no cost price";
    EXPECT_TRUE(script.allUsed());
}

// An issue goes out at the cost of its moment, not at the cost its line was
// typed at: 8 nuts saved at 1.00 (8.00); 50 more come in at 3.00 before the
// audit, the nuts now cost (50 x 1 + 50 x 3) / 100 = 2.00, so the issue
// leaves at 2.0000, 16.00.
TEST_F(StockWindows, AnIssueAuditedAfterTheCostMovedGoesAtTheCostOfItsMoment)
{
    auto* issue = added<movement::TfrmCKOtherInOut>("TfrmCKOtherInOut");
    issue->suiCmbStoreType->setCurrentText(QStringLiteral("出库类"));
    issue->suidblkbInOutType->setCurrentIndex(0);
    emit issue->suidblkbInOutType->activated(0);
    enter(issue, "StoreName", QStringLiteral("S1"));
    type(issue, 0, "GoodsCode", "G2");
    type(issue, 0, "Quantity", 8);
    issue->bSave->trigger();
    const QString number = issue->CurrentOrderNo;
    const QString line = "From CKOtherInOutDetail Where OrderNo='" + number + "'";
    EXPECT_EQ(figure("Select CKAmount " + line), 8) << "typed at the cost of the day";

    auto* opening = added<TfrmStockDocument>("TfrmInitStoreGoods");
    enter(opening, "StoreName", QStringLiteral("S1"));
    type(opening, 0, "GoodsCode", "G2");
    type(opening, 0, "Quantity", 50);
    type(opening, 0, "CKPrice", 3);
    opening->bSave->trigger();
    opening->bCheck->trigger();
    ASSERT_EQ(costOf("G2"), 2);

    issue->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKOtherInOut Where OrderNo='" + number + "'"), 1);
    EXPECT_EQ(figure("Select CKPrice " + line), 2);
    EXPECT_EQ(figure("Select CKAmount " + line), 16);
    EXPECT_EQ(figure("Select CKAmount From CKOtherInOut Where OrderNo='" + number + "'"), 16);
    EXPECT_EQ(quantityOf("G2", "S1"), 92);
    EXPECT_TRUE(script.allUsed());
}

// ---- Kits ---------------------------------------------------------------------------------------

TEST_F(StockWindows, TheProductFillsItsPartsAndItsQuantityRescalesThem)
{
    auto* form = added<movement::TfrmKitDocument>("TfrmCKCombine");
    // No store yet: the product is not taken.
    script.answer(ui::Answer::Ok, QStringLiteral("请先选择组装仓库！"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    EXPECT_EQ(master(form, "GoodsNo"), QString());
    EXPECT_EQ(master(form, "GoodsName"), QString());
    EXPECT_EQ(at(form, 0, "GoodsNo"), QString());

    enter(form, "StoreName", QStringLiteral("S1"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    EXPECT_EQ(master(form, "GoodsNo"), QStringLiteral("K1"));
    EXPECT_EQ(master(form, "Model"), QStringLiteral("标准"));
    EXPECT_EQ(form->dtsMain->fieldByName("Quantity").asFloat(), 1);
    const auto quantities = [&] {
        QStringList list;
        for (int row = 0; row < 3; ++row)
            list << at(form, row, "GoodsNo") + ":" + QString::number(at(form, row, "Quantity").toDouble());
        return list;
    };
    EXPECT_EQ(quantities(), (QStringList{"G1:2", "G2:1", "G3:4"}));
    EXPECT_EQ(form->dtsDetail->rowCount(), 30) << "padded";

    enter(form, "Quantity", QStringLiteral("5"));
    EXPECT_EQ(quantities(), (QStringList{"G1:10", "G2:5", "G3:20"}));
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("CKAmount").asFloat(), 35);
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("CKPrice").asFloat(), 7) << "the parts' cost amount / 5";

    // A name of no assembled goods: the picker, limited to them, cancelled
    // clears the product and rescales the parts to one unit, not replacing them.
    script.modal([](QDialog&) { return 0; });
    enter(form, "GoodsName", QStringLiteral("螺钉"));
    EXPECT_EQ(master(form, "GoodsNo"), QString());
    EXPECT_EQ(form->dtsMain->fieldByName("Quantity").asFloat(), 1);
    EXPECT_EQ(quantities(), (QStringList{"G1:2", "G2:1", "G3:4"}));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    enter(form, "Quantity", QStringLiteral("5"));

    form->bSave->trigger();
    ASSERT_FALSE(form->CurrentOrderNo.isEmpty());
    form->bCheck->trigger();
    EXPECT_EQ(quantityOf("K1", "S1"), 5);
    EXPECT_EQ(quantityOf("G1", "S1"), 90);
    EXPECT_DOUBLE_EQ(costOf("K1"), 7) << "the first kits in, at the header's price";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, TheAssemblysHeaderFollowsAPartsCostAsTypedAndRefusesALetterInItsQuantity)
{
    auto* form = added<movement::TfrmKitDocument>("TfrmCKCombine");
    enter(form, "StoreName", QStringLiteral("S1"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    enter(form, "Quantity", QStringLiteral("5"));
    ASSERT_DOUBLE_EQ(form->dtsMain->fieldByName("CKAmount").asFloat(), 35);
    db::DataSet& lines = *form->dtsDetail;
    lines.setRecNo(1);
    ui::beginEditing(lines);
    lines.fieldByName("CKAmount").setAsFloat(at(form, 0, "CKAmount").toDouble() + 10);
    ASSERT_NE(lines.state(), db::DataSetState::Browse) << "the line is not left";
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("CKAmount").asFloat(), 45);
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("CKPrice").asFloat(), 9);
    EXPECT_EQ(form->headerInput("CKAmount")->text(), QStringLiteral("45.00"));

    // A header number box refuses a letter by its caption, the quantity kept.
    lines.post();
    ui::DBEdit* quantity = form->headerInput("Quantity");
    script.answer(ui::Answer::Ok, QStringLiteral("“组装数量”只能输入数字，“1e20”不是数字。"));
    quantity->selectAll();
    testing_support::typeKeys(quantity, QStringLiteral("1e20"));
    emit quantity->editingFinished();
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("Quantity").asFloat(), 5);
    EXPECT_DOUBLE_EQ(form->dtsMain->fieldByName("CKAmount").asFloat(), 45);
    EXPECT_TRUE(script.allUsed());
}

// A kit document audited after a part's cost moved. The assembly of 5 工具包
// (2 G1 at 2, 1 G2 at 1, 4 G3 at 0.5) is saved at 7 / 35.00; 50 G2 come in
// at 5, moving G2 from 1 to 3; the audit takes the parts out at that cost,
// 20 + 15 + 10 = 45.00, and brings the kits in at the same 45.00, 9 a
// piece, so the stock's value is what it was (540.00). 5 more kits come in
// at 15 (kits at 12); the dismantling of 2 keeps its header at its parts'
// value, 2 × (2 × 2 + 3 + 4 × 0.5) = 18.00, 9 a piece, not the kits' 12
// (a dismantling moves no cost).
TEST_F(StockWindows, AKitDocumentAuditedAfterAPartsCostMovedKeepsTheStocksValue)
{
    const auto stockValue = [&] {
        return figure("Select Sum(s.Quantity*g.CostPrice) From CKCurrStore s Join JBGoods g On g.GoodsNo=s.GoodsNo");
    };
    auto* form = added<movement::TfrmKitDocument>("TfrmCKCombine");
    enter(form, "StoreName", QStringLiteral("S1"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    enter(form, "Quantity", QStringLiteral("5"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_EQ(figure("Select CKAmount From CKCombine Where OrderNo='" + number + "'"), 35);

    auto* opening = added<TfrmStockDocument>("TfrmInitStoreGoods");
    enter(opening, "StoreName", QStringLiteral("S1"));
    type(opening, 0, "GoodsCode", "G2");
    type(opening, 0, "Quantity", 50);
    type(opening, 0, "CKPrice", 5);
    opening->bSave->trigger();
    opening->bCheck->trigger();
    ASSERT_EQ(costOf("G2"), 3);
    const double before = stockValue();
    ASSERT_DOUBLE_EQ(before, 540);

    form->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKCombine Where OrderNo='" + number + "'"), 1);
    EXPECT_EQ(figure("Select Sum(CKAmount) From CKCombineDetail Where OrderNo='" + number + "'"), 45) << "the parts at their cost then";
    EXPECT_EQ(figure("Select CKAmount From CKCombine Where OrderNo='" + number + "'"), 45) << "the kits worth their parts";
    EXPECT_EQ(figure("Select CKPrice From CKCombine Where OrderNo='" + number + "'"), 9);
    EXPECT_EQ(form->headerInput("CKAmount")->text(), QStringLiteral("45.00")) << "the window shows what is stored";
    EXPECT_DOUBLE_EQ(costOf("K1"), 9);
    EXPECT_DOUBLE_EQ(stockValue(), before) << "parts out and kits in at one value";

    auto* kits = added<TfrmStockDocument>("TfrmInitStoreGoods");
    enter(kits, "StoreName", QStringLiteral("S1"));
    type(kits, 0, "GoodsCode", "K1");
    type(kits, 0, "Quantity", 5);
    type(kits, 0, "CKPrice", 15);
    kits->bSave->trigger();
    kits->bCheck->trigger();
    ASSERT_DOUBLE_EQ(costOf("K1"), 12);
    auto* dismantling = added<movement::TfrmKitDocument>("TfrmCKDepart");
    enter(dismantling, "StoreName", QStringLiteral("S1"));
    enter(dismantling, "GoodsName", QStringLiteral("工具包"));
    enter(dismantling, "Quantity", QStringLiteral("2"));
    dismantling->bSave->trigger();
    const QString apart = dismantling->CurrentOrderNo;
    const double parts = figure("Select Sum(CKAmount) From CKDepartDetail Where OrderNo='" + apart + "'");
    ASSERT_DOUBLE_EQ(parts, 4 * 2 + 2 * 3 + 8 * 0.5);
    dismantling->bCheck->trigger();
    ASSERT_EQ(figure("Select CheckFlag From CKDepart Where OrderNo='" + apart + "'"), 1);
    EXPECT_DOUBLE_EQ(figure("Select CKAmount From CKDepart Where OrderNo='" + apart + "'"), parts) << "its parts' value, not the kits' cost";
    EXPECT_DOUBLE_EQ(figure("Select CKPrice From CKDepart Where OrderNo='" + apart + "'"), 9);
    EXPECT_DOUBLE_EQ(costOf("K1"), 12) << "a dismantling moves no cost";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, TheRedReversalOfAnAssemblyTakesTheKitsAndTheirCostBack)
{
    auto* form = added<movement::TfrmKitDocument>("TfrmCKCombine");
    enter(form, "StoreName", QStringLiteral("S1"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    enter(form, "Quantity", QStringLiteral("5"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    form->bCheck->trigger();
    ASSERT_EQ(quantityOf("K1", "S1"), 5);
    script.answer(ui::Answer::Yes, QStringLiteral("冲红后红单将保存，确认要冲红该单吗？"));
    form->bRed->trigger();
    const QString red = form->CurrentOrderNo;
    EXPECT_NE(red, number) << "the window shows the red copy";
    EXPECT_EQ(figure("Select Quantity From CKCombine Where OrderNo='" + red + "'"), -5) << "the product quantity negated";
    EXPECT_EQ(figure("Select CKAmount From CKCombine Where OrderNo='" + red + "'"), -35);
    EXPECT_EQ(figure("Select CKPrice From CKCombine Where OrderNo='" + red + "'"), 7) << "the price copied as it was";
    EXPECT_EQ(figure("Select Sum(Quantity) From CKCombineDetail Where OrderNo='" + red + "'"), -35);
    EXPECT_EQ(figure("Select HasRed From CKCombine Where OrderNo='" + number + "'"), 1);
    EXPECT_EQ(quantityOf("K1", "S1"), 0);
    EXPECT_EQ(figure("Select IsNull(Sum(Quantity),0) From CKCurrStoreDetail Where GoodsNo='K1'"), 0)
        << "the product's lot row goes back with its store row";
    EXPECT_EQ(quantityOf("G1", "S1"), 100);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, AProductQuantityOfZeroWarnsAndZeroesEveryPart)
{
    auto* form = added<movement::TfrmKitDocument>("TfrmCKDepart");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("拆卸单"));
    enter(form, "StoreName", QStringLiteral("S1"));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    script.answer(ui::Answer::Ok, QStringLiteral("成品数量不能为0！"));
    enter(form, "Quantity", QStringLiteral("0"));
    EXPECT_EQ(form->LastQuantity, 0);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(at(form, row, "Quantity").toDouble(), 0) << row;
    enter(form, "Quantity", QStringLiteral("3"));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(at(form, row, "Quantity").toDouble(), 0) << "the base of the rescaling is 0";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StockWindows, TheHeaderBatchIsLookedUpInTheHeaderStore)
{
    account.exec(QStringLiteral("Update JBGoods Set IsLotLotNo=1,ValiDay=90 Where GoodsNo='K1'"));
    double ignored = 0;
    posting::callInOutCurrStockDetail(c(), "K1", "S1", "B7", QDate(2024, 2, 1), 90, 2, 1, posting::Receipt,
                                      posting::Quantity, ignored);
    posting::callInOutCurrStockDetail(c(), "K1", "S2", "B8", QDate(2024, 2, 9), 30, 2, 1, posting::Receipt,
                                      posting::Quantity, ignored);
    auto* form = added<movement::TfrmKitDocument>("TfrmCKDepart");
    enter(form, "StoreName", QStringLiteral("S1"));
    EXPECT_FALSE(form->gdpLotNo->isVisibleTo(form));
    enter(form, "GoodsName", QStringLiteral("工具包"));
    EXPECT_TRUE(form->gdpLotNo->isVisibleTo(form)) << "a batch-tracked product";
    const QStringList before = {at(form, 0, "LotNo"), at(form, 1, "LotNo")};
    testing_support::typeInto(form->suiDBLotNo, QStringLiteral("B7"));
    emit form->suiDBLotNo->editingFinished();
    EXPECT_EQ(form->dtsMain->fieldByName("InDate").asDateTime().date(), QDate(2024, 2, 1));
    EXPECT_EQ(form->dtsMain->fieldByName("ValiDay").asInteger(), 90);
    testing_support::typeInto(form->suiDBLotNo, QStringLiteral("B8"));
    emit form->suiDBLotNo->editingFinished();
    EXPECT_EQ(form->dtsMain->fieldByName("InDate").asDateTime().date(), QDate(2024, 2, 1))
        << "a batch of another store is not found";
    EXPECT_EQ((QStringList{at(form, 0, "LotNo"), at(form, 1, "LotNo")}), before) << "no line is written";
}

TEST_F(StockWindows, EachDocumentFindsItsOwnThroughItsFinder)
{
    const struct {
        const char* className;
        const char* table;
        std::map<QString, db::Value> master;
    } documents[] = {
        {"TfrmInitStoreGoods", "CKInitStore", {{"StoreNo", "S1"}}},
        {"TfrmCKMove", "CKMove", {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}},
        {"TfrmCKOtherInOut", "CKOtherInOut", {{"StoreNo", "S1"}, {"InOutFlag", 1}, {"InOutTypeNo", 2}}},
        {"TfrmCKCombine", "CKCombine", {{"StoreNo", "S1"}, {"GoodsNo", "K1"}, {"Quantity", 1}}},
        {"TfrmCKDepart", "CKDepart", {{"StoreNo", "S1"}, {"GoodsNo", "K1"}, {"Quantity", 1}}},
    };
    for (const auto& d : documents) {
        SCOPED_TRACE(d.className);
        store(QString::fromLatin1(d.table), QStringLiteral("F-") + d.table, d.master, {{"G1", 1, 2}});
        // The finder lists the documents of the last days by the server's date.
        account.exec(QStringLiteral("Update %1 Set OrderDate='%2'")
                         .arg(QLatin1String(d.table), common::GetServerTime(account.connection()).date().toString(Qt::ISODate)));
        auto* form = open<TfrmStockDocument>(d.className);
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* select = frame.findChild<QPushButton*>(QStringLiteral("btSelect"));
            EXPECT_NE(select, nullptr);
            if (select)
                select->click();
            return 0;
        });
        form->bQuery->trigger();
        EXPECT_EQ(form->CurrentOrderNo, QStringLiteral("F-") + d.table);
        EXPECT_EQ(at(form, 0, "GoodsNo"), QStringLiteral("G1"));
        EXPECT_TRUE(script.allUsed());
    }
    // The reports open each by its type name in the all-documents view.
    int opened = 0;
    db::forEachRow(c(), QStringLiteral("Select OrderType, OrderNo From V_JXCAllOrder"), [&](const db::Row& row) {
        ++opened;
        const QString form = forms::documentFormOf(row.toString(0));
        SCOPED_TRACE(row.toString(0).toStdString());
        auto* window = qobject_cast<TfrmStockDocument*>(forms::createForm(form, {.orderNo = row.toString(1)}));
        ASSERT_NE(window, nullptr) << form.toStdString();
        forms.emplace_back(window);
        window->Open();
        EXPECT_EQ(master(window, "OrderNo"), row.toString(1));
    });
    EXPECT_EQ(opened, 5);
}

TEST_F(StockWindows, TheCostColumnsAreMaskedWithoutTheCostRight)
{
    store("CKMove", "DB1", {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 3, 2.5}});
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) "
                                "Select '002',ModuleID,RightTypeNo From XTModule,XTSysRight Where ModuleNo='frmCKMove'"));
    for (const bool administrator : {true, false}) {
        SCOPED_TRACE(administrator ? "administrator" : "clerk without the cost right");
        if (!administrator)
            account.login(QStringLiteral("op2"));
        auto* form = qobject_cast<TfrmStockDocument*>(forms::createForm("TfrmCKMove", {.orderNo = "DB1"}));
        forms.emplace_back(form);
        form->Open();
        db::DataSet& lines = *form->dtsDetail;
        ui::DataSetModel& cells = *form->dbgDetail->dataModel();
        for (const char* field : {"CKPrice", "CKAmount"}) {
            EXPECT_EQ(lines.displayText(0, lines.fieldIndex(field)) == QStringLiteral("******"), !administrator) << field;
            // The editor of a masked cell opens on nothing, not on the cost.
            const QVariant edited = cells.data(cells.index(0, cells.columnOfField(QString::fromLatin1(field))), Qt::EditRole);
            EXPECT_EQ(edited.isValid(), administrator) << field;
        }
        EXPECT_NE(lines.displayText(0, lines.fieldIndex("Quantity")), QStringLiteral("******"));
    }
}

TEST_F(StockWindows, AClerkWithoutTheCostRightTypesAnOpeningCostHeNeverSees)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) "
                                "Select '002',ModuleID,RightTypeNo From XTModule,XTSysRight Where ModuleNo='frmInitStoreGoods'"));
    account.login(QStringLiteral("op2"));
    auto* opening = added<movement::TfrmStockDocument>("TfrmInitStoreGoods");
    enter(opening, "StoreName", QStringLiteral("S2"));
    type(opening, 0, "GoodsCode", "G2");
    type(opening, 0, "Quantity", 40);
    ui::DataSetModel& cells = *opening->dbgDetail->dataModel();
    const QModelIndex price = cells.index(0, cells.columnOfField(QStringLiteral("CKPrice")));
    ASSERT_TRUE(cells.flags(price) & Qt::ItemIsEditable);
    EXPECT_TRUE(cells.setData(price, QStringLiteral("1.5"), Qt::EditRole)) << "a typed cost replaces the cost";
    EXPECT_EQ(at(opening, 0, "CKPrice").toDouble(), 1.5);
    EXPECT_EQ(cells.data(price, Qt::DisplayRole).toString(), QStringLiteral("******"));
    EXPECT_FALSE(cells.data(price, Qt::EditRole).isValid());
    // An editor closed as it opened, empty, keeps the cost.
    cells.setData(price, QString(), Qt::EditRole);
    EXPECT_EQ(at(opening, 0, "CKPrice").toDouble(), 1.5);
    opening->bCancel->trigger();
}

// ---- A clerk's day ------------------------------------------------------------------------------

TEST_F(StockWindows, AClerkEntersOpeningStockTransfersItAndAssemblesKits)
{
    // Opening stock of the second store: 40 nuts at 1.5.
    auto* opening = added<movement::TfrmStockDocument>("TfrmInitStoreGoods");
    enter(opening, "StoreName", QStringLiteral("S2"));
    type(opening, 0, "GoodsCode", "G2");
    type(opening, 0, "Quantity", 40);
    type(opening, 0, "CKPrice", 1.5);
    EXPECT_EQ(at(opening, 0, "CKAmount").toDouble(), 60) << "the cost amount follows a typed cost price";
    opening->bSave->trigger();
    opening->bCheck->trigger();
    EXPECT_EQ(quantityOf("G2", "S2"), 40);
    EXPECT_NEAR(costOf("G2"), (50 * 1 + 40 * 1.5) / 90, 1e-4);

    // 20 of them go to the first store.
    auto* transfer = added<movement::TfrmStockDocument>("TfrmCKMove");
    enter(transfer, "OutStoreName", QStringLiteral("S2"));
    enter(transfer, "InStoreName", QStringLiteral("S1"));
    type(transfer, 0, "GoodsCode", "G2");
    type(transfer, 0, "Quantity", 20);
    transfer->bSave->trigger();
    transfer->bCheck->trigger();
    EXPECT_EQ(quantityOf("G2", "S2"), 20);
    EXPECT_EQ(quantityOf("G2", "S1"), 70);
    testing_support::saveScreenshot(transfer, QStringLiteral("stock-transfer"));

    // Five kits from the first store.
    auto* kit = added<movement::TfrmKitDocument>("TfrmCKCombine");
    enter(kit, "StoreName", QStringLiteral("S1"));
    enter(kit, "GoodsName", QStringLiteral("工具包"));
    enter(kit, "Quantity", QStringLiteral("5"));
    kit->bSave->trigger();
    kit->bCheck->trigger();
    EXPECT_EQ(quantityOf("G2", "S1"), 65);
    EXPECT_EQ(quantityOf("K1", "S1"), 5);
    testing_support::saveScreenshot(kit, QStringLiteral("stock-assembly"));

    // The kits' document is found again through its finder.
    EXPECT_TRUE(framework::isFinderRegistered(QStringLiteral("frmSelectCKCombine")));
    for (const char* name : {"frmSelectCKInitStore", "frmSelectCKMove", "frmSelecCKOtherInOut", "frmSelectCKDepart"})
        EXPECT_TRUE(framework::isFinderRegistered(QString::fromLatin1(name))) << name;
    EXPECT_EQ(account.column("Select OrderType From V_JXCAllOrder Order By OrderType"),
              (QStringList{"期初库存录入单", "组装单", "调拨单"}));
    EXPECT_TRUE(script.allUsed());
}

} // namespace
} // namespace movementtest
