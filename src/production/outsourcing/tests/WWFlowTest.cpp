// The outsourcing flow a clerk follows on a real account, in the windows:
// an order from an MRP outsourcing suggestion, its audit, the material issued
// to the processor, 80 of 100 frames passed by the inspection and received
// with 结款; then stock, balances and the order's progress as a clerk
// reckons them. Besides, the receipt's proposed and capped quantities and
// the issue's cap.

#include "WWFixture.h"

#include "production/outsourcing/WWStockDocument.h"

#include "common/SqlTemplates.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QPushButton>
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

using namespace wwtest;
using outsourcing::TfrmWWOrder;
using outsourcing::TfrmWWStockDocument;

namespace {

// Adds the raw material for 100 frames to the outsourcing account: 300 tubes and 600 bolts are
// needed, and 400 and 700 lie in S2, so 100 of each remain after a full issue. The expected
// figures of the tests rest on these quantities and costs.
struct WWFlowTest : WWFixture {
    void SetUp() override
    {
        WWFixture::SetUp();
        // Stock is written to the total and to its lot detail in equal amounts; a change to one
        // must be made to the other as well.
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000004','S2',400)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('1111000004','S2','无','1999-01-01',400)");
        account.exec("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('1111000007','S2',700)");
        account.exec("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) Values('1111000007','S2','无','1999-01-01',700)");
        // The cost prices value the issue: 300 tubes at 4 are 1,200 and 600 bolts at 0.5 are 300,
        // together the 1,500 that enter the frames' cost.
        account.exec("Update JBGoods Set CostPrice=4 Where GoodsNo='1111000004'");
        account.exec("Update JBGoods Set CostPrice=0.5 Where GoodsNo='1111000007'");
    }

    template <class Form>
    Form* openDoc(const char* className, const QString& orderNo = {})
    {
        return openByName<Form>(QString::fromLatin1(className), orderNo);
    }


    // The picker's rows of a query, as the line pickers hand them over.
    std::vector<QVariantMap> pickedRows(const QString& sql)
    {
        // Each row becomes a map keyed by column name, so the fill finds its values by the names
        // the query gives its columns.
        std::vector<QVariantMap> rows;
        const std::optional<db::Result> result = db::query(c(), sql);
        for (const auto& row : result->rows) {
            QVariantMap map;
            for (std::size_t i = 0; i < result->columns.size(); ++i)
                map.insert(result->columns[i].name, row[i].toVariant());
            rows.push_back(map);
        }
        return rows;
    }

    // A key without a template yields an empty text. Callers complete the SQL themselves, by
    // adding a Where or by replacing its %s.
    QString templateSql(const char* key) { return common::GetModuleSql(c(), QString::fromLatin1(key)).value_or(QString()); }

    // Rows count from 0 here, while setRecNo counts from 1. The value is read by row, so the
    // current record need not be moved.
    static double lineNumber(framework::TfrmRootOrderBill* form, int row, const char* field)
    {
        db::DataSet& lines = form->document->detail(0);
        return lines.value(row, lines.fieldIndex(QString::fromLatin1(field))).toDouble();
    }
};

} // namespace

