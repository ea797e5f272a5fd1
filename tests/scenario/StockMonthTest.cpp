// A month of a small workshop run through its windows, every figure
// reckoned by hand first: each document typed, saved and audited in its own
// window on the day the server's clock shows, some from their orders, one
// receipt into negative stock, and two documents of different days audited
// on one day against their dates. After each day the stock check finds the
// book and every line's value as the documents give them; at the month's
// end every line's CKPrice and CKAmount, every cost price and lot row, and
// the in/out summary are as reckoned, and the cost recalculation, run
// through its window, changes none of them.
//
// Goods: 钢管 A (no cost yet), 螺栓 B (no cost yet), 垫圈 C (cost 3, never
// in stock), 车架 W made outside from 1 A and 2 B, 支架 P made in 总装车间
// from 1 A; stores S1 一号仓 and S2 二号仓; supplier SP1, client C1.
//
// 1 March  opening stock QC (S1): A 10 @ 5 = 50.00, B 20 @ 2 = 40.00
//          A 10 at 5, B 20 at 2 (a receipt into no stock takes its price)
// 2 March  purchase order PO, settled at once (清货): A 10 @ 8; its audit
//          writes the stock-in POIN, A 10 @ 8 = 80.00:
//          A 20 at (50 + 80) / 20 = 6.5
//          stock-in JH1 typed: B 10 @ 2.6 = 26.00: B 30 at (40 + 26) / 30 = 2.2
// 3 March  sales order SO: A 8 @ 20; its stock-out SOOUT picked through the
//          finder: A 8 at 6.5 = 52.00: A 12 at 6.5 (78.00)
//          stock-out XS1 typed: C 5 @ 10 with none in store, at C's 3 =
//          15.00: C -5, still 3
// 4 March  stock-in JH2 typed: C 10 @ 4, saved only
//          purchase return JHR typed: B 2 @ 2.2 = 4.40 back at its price:
//          B 28 at (66 - 4.40) / 28 = 2.2
// 5 March  stock-out XS2 typed: C 2 @ 10, saved and audited first: at 3 =
//          6.00, C -7
//          then JH2 of the 4th audited: C from -7 to 3, a receipt into
//          negative stock takes its price: 4; JH2 10 @ 4 = 40.00. Replayed
//          by date it would come before XS2 and XS2 would go out at 4.
//          sales return XSR typed: A 2 back in at A's cost 6.5 = 13.00:
//          A 14 at 6.5 (91.00)
//          other receipt QT (赠品入库) typed: B 5 at a typed 成本价 3 =
//          15.00; it moves no cost price: B 33 at 2.2
// 6 March  transfer DB: A 4 from S1 to S2 at its cost 6.5 = 26.00
//          material issue LL typed (no order): A 2 from S2 to the workshop
//          at 6.5 = 13.00: A 12 at 6.5 (78.00)
//          other issue QTOUT (领用出库) typed: C 1 at 4 = 4.00: C 2
//          count PD (S1): B book 33, counted 32: -1 at the lot's 2.2 = -2.20;
//          A 10 and C 2 counted as booked. B 32 at 2.2
// 7 March  outsourcing order WO: 车架 W 5 @ 6 processing; its material from
//          the bill, 1 A and 2 B a piece: A 5, B 10
//          issue WF (S1) of that material: A 5 at 6.5 = 32.50, B 10 at 2.2
//          = 22.00: A 7 (5 in S1), B 22
// 8 March  receipt WR of the 5: 5 × 6 + 32.50 + 22.00 = 84.50, 16.90 a
//          piece; W had nothing: W 5 at 16.90
// 9 March  return WT (S1) of 2 B after the receipt, at 2.2 = 4.40: B 24 at
//          2.2; WR's line keeps what its material is worth without them,
//          84.50 - 4.40 = 80.10, 16.02 a piece, and W's stock loses them:
//          (84.50 - 4.40) / 5 = 16.02
// 10 March production order SCO (总装车间): 支架 P 2; its material from the
//          bill, 1 A a piece: A 2
//          issue LLP (S1) picked from the order: A 2 at 6.5 = 13.00: A 5
// 11 March stock-in RKP of the 2 支架 from the order, at no cost yet: 0.00
// 12 March the cost document through its wizard, no labour and no expenses
//          in 总装车间: 支架 costs 13.00 for the 2 received, 6.5 a piece;
//          its approval prices RKP at it, 2 × 6.5 = 13.00, and 支架 and
//          its lot row stand at 6.5
//
// At the month's end (in/out summary from 1 March; 库存明细表 quantity ×
// cost price):
//   A  in 50 + 80 + 13, out 52 + 13 + 32.50 + 13; the transfer nets to
//      nothing: 32.50; 5 × 6.5 = 32.50
//   B  in 40 + 26 + 15 + 4.40, out 4.40 + 2.20 + 22.00: 56.80;
//      24 × 2.2 = 52.80: the typed 成本价 brought 5 × (3 - 2.2) = 4.00
//      more than the stock's value moved
//   C  in 40, out 15 + 6 + 4: 15.00; 2 × 4 = 8.00: the receipt into
//      negative stock revalued the 7 short from 3 to 4, 7.00
//   W  in 80.10: 5 × 16.02 = 80.10
//   P  in 13.00: 2 × 6.5 = 13.00
//   采购入库金额: A 80.00, B 26.00 - 4.40 = 21.60, C 40.00, W and P none