// Runs one order through all its documents, each step building on the rows the step before left.
// Since the account holds a single order, many checks query a table without a Where.
TEST_F(WWFlowTest, AnOrderFromTheMrpIsIssuedInspectedAndReceivedWithSettlement)
{
    testing_support::ProgramSkin skin;
    account.exec("Insert Into SCMrp(OrderNo,OrderDate,MrpWWCheckFlag) Values('MRP1','2024-03-01',1)");
    // 100 frames at 12.5 make 1,250. The price carries through to the receipt, where 80 pieces
    // come to 1,000.
    account.exec(u("Insert Into SCMrpWW(OrderNo,SerialNo,GoodsNo,Quantity,UnitQuantity,Price,BuyAmount,SuggestDate,FinishDate,CGQtyCheck,"
                   "QtyCheckOK) Values('MRP1',1,'1111000002',100,100,12.5,1250,'2024-03-06','2024-03-20','全检',1)"));

    // The order takes the suggestion (a second time it is refused by name).
    TfrmWWOrder* order = openDoc<TfrmWWOrder>("TfrmWWOrder");
    order->bAdd->trigger();
    header(order, {{"SupplierNo", "SP1"}, {"SupplierName", u("华东加工厂")}, {"StoreNo", "S1"}, {"StoreName", u("成品库")}});
    db::DataSet suggestions(&c());
    suggestions.setCommandText(templateSql("SQLSelectMrpWWOrderDetail") + " Where a.OrderNo='MRP1'");
    suggestions.open();
    order->FillFromMrpLines(QStringLiteral("MRP1"), suggestions);
    // The answer is queued before the call, because the dialog opens inside the second fill.
    script.answer(ui::Answer::Ok, u("(车架)已经选择，不能再选"));
    order->FillFromMrpLines(QStringLiteral("MRP1"), suggestions);
    // One suggestion was taken, yet the detail has 20 rows: the others are blank entry rows, and
    // the refused fill adds none.
    EXPECT_EQ(order->document->detail(0).rowCount(), 20);
    order->bSave->trigger();
    // The number is read after the save and links all later documents to this order.
    const QString orderNo = order->CurrentOrderNo;
    ASSERT_TRUE(orderNo.startsWith(QStringLiteral("WW")));
    order->bCheck->trigger();
    // The audit writes the ordered quantity back to the suggestion.
    EXPECT_EQ(number("Select OrderQty From SCMrpWW"), 100);
    // The material is reserved in S1, the store of the order, although the tubes lie in S2.
    EXPECT_EQ(number("Select WillTakeQty From CKCurrStore Where GoodsNo='1111000004' And StoreNo='S1'"), 300) << "100 frames x 3 tubes";

    // The material goes out of 原料库: all of it, the order's reservations in 成品库 released.
    auto* issue = openDoc<TfrmWWStockDocument>("TfrmWWTakeMaterial");
    issue->bAdd->trigger();
    header(issue, {{"StoreNo", "S2"}, {"StoreName", u("原料库")}, {"DepartMentNo", "D1"}, {"DepartmentName", u("委外部")}});
    // The template's %s takes the condition that limits the picker's rows to this order.
    issue->FillFromOrderMaterials(orderNo, pickedRows(templateSql("SQLSelectWWOrderMaterialDetail").replace(
                                               "%s", "a.OrderNo='" + orderNo + "'")));
    EXPECT_EQ(lineNumber(issue, 0, "Quantity"), 300);
    EXPECT_EQ(lineNumber(issue, 0, "CAmount"), 1200) << "300 at 4";
    issue->bSave->trigger();
    issue->bCheck->trigger();
    EXPECT_EQ(number("Select CheckFlag From WWTakeMaterial"), 1);
    // 400 tubes less 300 leave 100, and 700 bolts less 600 leave 100 in the next check.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='1111000004' And StoreNo='S2'"), 100);
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='1111000007' And StoreNo='S2'"), 100);
    // IsNull is needed because a Null in either column would make that row's sum Null and drop it
    // from the total.
    EXPECT_EQ(number("Select Sum(IsNull(WillTakeQty,0)+IsNull(WillOutQty,0)) From CKCurrStore"), 0);
    // HasTake adds up pieces of different materials: 300 tubes and 600 bolts.
    EXPECT_EQ(number("Select HasTake From WWOrderDetail"), 900);

    // The inspection passes 80; the receipt offers them and pays 1,000 from 现金.
    account.exec("Update WWOrderDetail Set HasChQty=100, HGQty=80");
    auto* receipt = openDoc<TfrmWWStockDocument>("TfrmWWInStore");
    receipt->bAdd->trigger();
    ui::beginEditing(*receipt->dtsMain);
    // Set directly and not through header, because the field's handler must run: it fetches
    // supplier, memo and lines from the order.
    receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(orderNo);
    header(receipt, {{"DepartMentNo", "D1"}, {"DepartmentName", u("委外部")}});
    EXPECT_EQ(receipt->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("SP1"));
    EXPECT_EQ(receipt->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("由委外订单《") + orderNo + u("》生成"));
    EXPECT_EQ(lineNumber(receipt, 0, "Quantity"), 80);
    receipt->chkCollateMoney->click();
    // 结款 without the account it pays from is refused.
    script.answer(ui::Answer::Ok, u("结款时,请选择结算帐户！ "));
    // The refused save must store nothing, and the form stays in edit, so the same receipt can be
    // completed and saved below.
    receipt->bSave->trigger();
    EXPECT_EQ(number("Select Count(*) From WWInStoreOrder"), 0);
    header(receipt, {{"RePayType", "AC1"}, {"RePayName", u("现金")}});
    receipt->bSave->trigger();
    ASSERT_FALSE(receipt->CurrentOrderNo.isEmpty());
    // 80 at 12.5 is 1,000, exactly the balance of AC1, which is why the account ends at 0 after
    // the audit.
    EXPECT_EQ(number("Select Amount From WWInStoreOrder"), 1000);
    testing_support::saveScreenshot(receipt, QStringLiteral("frmWWInStore"));
    // The memo the fill wrote shows whole.
    if (ui::DBEdit* memo = receipt->findChild<ui::DBEdit*>(QStringLiteral("dbHeaderMemo")))
        EXPECT_GE(memo->width(), memo->fontMetrics().horizontalAdvance(memo->text()) + 8) << memo->text().toStdString();
    else
        ADD_FAILURE() << "no memo box";
    receipt->bCheck->trigger();
    EXPECT_TRUE(script.allUsed());

    // 80 frames in 成品库 at 27.5: the processing 12.5 and the material issued
    // for the 100 ordered, 300 tubes at 4 and 600 bolts at 0.5 = 1,500, 15 a
    // piece; 20 still expected; 现金 spent; nothing owed.
    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S1'"), 80);
    // 100 ordered less 80 received are still expected.
    EXPECT_EQ(number("Select WillInQty From CKCurrStore Where GoodsNo='1111000002' And StoreNo='S1'"), 20);
    EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='1111000002'"), 27.5);
    EXPECT_EQ(number("Select Amount From JBAccountDetail Where AccSubjectNo='AC1'"), 0);
    EXPECT_EQ(number("Select IsNull(NeedPay,0) From JBSupplier"), 0);
    EXPECT_EQ(number("Select PayAmount From WWInStoreOrder"), 1000);
    EXPECT_EQ(number("Select InStoreQty From WWOrderDetail"), 80);
    // The settlement leaves one audited payment behind it, which agrees with the empty debt and
    // the PayAmount above.
    EXPECT_EQ(number("Select Count(*) From JHPay Where CheckFlag=1 And PayType=1"), 1);
    // An empty description means no differences, so the reservations left by the whole chain agree
    // with those worked out by the rules.
    EXPECT_EQ(stock::describe(stock::reservationDifferences(account.connection())), QString()) << "reservations as the rules give them";
}

TEST_F(WWFlowTest, TheReceiptProposesWhatTheInspectionPassedAndCapsWhatWasOrdered)
{
    // With 100 ordered, 80 passed and 30 received, a fully inspected order proposes 80 - 30 = 50,
    // and one exempt from inspection 100 - 30 = 70.
    const struct {
        const char* check;
        double proposed;
    } cases[] = {{"全检", 50}, {"免检", 70}};
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.check);
        // Each case has an order of its own, so the update below is limited to that number.
        const QString orderNo = QStringLiteral("WW%1").arg(++n);
        storeOrder(orderNo, {{bomfixture::Frame, 100}}, QStringLiteral("S1"), 0, u(k.check));
        auditOrder(orderNo);
        account.exec("Update WWOrderDetail Set HGQty=80, InStoreQty=30 Where OrderNo='" + orderNo + "'");
        auto* receipt = openDoc<TfrmWWStockDocument>("TfrmWWInStore");
        receipt->bAdd->trigger();
        ui::beginEditing(*receipt->dtsMain);
        receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(orderNo);
        EXPECT_EQ(lineNumber(receipt, 0, "Quantity"), k.proposed);
        EXPECT_EQ(lineNumber(receipt, 0, "HasInStoreQty"), 30);
        // The cap is what was ordered less what came in, whatever the inspection passed.
        script.answer(ui::Answer::Ok, u("不允许超委外订单入库，最大可入库数为[70]！"));
        // The typed 80 exceeds 100 - 30 = 70 and is cut to 70 in both cases, even where only 50
        // were proposed.
        receipt->document->detail(0).setRecNo(1);
        receipt->document->detail(0).fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("80"));
        EXPECT_EQ(lineNumber(receipt, 0, "Quantity"), 70);
        EXPECT_TRUE(script.allUsed());
        // Drops the unsaved receipt before the next case opens the window again.
        receipt->bCancel->trigger();
    }
}