#include "framework/documents/RootOrderBill.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "framework/finders/RootSelectOrder.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "production/bom/tests/BomFixture.h"
#include "production/costing/tests/CostingFixture.h"
#include "support/CostingDocuments.h"
#include "support/DocumentLines.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/ReportProbe.h"
#include "support/Text.h"
#include "trade/purchase/tests/PurchaseFixture.h"
#include "trade/sales/CKXSOrder.h"
#include "warehouse/movement/KitDocument.h"
#include "warehouse/movement/StockDocuments.h"
#include "warehouse/stocktake/CKCheck.h"
#include "warehouse/stocktake/StocktakeDialogs.h"

#include "common/ProcessValues.h"

#include <QApplication>
#include <QComboBox>
#include <QMap>
#include <QRadioButton>
#include <gtest/gtest.h>

using testing_support::u;

namespace {

using Bill = framework::TfrmRootOrderBill;
using Header = std::vector<std::pair<const char*, db::Value>>;

struct StockMonth : testing_support::WindowFixture {
    QMap<QString, QString> numbers;   // the hand figures' names of the documents -> their numbers

    void SetUp() override
    {
        WindowFixture::SetUp();
        account.exec({
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsBuy,CGQtyCheck,StopFlag) "
            "Values('A','A','钢管','根',0,1,0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsBuy,CGQtyCheck,StopFlag) "
            "Values('B','B','螺栓','个',0,1,0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsBuy,CGQtyCheck,StopFlag) "
            "Values('C','C','垫圈','个',3,1,0,0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','S1','一号仓',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S2','S2','二号仓',0)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('SP1','SP1','华东钢材',0)",
            "Insert Into JBClient(ClientNo,ClientCode,ClientName,SDayMax,SAmountMax) Values('C1','C1','客户',30,5000)",
            "Insert Into JBSTInOutType(STInOutTypeNo,Name,InOutFlag) Values(1,'赠品入库',0)",
            "Insert Into JBSTInOutType(STInOutTypeNo,Name,InOutFlag) Values(2,'领用出库',1)",
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsOutWork,IsSelfWork,CombineFlag,CGQtyCheck,"
            "StopFlag) Values('W','W','车架','个',0,1,0,1,0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,IsSelfWork,CombineFlag,StopFlag) "
            "Values('P','P','支架','个',0,1,1,0)",
            "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D2','D2','总装车间')",
        });
        bomfixture::storeBill(account, QStringLiteral("BM-W"), QStringLiteral("W"), {{"A", 1}, {"B", 2}}, {}, true);
        bomfixture::storeBill(account, QStringLiteral("BM-P"), QStringLiteral("P"), {{"A", 1}}, {}, true);
        common::AllowNegativeStock = true;   // 垫圈 is sold before it comes in
        common::AllowOverIssue = true;       // material issued without a production order
    }

    void TearDown() override
    {
        common::AllowNegativeStock = false;
        common::AllowOverIssue = false;
        WindowFixture::TearDown();
    }

    void day(int d) { account.setClock(QDateTime(QDate(2024, 3, d), QTime(9, 0))); }

    // A new document in the window the registry makes for className, its
    // header as its pickers leave it, its lines typed: goods, quantity, price.
    Bill* typed(const char* className, const Header& header, const std::vector<purchasetest::TypedLine>& lines)
    {
        auto* form = openByName<Bill>(QString::fromLatin1(className));
        if (!form)
            return nullptr;
        form->bAdd->trigger();
        purchasetest::PurchaseFixture::setMaster(form, header);
        purchasetest::PurchaseFixture::typeLines(form, lines);
        return form;
    }