TEST_F(WWFlowTest, AnOrderWithNothingLeftToReceiveFillsTheHeaderAndNoLines)
{
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 100}});
    auditOrder(QStringLiteral("WW1"));
    // All 100 are in, so the order still exists and can fill the header but has no quantity to
    // offer.
    account.exec("Update WWOrderDetail Set InStoreQty=100");
    account.exec("Update WWOrder Set ContractNo='HT1'");
    auto* receipt = openDoc<TfrmWWStockDocument>("TfrmWWInStore");
    receipt->bAdd->trigger();
    const auto headerText = [&](const char* field) { return receipt->dtsMain->fieldByName(QString::fromLatin1(field)).asString(); };
    const struct {
        const char* typed;
        const char* supplier;
        const char* store;
        const char* contract;
        const char* billOrder;
    } cases[] = {
        {"WW1", "SP1", "S1", "HT1", "WW1"},
        {"WW9", "", "", "", ""},   // no such order: the picker is left without a choice
    };
    // Both numbers are typed into the same receipt, so the second case also shows that the values
    // fetched for WW1 are cleared when no order is found.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        // An unknown number opens the order picker while the field is being set. The handler must
        // be queued before that, and its 0 closes the picker without a choice.
        if (qstrcmp(k.typed, "WW9") == 0)
            script.modal([](QDialog&) { return 0; });
        ui::beginEditing(*receipt->dtsMain);
        receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(QString::fromLatin1(k.typed));
        EXPECT_EQ(headerText("SupplierNo"), QString::fromLatin1(k.supplier));
        EXPECT_EQ(headerText("StoreNo"), QString::fromLatin1(k.store));
        EXPECT_EQ(headerText("ContractNo"), QString::fromLatin1(k.contract));
        EXPECT_EQ(headerText("BillOrderNo"), QString::fromLatin1(k.billOrder));
        EXPECT_EQ(headerText("Memo"), u("由委外订单《") + QString::fromLatin1(k.billOrder) + u("》生成"));
        // InOrderNo is emptied even for WW1, while BillOrderNo and the memo still name the order.
        EXPECT_EQ(headerText("InOrderNo"), QString()) << "the receipt names no order it takes nothing from";
        EXPECT_EQ(receipt->document->detail(0).value(0, receipt->document->detail(0).fieldIndex(QStringLiteral("GoodsNo"))).toString(),
                  QString());
    }
    EXPECT_TRUE(script.allUsed());
    receipt->bCancel->trigger();
}

// Checks the cap on a line filled from the order and on one typed by hand.
TEST_F(WWFlowTest, TheIssueCapsALineAtWhatItsMaterialRowStillLacks)
{
    storeOrder(QStringLiteral("WW1"), {{bomfixture::Frame, 10}});
    auditOrder(QStringLiteral("WW1"));
    account.exec("Update WWOrderMaterial Set TakeQty=20 Where SerialNo=1");   // 30 tubes, 10 still to issue
    auto* issue = openDoc<TfrmWWStockDocument>("TfrmWWTakeMaterial");
    issue->bAdd->trigger();
    // Only the tube row is picked, so row 0 is filled and row 1 stays blank for the second case.
    issue->FillFromOrderMaterials(QStringLiteral("WW1"), pickedRows(templateSql("SQLSelectWWOrderMaterialDetail")
                                                                        .replace("%s", "a.OrderNo='WW1' And a.SerialNo=1")));
    EXPECT_EQ(lineNumber(issue, 0, "Quantity"), 10);
    // For the tubes 30 - 20 = 10 may still go out, so 12 becomes 10. The hand-typed goods have no
    // material row behind them, so their cap is 0 and 3 becomes 0.
    const struct {
        int row;
        const char* typed;
        double kept;
        const char* message;
    } cases[] = {{0, "12", 10, "不允许超额领用，最大可领用数为[10]！"}, {1, "3", 0, "不允许超额领用，最大可领用数为[0]！"}};
    for (const auto& k : cases) {
        db::DataSet& lines = issue->document->detail(0);
        lines.setRecNo(k.row + 1);
        // Entering the goods code already sets a quantity, which is refused in its turn. This case
        // therefore needs two answers, one here and one for the typed 3.
        if (k.row == 1) {
            script.answer(ui::Answer::Ok, u(k.message));   // the goods' first quantity
            lines.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("YL03"));
        }
        script.answer(ui::Answer::Ok, u(k.message));
        lines.fieldByName(QStringLiteral("Quantity")).setAsString(QString::fromLatin1(k.typed));
        EXPECT_EQ(lineNumber(issue, k.row, "Quantity"), k.kept) << k.typed;
    }
    EXPECT_TRUE(script.allUsed());

    // An order chosen without a ticked line leaves none, and no order.
    issue->FillFromOrderMaterials(QStringLiteral("WW1"), {});
    // The order number was set by the first fill, so finding it empty shows that a fill without
    // rows clears it.
    EXPECT_TRUE(issue->dtsMain->fieldByName(QStringLiteral("WWOrderNo")).asString().isEmpty());
    EXPECT_TRUE(issue->document->detail(0).fieldByName(QStringLiteral("GoodsNo")).asString().isEmpty());
}