    // Saves the document, and audits it when asked; its number as `name`.
    void save(Bill* form, const QString& name, bool audit = true)
    {
        ASSERT_NE(form, nullptr) << name.toStdString();
        form->bSave->trigger();
        ASSERT_FALSE(form->CurrentOrderNo.isEmpty()) << name.toStdString() << " is saved";
        numbers[name] = form->CurrentOrderNo;
        if (audit)
            form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed()) << name.toStdString();
    }

    // The next one-document finder: the document numbered `number` chosen.
    void chooseInFinder(const QString& number)
    {
        script.modal([number](QDialog& frame) {
            auto* f = testing_support::shownForm<framework::TfrmRootSelectOrder>(frame);
            if (!f)
                return 0;
            f->dbtBeginDate->setDateOrNull(QDate(2024, 3, 1));
            f->dbtEndDate->setDateOrNull(QDate(2024, 3, 31));
            f->btQueryClick();
            EXPECT_TRUE(f->dtsMain->locate(QStringLiteral("OrderNo"), db::Value(number))) << number.toStdString() << " is offered";
            f->btSelect->click();
            return 0;
        });
    }

    // The next line picker: the rows of the order numbered `number` whose
    // goods are listed ticked, then 选择.
    void pickLines(const QString& number, const QStringList& goods)
    {
        script.modal([number, goods](QDialog& frame) {
            auto* picker = testing_support::shownForm<framework::TfrmRootSelectMutilOrder>(frame);
            if (!picker)
                return 0;
            EXPECT_TRUE(picker->dtsMain->locate(QStringLiteral("OrderNo"), db::Value(number))) << number.toStdString() << " is offered";
            db::DataSet& lines = *picker->dtsDetail;
            for (int row = 0; row < lines.recordCount(); ++row) {
                lines.setRecNo(row + 1);
                if (goods.contains(lines.fieldByName(QStringLiteral("GoodsNo")).asString()))
                    lines.fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
            }
            picker->btSelect->click();
            return 1;
        });
    }

    // The supplier and store of a purchase document; an order's settlement
    // type too (none: a stock-in's header has none).
    static Header supplier(int settleType = -1)
    {
        Header header{{"SupplierNo", "SP1"}, {"SupplierName", u("华东钢材")}, {"StoreNo", "S1"}, {"StoreName", u("一号仓")}};
        if (settleType >= 0)
            header.push_back({"SettleTypeFlag", settleType});
        return header;
    }
    static Header client()
    {
        return {{"ClientNo", "C1"}, {"ClientName", u("客户")}, {"StoreNo", "S1"}, {"StoreName", u("一号仓")}};
    }
    static Header store(const char* storeNo = "S1") { return {{"StoreNo", storeNo}, {"StoreName", storeNo}}; }

    // A stock-in (1 进货收货, 2 进货退货) or stock-out (1 销售出货, 2 销售退回)
    // of the kind, typed.
    Bill* stockDocument(const char* className, int kind, const Header& header, const std::vector<purchasetest::TypedLine>& lines)
    {
        auto* form = openByName<Bill>(QString::fromLatin1(className));
        if (!form)
            return nullptr;
        form->bAdd->trigger();
        auto* type = form->findChild<QComboBox*>(QStringLiteral("suiCmbInStoreType"));
        EXPECT_NE(type, nullptr);
        if (type)
            type->setCurrentIndex(kind - 1);
        purchasetest::PurchaseFixture::setMaster(form, header);
        purchasetest::PurchaseFixture::typeLines(form, lines);
        return form;
    }

    void expectBookAsDocuments(const char* after) { testing_support::expectStockAsDocuments(c(), after); }

    // Every audited stock line: "number goods: CKPrice CKAmount" by the
    // hand figures' names, in order.
    QStringList lineValues()
    {
        QMap<QString, QString> names;
        for (auto it = numbers.begin(); it != numbers.end(); ++it)
            names[it.value()] = it.key();
        QStringList out;
        for (const char* table : {"CKInitStore", "CKJHCheck", "CKXSCheck", "CKOtherInOut", "CKMove", "CKCheck", "SCTakeMaterial",
                                  "SCInStoreOrder", "WWTakeMaterial", "WWInStoreOrder", "WWReturnMaterial", "CKDepart"})
            db::forEachRow(c(),
                           QStringLiteral("Select d.OrderNo,d.GoodsNo,d.CKPrice,d.CKAmount From %1Detail d Join %1 h On h.OrderNo=d.OrderNo "
                                          "Where h.CheckFlag=1 And d.Quantity<>0")
                               .arg(QLatin1String(table)),
                           [&](const db::Row& row) {
                               out << QStringLiteral("%1 %2: %3 %4")
                                          .arg(names.value(row.toString(0), row.toString(0)), row.toString(1))
                                          .arg(row.value(2).toDouble(), 0, 'f', 4)
                                          .arg(row.value(3).toDouble(), 0, 'f', 2);
                           });
        out.sort();
        return out;
    }

    // Each goods' cost price and its lot rows: "A 6.5000 | S1 无 10 6.5000 | …".
    QStringList costsAndLots()
    {
        QStringList out;
        for (const char* goods : {"A", "B", "C", "P", "W"}) {
            QStringList parts{QStringLiteral("%1 %2").arg(QLatin1String(goods)).arg(
                number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(QLatin1String(goods))), 0, 'f', 4)};
            db::forEachRow(c(),
                           QStringLiteral("Select StoreNo,LotNo,Quantity,CostPrice From CKCurrStoreDetail Where GoodsNo='%1' "
                                          "And (Quantity<>0 Or WillInQty<>0 Or WillOutQty<>0) Order By StoreNo,LotNo")
                               .arg(QLatin1String(goods)),
                           [&](const db::Row& row) {
                               parts << QStringLiteral("%1 %2 %3 %4")
                                            .arg(row.toString(0), row.toString(1))
                                            .arg(row.value(2).toDouble())
                                            .arg(row.value(3).toDouble(), 0, 'f', 4);
                           });
            out << parts.join(QStringLiteral(" | "));
        }
        return out;
    }
};

TEST_F(StockMonth, EveryLineCostAndReportComesOutAsReckonedAndTheRecalculationChangesNothing)
{
    // 1 March: the opening stock.
    day(1);
    {
        auto* form = typed("TfrmInitStoreGoods", store(), {});
        ASSERT_NE(form, nullptr);
        for (const auto& [row, goods, quantity, price] :
             {std::tuple{0, "A", "10", "5"}, std::tuple{1, "B", "20", "2"}}) {
            testing_support::typeIntoLine(*form->dtsDetail, row, "GoodsCode", QString::fromLatin1(goods), true);
            testing_support::typeIntoLine(*form->dtsDetail, row, "Quantity", QString::fromLatin1(quantity), true);
            testing_support::typeIntoLine(*form->dtsDetail, row, "CKPrice", QString::fromLatin1(price), true);
        }
        save(form, "QC");
    }
    expectBookAsDocuments("the 1st");

    // 2 March: the purchase order settled at once writes its stock-in; a
    // stock-in typed.
    day(2);
    {
        Header header = supplier(1);
        header.push_back({"DeliveryDate", db::Value(QDateTime(QDate(2024, 3, 2), QTime(0, 0)))});
        save(typed("TfrmBuyOrder", header, {{"A", 10, 8}}), "PO");
        numbers["POIN"] = text("Select CKJHCheckOrderNO From JHOrder Where OrderNo='" + numbers["PO"] + "'");
        ASSERT_FALSE(numbers["POIN"].isEmpty()) << "the order's audit writes its stock-in";
        save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"B", 10, 2.6}}), "JH1");
    }
    expectBookAsDocuments("the 2nd");

    // 3 March: the sales order and its stock-out through the finder; 垫圈
    // sold with none in store.
    day(3);
    {
        save(typed("TfrmSaleOrder", client(), {{"A", 8, 20}}), "SO");
        auto* out = stockDocument("TfrmCKXSOrder", 1, {}, {});
        ASSERT_NE(out, nullptr);
        chooseInFinder(numbers["SO"]);
        static_cast<sales::TfrmCKXSOrder*>(out)->bt->click();
        purchasetest::PurchaseFixture::setMaster(out, client());
        ASSERT_EQ(testing_support::lineValue(*out->dtsDetail, 0, "Quantity").toDouble(), 8) << "the order's line";
        save(out, "SOOUT");
        save(stockDocument("TfrmCKXSOrder", 1, client(), {{"C", 5, 10}}), "XS1");
    }
    expectBookAsDocuments("the 3rd");

    // 4 March: 垫圈's stock-in saved only; a purchase return.
    day(4);
    save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"C", 10, 4}}), "JH2", false);
    save(stockDocument("TfrmCKJHOrder", 2, supplier(), {{"B", 2, 2.2}}), "JHR");
    expectBookAsDocuments("the 4th");

    // 5 March: a stock-out of 垫圈 audited before the 4th's stock-in; a sales
    // return; an other receipt at a typed cost price.
    day(5);
    {
        save(stockDocument("TfrmCKXSOrder", 1, client(), {{"C", 2, 10}}), "XS2");
        auto* receipt = openByName<Bill>(QStringLiteral("TfrmCKJHOrder"), numbers["JH2"]);
        ASSERT_NE(receipt, nullptr);
        receipt->bCheck->trigger();
        EXPECT_EQ(number("Select CheckFlag From CKJHCheck Where OrderNo='" + numbers["JH2"] + "'"), 1);
        EXPECT_EQ(text("Select Convert(varchar(10),OrderDate,120) From CKJHCheck Where OrderNo='" + numbers["JH2"] + "'"),
                  QStringLiteral("2024-03-04"))
            << "dated the day it was typed";
        EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='C'"), 4) << "into negative stock: its price";

        save(stockDocument("TfrmCKXSOrder", 2, client(), {{"A", 2, 20}}), "XSR");

        auto* other = static_cast<movement::TfrmCKOtherInOut*>(typed("TfrmCKOtherInOut", {}, {}));
        ASSERT_NE(other, nullptr);
        other->suiCmbStoreType->setCurrentText(u("入库类"));
        other->suidblkbInOutType->setCurrentIndex(other->suidblkbInOutType->findText(u("赠品入库")));
        emit other->suidblkbInOutType->activated(other->suidblkbInOutType->currentIndex());
        purchasetest::PurchaseFixture::setMaster(other, store());
        testing_support::typeIntoCell(other->dbgDetail, 0, QStringLiteral("GoodsCode"), QStringLiteral("B"));
        testing_support::typeIntoCell(other->dbgDetail, 0, QStringLiteral("Quantity"), QStringLiteral("5"));
        testing_support::typeIntoCell(other->dbgDetail, 0, QStringLiteral("CKPrice"), QStringLiteral("3"));
        EXPECT_DOUBLE_EQ(testing_support::lineValue(*other->dtsDetail, 0, "CKAmount").toDouble(), 15) << "5 × 3";
        save(other, "QT");
    }
    expectBookAsDocuments("the 5th");

    // 6 March: 4 钢管 to the second store and 2 of them issued there; a
    // 垫圈 taken for use; the first store counted.
    day(6);
    {
        auto* transfer = typed("TfrmCKMove", {{"OutStoreNo", "S1"}, {"OutStoreName", u("一号仓")}, {"InStoreNo", "S2"},
                                              {"InStoreName", u("二号仓")}},
                               {});
        ASSERT_NE(transfer, nullptr);
        testing_support::typeIntoLine(*transfer->dtsDetail, 0, "GoodsCode", QStringLiteral("A"), true);
        testing_support::typeIntoLine(*transfer->dtsDetail, 0, "Quantity", QStringLiteral("4"), true);
        save(transfer, "DB");
        auto* issue = typed("TfrmSCTakeMaterial",
                            {{"StoreNo", "S2"}, {"StoreName", u("二号仓")}, {"DepartmentNo", "D1"}, {"DepartmentName", u("装配车间")}},
                            {});
        ASSERT_NE(issue, nullptr);
        testing_support::typeIntoLine(*issue->dtsDetail, 0, "GoodsCode", QStringLiteral("A"), true);
        testing_support::typeIntoLine(*issue->dtsDetail, 0, "Quantity", QStringLiteral("2"), true);
        save(issue, "LL");

        auto* use = static_cast<movement::TfrmCKOtherInOut*>(typed("TfrmCKOtherInOut", {}, {}));
        ASSERT_NE(use, nullptr);
        use->suiCmbStoreType->setCurrentText(u("出库类"));
        use->suidblkbInOutType->setCurrentIndex(use->suidblkbInOutType->findText(u("领用出库")));
        emit use->suidblkbInOutType->activated(use->suidblkbInOutType->currentIndex());
        purchasetest::PurchaseFixture::setMaster(use, store());
        testing_support::typeIntoCell(use->dbgDetail, 0, QStringLiteral("GoodsCode"), QStringLiteral("C"));
        testing_support::typeIntoCell(use->dbgDetail, 0, QStringLiteral("Quantity"), QStringLiteral("1"));
        save(use, "QTOUT");

        auto* count = static_cast<stocktake::TfrmCKCheck*>(typed("TfrmCKCheck", store(), {}));
        ASSERT_NE(count, nullptr);
        count->LoadStoreLots(QStringLiteral("S1"));
        db::DataSet& lines = *count->dtsDetail;
        const QMap<QString, QString> counted{{"A", "10"}, {"B", "32"}, {"C", "2"}};
        ASSERT_EQ(lines.rowCount(), counted.size());
        for (int row = 0; row < lines.rowCount(); ++row)
            testing_support::typeIntoLine(lines, row, "RealQuantity",
                                          counted.value(testing_support::lineValue(lines, row, "GoodsNo").toString()), true);
        count->bSave->trigger();
        numbers["PD"] = count->CurrentOrderNo;
        ASSERT_FALSE(numbers["PD"].isEmpty());
        script.modal([](QDialog& frame) {
            auto* method = testing_support::shownForm<stocktake::TfrmCheckMethod>(frame);
            if (!method)
                return 0;
            method->rbFull->setChecked(true);
            method->btOKClick();
            return 1;
        });
        count->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());
    }
    expectBookAsDocuments("the 6th");

    // 7 March: 5 车架 ordered from the processor at 6 a piece, their
    // material (1 钢管 and 2 螺栓 each) issued from the first store.
    day(7);
    {
        auto* order = typed("TfrmWWOrder", supplier(0), {{"W", 5, 6}});
        ASSERT_NE(order, nullptr);
        for (const char* field : {"BeginDate", "EndDate"})
            testing_support::typeIntoLine(*order->dtsDetail, 0, field, QStringLiteral("2024-03-08"), true);
        save(order, "WO");
        EXPECT_EQ(account.column("Select GoodsNo+':'+Convert(varchar(20),Quantity) From WWOrderMaterial Where OrderNo='"
                                 + numbers["WO"] + "' Order By GoodsNo"),
                  (QStringList{"A:5.0000", "B:10.0000"}))
            << "the bill's material";
        auto* issue = typed("TfrmWWTakeMaterial", {{"StoreNo", "S1"}, {"StoreName", u("一号仓")}, {"DepartmentNo", "D1"},
                                                   {"DepartmentName", u("装配车间")}},
                            {});
        ASSERT_NE(issue, nullptr);
        pickLines(numbers["WO"], {"A", "B"});
        ui::beginEditing(*issue->dtsMain);
        issue->dtsMain->fieldByName(QStringLiteral("WWOrderNo")).setAsString(numbers["WO"]);
        save(issue, "WF");
    }
    expectBookAsDocuments("the 7th");

    // 8 March: the 5 received.
    day(8);
    {
        auto* receipt = typed("TfrmWWInStore", {}, {});
        ASSERT_NE(receipt, nullptr);
        ui::beginEditing(*receipt->dtsMain);
        receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(numbers["WO"]);
        purchasetest::PurchaseFixture::setMaster(receipt, {{"DepartmentNo", "D1"}, {"DepartmentName", u("装配车间")}});
        ASSERT_EQ(testing_support::lineValue(*receipt->dtsDetail, 0, "Quantity").toDouble(), 5) << "the order's line";
        save(receipt, "WR");
        EXPECT_EQ(text("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From WWInStoreOrderDetail "
                       "Where OrderNo='" + numbers["WR"] + "'"),
                  QStringLiteral("16.9000 84.50"));
        EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='W'"), 16.9);
    }
    expectBookAsDocuments("the 8th");

    // 9 March: 2 螺栓 come back from the processor after the receipt.
    day(9);
    {
        auto* back = typed("TfrmWWRetureMaterial", {{"StoreNo", "S1"}, {"StoreName", u("一号仓")}, {"DepartmentNo", "D1"},
                                                    {"DepartmentName", u("装配车间")}},
                           {});
        ASSERT_NE(back, nullptr);
        pickLines(numbers["WO"], {"B"});
        ui::beginEditing(*back->dtsMain);
        back->dtsMain->fieldByName(QStringLiteral("WWOrderNo")).setAsString(numbers["WO"]);
        ASSERT_GE(back->dtsDetail->recordCount(), 1);
        testing_support::typeIntoLine(*back->dtsDetail, 0, "Quantity", QStringLiteral("2"), true);
        save(back, "WT");
    }
    expectBookAsDocuments("the 9th");

    // 10 March: 2 支架 ordered from the assembly shop, their 钢管 issued.
    day(10);
    const Header shop{{"StoreNo", "S1"}, {"StoreName", u("一号仓")}, {"DepartmentNo", "D2"}, {"DepartmentName", u("总装车间")}};
    {
        auto* order = typed("TfrmSCOrder", shop, {});
        ASSERT_NE(order, nullptr);
        for (const auto& [field, value] : {std::pair{"GoodsCode", "P"}, {"Quantity", "2"}, {"BeginDate", "2024-03-10"},
                                           {"EndDate", "2024-03-11"}, {"SCQtyCheck", "免检"}})
            testing_support::typeIntoLine(*order->dtsDetail, 0, field, u(value));
        order->dtsDetail->post();
        save(order, "SCO");
        auto* issue = typed("TfrmSCTakeMaterial", shop, {});
        ASSERT_NE(issue, nullptr);
        pickLines(numbers["SCO"], {"A"});
        ui::beginEditing(*issue->dtsMain);
        issue->dtsMain->fieldByName(QStringLiteral("SCOrderNo")).setAsString(numbers["SCO"]);
        save(issue, "LLP");
    }
    expectBookAsDocuments("the 10th");

    // 11 March: the 2 支架 into the store, at no cost yet.
    day(11);
    {
        auto* receipt = typed("TfrmSCInStoreOrder", shop, {});
        ASSERT_NE(receipt, nullptr);
        ui::beginEditing(*receipt->dtsMain);
        receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(numbers["SCO"]);
        ASSERT_EQ(testing_support::lineValue(*receipt->dtsDetail, 0, "Quantity").toDouble(), 2) << "the order's line";
        save(receipt, "RKP");
        EXPECT_EQ(text("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From SCInStoreOrderDetail "
                       "Where OrderNo='" + numbers["RKP"] + "'"),
                  QStringLiteral("0.0000 0.00"));
    }
    expectBookAsDocuments("the 11th");

    // 12 March: the month's cost calculated through the wizard and approved.
    day(12);
    {
        auto* costing = dynamic_cast<framework::TfrmRootOrder*>(forms::createForm(QStringLiteral("TfrmCBCalcOrder")));
        ASSERT_NE(costing, nullptr);
        show(costing);
        costingtest::scriptWizard(script);
        costing->bAdd->trigger();
        script.answer(ui::Answer::No, u("是否需要系统自动重新计算半成品成本？"));
        costing->bCheck->trigger();
        EXPECT_EQ(costing->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 1) << "approved";
        EXPECT_TRUE(script.allUsed());
    }
    expectBookAsDocuments("the 12th");

    // Every stock line at its hand figure (the count's lines of no
    // difference move nothing and are left out).
    const QStringList lines{
        "DB A: 6.5000 26.00",  "JH1 B: 2.6000 26.00",  "JH2 C: 4.0000 40.00",   "JHR B: 2.2000 4.40",
        "LL A: 6.5000 13.00",  "LLP A: 6.5000 13.00",  "PD B: 2.2000 -2.20",    "POIN A: 8.0000 80.00",
        "QC A: 5.0000 50.00",  "QC B: 2.0000 40.00",   "QT B: 3.0000 15.00",    "QTOUT C: 4.0000 4.00",
        "RKP P: 6.5000 13.00",
        "SOOUT A: 6.5000 52.00", "WF A: 6.5000 32.50",
        "WF B: 2.2000 22.00",  "WR W: 16.0200 80.10",  "WT B: 2.2000 4.40",     "XS1 C: 3.0000 15.00",
        "XS2 C: 3.0000 6.00",  "XSR A: 6.5000 13.00",
    };
    EXPECT_EQ(lineValues().join('\n').toStdString(), lines.join('\n').toStdString());

    // Cost prices, and the lot rows at them: A 3 in S1 and 2 in S2; B 24; C 2; P 2; W 5.
    const QStringList costs{
        "A 6.5000 | S1 无 3 6.5000 | S2 无 2 6.5000",
        "B 2.2000 | S1 无 24 2.2000",
        "C 4.0000 | S1 无 2 4.0000",
        "P 6.5000 | S1 无 2 6.5000",
        "W 16.0200 | S1 无 5 16.0200",
    };
    EXPECT_EQ(costsAndLots().join('\n').toStdString(), costs.join('\n').toStdString());

    // The in/out summary from 1 March, per goods over both stores, and the
    // stock list's value.
    auto* total = testing_support::openReport(QStringLiteral("TfrmQryCKTotal"));
    ASSERT_NE(total, nullptr);
    testing_support::panelEdit(total, "DBBeginDateTime")->setText(QStringLiteral("2024-03-01"));
    testing_support::panelEdit(total, "dtEndDate")->setText(QStringLiteral("2024-03-31"));
    total->suiBtQuery->click();
    testing_support::settle();
    auto* current = testing_support::openReport(QStringLiteral("TfrmQryCKCurrStoreDetail"));
    ASSERT_NE(current, nullptr);
    const auto sumOf = [](framework::TfrmRootReport* report, const char* column, const char* goods) {
        const QStringList codes = testing_support::columnOf(report, "GoodsCode");
        const QStringList values = testing_support::columnOf(report, column);
        double sum = 0;
        for (int r = 0; r < codes.size(); ++r)
            if (codes[r] == QLatin1String(goods))
                sum += values[r].toDouble();
        return std::round(sum * 100) / 100;
    };
    const struct {
        const char* goods;
        double bought, closing, stockValue, difference;
    } summary[] = {
        {"A", 80, 32.5, 32.5, 0},
        {"B", 21.6, 56.8, 52.8, 4},   // the typed 成本价: 5 × (3 − 2.2)
        {"C", 40, 15, 8, 7},          // the receipt into negative stock: 7 × (4 − 3)
        {"W", 0, 80.1, 80.1, 0},
        {"P", 0, 13, 13, 0},
    };
    for (const auto& s : summary) {
        SCOPED_TRACE(s.goods);
        EXPECT_DOUBLE_EQ(sumOf(total, "TBuyAmount", s.goods), s.bought) << "采购入库金额";
        EXPECT_DOUBLE_EQ(sumOf(total, "EndAmount", s.goods), s.closing) << "期末金额";
        EXPECT_DOUBLE_EQ(sumOf(current, "Amount", s.goods), s.stockValue) << "库存明细表";
        EXPECT_DOUBLE_EQ(std::round((s.closing - s.stockValue) * 100) / 100, s.difference);
    }
    testing_support::deleteWindows(area);

    // 重算材料成本 through its window: nothing changes.
    const QStringList linesBefore = lineValues();
    const QStringList costsBefore = costsAndLots();
    testing_support::recalculateMaterialCosts(script);
    EXPECT_EQ(lineValues().join('\n').toStdString(), linesBefore.join('\n').toStdString()) << "after 重算材料成本";
    EXPECT_EQ(costsAndLots().join('\n').toStdString(), costsBefore.join('\n').toStdString()) << "after 重算材料成本";
    expectBookAsDocuments("the recalculation");
}

// Red reversals and an outsourcing receipt whose value does not divide
// into its pieces, each through its window, then 重算材料成本 through its
// window twice: every line, total and cost stays as posted, and the stock
// check finds nothing after each step.
//
// 1 March  opening stock QC (S1): A 10 @ 5, B 20 @ 2
// 2 March  stock-in JH1: A 10 @ 8: A 20 at 6.5
// 3 March  stock-out XS1: A 3 at 6.5 = 19.50: A 17
// 4 March  stock-in JH2: A 10 @ 9.5: (110.50 + 95) / 27 = 7.6111
// 5 March  outsourcing order WO: 车架 W 300 @ 6; its issue WF of 1 A alone
//          at 7.6111 = 7.61
// 6 March  the receipt WR of the 300: 1,800.00 + 7.61 = 1,807.61, CKPrice
//          6.0254 (300 × 6.0254 would be 1,807.62); W stood at nothing: 6.0254
// 7 March  XS1 冲红: its red copy -3 at 6.5 = -19.50 brings A back at the
//          cost it stands at, 7.6111
// 8 March  stock-in JH3: 工具包 K (1 A and 2 B) 5 @ 50
// 9 March  dismantling CF of 2 K: parts A 2 at 7.6111 = 15.22, B 4 at 2 =
//          8.00; its header at its parts' value, 23.22, 11.61 a piece
// 10 March stock-in JH4: K 3 @ 60: (3 × 50 + 180) / 6 = 55
// 11 March CF 冲红: K back at 55, its parts out again
TEST_F(StockMonth, RedReversalsAndAnOutsourcingReceiptKeepTheirValuesThroughTheRecalculation)
{
    account.exec({"Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,CombineFlag,IsBuy,CGQtyCheck,StopFlag) "
                  "Values('K','K','工具包','套',0,1,1,0,0)",
                  "Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity) Values('K','A',1)",
                  "Insert Into JBGoodsCombine(GoodsNo,CGoodsNo,Quantity) Values('K','B',2)"});
    const auto reverse = [&](const char* className, const QString& name, const QString& redName) {
        auto* form = openByName<Bill>(QString::fromLatin1(className), numbers[name]);
        ASSERT_NE(form, nullptr);
        script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
        form->bRed->trigger();
        numbers[redName] = form->CurrentOrderNo;
        ASSERT_NE(numbers[redName], numbers[name]) << "the window shows the red copy";
        EXPECT_TRUE(script.allUsed());
    };
    day(1);
    {
        auto* form = typed("TfrmInitStoreGoods", store(), {});
        ASSERT_NE(form, nullptr);
        for (const auto& [row, goods, quantity, price] : {std::tuple{0, "A", "10", "5"}, std::tuple{1, "B", "20", "2"}}) {
            testing_support::typeIntoLine(*form->dtsDetail, row, "GoodsCode", QString::fromLatin1(goods), true);
            testing_support::typeIntoLine(*form->dtsDetail, row, "Quantity", QString::fromLatin1(quantity), true);
            testing_support::typeIntoLine(*form->dtsDetail, row, "CKPrice", QString::fromLatin1(price), true);
        }
        save(form, "QC");
    }
    day(2);
    save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"A", 10, 8}}), "JH1");
    day(3);
    save(stockDocument("TfrmCKXSOrder", 1, client(), {{"A", 3, 20}}), "XS1");
    day(4);
    save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"A", 10, 9.5}}), "JH2");
    EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='A'"), 7.6111);
    expectBookAsDocuments("the 4th");

    day(5);
    {
        auto* order = typed("TfrmWWOrder", supplier(0), {{"W", 300, 6}});
        ASSERT_NE(order, nullptr);
        for (const char* field : {"BeginDate", "EndDate"})
            testing_support::typeIntoLine(*order->dtsDetail, 0, field, QStringLiteral("2024-03-06"), true);
        save(order, "WO");
        auto* issue = typed("TfrmWWTakeMaterial", {{"StoreNo", "S1"}, {"StoreName", u("一号仓")}, {"DepartmentNo", "D1"},
                                                   {"DepartmentName", u("装配车间")}},
                            {});
        ASSERT_NE(issue, nullptr);
        pickLines(numbers["WO"], {"A"});
        ui::beginEditing(*issue->dtsMain);
        issue->dtsMain->fieldByName(QStringLiteral("WWOrderNo")).setAsString(numbers["WO"]);
        testing_support::typeIntoLine(*issue->dtsDetail, 0, "Quantity", QStringLiteral("1"), true);
        save(issue, "WF");
    }
    expectBookAsDocuments("the 5th");
    day(6);
    {
        auto* receipt = typed("TfrmWWInStore", {}, {});
        ASSERT_NE(receipt, nullptr);
        ui::beginEditing(*receipt->dtsMain);
        receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).setAsString(numbers["WO"]);
        purchasetest::PurchaseFixture::setMaster(receipt, {{"DepartmentNo", "D1"}, {"DepartmentName", u("装配车间")}});
        ASSERT_EQ(testing_support::lineValue(*receipt->dtsDetail, 0, "Quantity").toDouble(), 300) << "the order's line";
        save(receipt, "WR");
    }
    EXPECT_EQ(text("Select Convert(varchar(20),d.CKPrice)+' '+Convert(varchar(20),d.CKAmount)+' '+Convert(varchar(20),h.CKAmount) "
                   "From WWInStoreOrderDetail d Join WWInStoreOrder h On h.OrderNo=d.OrderNo Where d.OrderNo='" + numbers["WR"] + "'"),
              QStringLiteral("6.0254 1807.61 1807.61"))
        << "the processing and the material to the cent, its price rounded from them";
    EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='W'"), 6.0254);
    expectBookAsDocuments("the 6th");

    day(7);
    reverse("TfrmCKXSOrder", "XS1", "XS1R");
    EXPECT_EQ(text("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From CKXSCheckDetail Where OrderNo='"
                   + numbers["XS1R"] + "'"),
              QStringLiteral("6.5000 -19.50"));
    EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='A'"), 7.6111) << "the sale came back at the cost it stands at";
    expectBookAsDocuments("the 7th");

    day(8);
    save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"K", 5, 50}}), "JH3");
    day(9);
    {
        auto* form = openByName<movement::TfrmKitDocument>(QStringLiteral("TfrmCKDepart"));
        ASSERT_NE(form, nullptr);
        form->bAdd->trigger();
        for (const auto& [field, value] : {std::pair{"StoreName", "S1"}, std::pair{"GoodsName", "工具包"}, std::pair{"Quantity", "2"}}) {
            ui::DBEdit* edit = form->headerInput(QString::fromLatin1(field));
            ASSERT_NE(edit, nullptr) << field;
            testing_support::typeInto(edit, u(value));
            emit edit->editingFinished();
        }
        save(form, "CF");
    }
    EXPECT_EQ(text("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From CKDepart Where OrderNo='"
                   + numbers["CF"] + "'"),
              QStringLiteral("11.6100 23.22"))
        << "the header at its parts' value";
    day(10);
    save(stockDocument("TfrmCKJHOrder", 1, supplier(), {{"K", 3, 60}}), "JH4");
    day(11);
    reverse("TfrmCKDepart", "CF", "CFR");
    EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='K'"), 55);
    expectBookAsDocuments("the 11th");
    testing_support::deleteWindows(area);

    const QStringList lines = lineValues();
    const QStringList costs = costsAndLots();
    const auto headers = [&] {
        return account.column("Select OrderNo+' '+Convert(varchar(20),CKAmount) From CKDepart Union All "
                              "Select OrderNo+' '+Convert(varchar(20),CKAmount) From WWInStoreOrder Union All "
                              "Select OrderNo+' '+Convert(varchar(20),CKAmount) From CKXSCheck Order By 1");
    };
    const QStringList totals = headers();
    for (const char* run : {"the first recalculation", "the second recalculation"}) {
        testing_support::recalculateMaterialCosts(script);
        EXPECT_EQ(lineValues().join('\n').toStdString(), lines.join('\n').toStdString()) << run;
        EXPECT_EQ(costsAndLots().join('\n').toStdString(), costs.join('\n').toStdString()) << run;
        EXPECT_EQ(headers(), totals) << run;
        EXPECT_DOUBLE_EQ(number("Select CostPrice From JBGoods Where GoodsNo='K'"), 55) << run;
        expectBookAsDocuments(run);
    }
}

} // namespace
