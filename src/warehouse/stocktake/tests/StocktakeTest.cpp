// The stocktake by lots 仓库盘点单（方法1）: choosing the store loads its lots;
// counts typed, entered through the count dialog (merged per goods, lot,
// date and validity) or read from a workbook; the audit's method choice
// (a partial count zeroes a loaded lot nobody counted, a full count also
// adds goods without a line), its refusals and its ledger.

#include "StocktakeFixture.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/Screenshots.h"
#include "support/Workbooks.h"
#include "warehouse/stocktake/CKCheck.h"
#include "warehouse/stocktake/StocktakeDialogs.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using stocktake::TfrmCKCheck;
using stocktaketest::u;

namespace {

struct StocktakeTest : stocktaketest::StocktakeFixture {
    // A new stocktake of S1 with its lots loaded.
    TfrmCKCheck* counting()
    {
        auto* form = open<TfrmCKCheck>();
        form->bAdd->trigger();
        chooseStore(form, QStringLiteral("S1"), u("成品库"));
        form->LoadStoreLots(QStringLiteral("S1"));
        return form;
    }

    // The audit's method dialog answered: 0 partial, 1 full, -1 cancelled.
    void method(int choice)
    {
        script.modal([choice](QDialog& frame) {
            auto* dialog = frame.findChild<stocktake::TfrmCheckMethod*>();
            frame.show();
            QApplication::processEvents();
            testing_support::saveScreenshot(dialog, QStringLiteral("frmCheckMethod"));
            if (choice < 0) {
                dialog->btCancel->click();
                return 0;
            }
            (choice == 1 ? dialog->rbFull : dialog->rbPartial)->setChecked(true);
            dialog->btOKClick();
            return 1;
        });
    }

    QString stored(const QString& column, const QString& orderNo)
    {
        return account.scalar(QStringLiteral("Select %1 From CKCheck Where OrderNo='%2'").arg(column, orderNo)).toString();
    }
};

TEST_F(StocktakeTest, ChoosingTheStoreLoadsEveryLotWithItsBookQuantityCountedZero)
{
    TfrmCKCheck* form = counting();
    QStringList lines;
    for (int row = 0; row < form->dtsDetail->rowCount(); ++row)
        lines << QStringLiteral("%1 %2 %3/%4/%5")
                     .arg(form->dtsDetail->value(row, form->dtsDetail->fieldIndex("GoodsNo")).toString(),
                          form->dtsDetail->value(row, form->dtsDetail->fieldIndex("LotNo")).toString())
                     .arg(number(form, row, "AccountQuantity"))
                     .arg(number(form, row, "RealQuantity"))
                     .arg(number(form, row, "Quantity"));
    EXPECT_EQ(lines, (QStringList{"G1 A 10/0/-10", "G1 B 5/0/-5", u("G2 无 8/0/-8"), u("G3 无 5/0/-5")}));
    EXPECT_EQ(number(form, 0, "CKPrice"), 2) << "the lot's cost price";

    // Counting a line: the difference and its amount.
    type(form, 0, "RealQuantity", QStringLiteral("12"));
    EXPECT_EQ(number(form, 0, "Quantity"), 2);
    EXPECT_EQ(number(form, 0, "CKAmount"), 4);
    EXPECT_EQ(shownLine(form, 0), QStringLiteral("10.0000/12.0000/2.0000/4.00")) << "at their columns' places";
    EXPECT_EQ(shownLine(form, -1), QStringLiteral("28.0000/12.0000/-16.0000/4.00")) << "the footer too";

    // A count in boxes of 100: the unit quantity and the mixed unit follow the count.
    {
        framework::FieldHandlers::Detached quiet(*form->lineHandlers, {QStringLiteral("Unit")});
        type(form, 1, "Unit", u("盒"));
    }
    type(form, 1, "RealQuantity", QStringLiteral("200"));
    EXPECT_EQ(number(form, 1, "UnitRate"), 0.01);
    EXPECT_EQ(number(form, 1, "UnitQuantity"), 2);
    EXPECT_EQ(form->dtsDetail->value(1, form->dtsDetail->fieldIndex("MixUnit")).toString(), u("2盒"));
    EXPECT_EQ(number(form, 1, "Quantity"), 195);

    // Once a line holds goods the store stays; an empty store may be left again.
    script.answer(ui::Answer::Ok, u("盘点进行中.....不允许修改仓库！"));
    form->PickStore();
    EXPECT_EQ(form->dtsMain->fieldByName("StoreNo").asString(), QStringLiteral("S1"));
    EXPECT_EQ(form->dtsDetail->rowCount(), 4);
    account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S3','W03','空库',0)"));
    auto* empty = open<TfrmCKCheck>();
    empty->bAdd->trigger();
    auto* store = empty->findChild<ui::DBEdit*>(QStringLiteral("dbHeaderStoreName"));
    store->setText(QStringLiteral("W03"));
    empty->PickStore();
    EXPECT_EQ(empty->dtsMain->fieldByName("StoreNo").asString(), QStringLiteral("S3"));
    EXPECT_EQ(rowOf(empty, "G1"), -1) << "a store without lots leaves no lines";
    store->setText(QStringLiteral("W01"));
    empty->PickStore();
    EXPECT_EQ(empty->dtsMain->fieldByName("StoreNo").asString(), QStringLiteral("S1"));
    EXPECT_EQ(empty->dtsDetail->rowCount(), 4);
    EXPECT_TRUE(script.allUsed());
}

// A goods code typed into a line: one goods, one lot, one line, whatever
// line it is typed into, and the book quantities add up to the store's stock.
TEST_F(StocktakeTest, ATypedGoodsCodeGivesOneLinePerLotOfTheGoods)
{
    const struct {
        const char* what;
        const char* deleted;   // the goods whose lines are deleted first, or none
        bool newLine;          // typed into a new line, else over the goods' first line
        const char* code;
        const char* goods;
        QStringList lines;     // the goods' lines afterwards: lot book
    } cases[] = {
        {"a loaded goods typed into a new line", nullptr, true, "G02", "G2", {u("无 8")}},
        {"a loaded goods typed over its own line", nullptr, false, "G01", "G1", {"A 10", "B 5"}},
        {"a goods of one lot whose line went", "G3", true, "G03", "G3", {u("无 5")}},
        {"a goods of two lots whose lines went", "G1", true, "G01", "G1", {"A 10", "B 5"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        TfrmCKCheck* form = counting();
        db::DataSet& lines = *form->dtsDetail;
        if (k.deleted)
            for (int gone = rowOf(form, QLatin1String(k.deleted)); gone >= 0; gone = rowOf(form, QLatin1String(k.deleted))) {
                lines.setRecNo(gone + 1);
                form->bDeleteLine->trigger();
            }
        int row = rowOf(form, QLatin1String(k.goods));
        if (k.newLine) {
            lines.append();
            row = lines.rowCount() - 1;
        }
        type(form, row, "GoodsCode", QLatin1String(k.code));
        testing_support::settle();
        QStringList found;
        double book = 0;
        for (int r = 0; r < lines.rowCount(); ++r) {
            book += number(form, r, "AccountQuantity");
            if (testing_support::lineValue(lines, r, "GoodsNo").toString() == QLatin1String(k.goods))
                found << QStringLiteral("%1 %2")
                             .arg(testing_support::lineValue(lines, r, "LotNo").toString())
                             .arg(number(form, r, "AccountQuantity"));
        }
        EXPECT_EQ(found, k.lines);
        EXPECT_EQ(book, 28) << "the book quantities are the store's stock, each lot once";
        EXPECT_EQ(testing_support::lineValue(lines, lines.recNo() - 1, "GoodsNo").toString(), QLatin1String(k.goods))
            << "the cursor stands on the goods' line";
        EXPECT_EQ(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("AccountQuantity"))).toDouble(), 28);
    }
    // The last one maximised at 1366×768, its footer below the lines.
    area.resize(1366, 768);
    ui::subWindowOf(forms.back())->showMaximized();
    testing_support::settle();
    auto* footer = forms.back()->findChild<QWidget*>(QStringLiteral("gridFooter"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    testing_support::saveScreenshot(forms.back(), QStringLiteral("frmCKCheck-maximised"));
}

// The same typed into the grid's cell and left with Enter, Tab or Down (the
// cursor then stands on the next line before the typed goods are placed),
// over the line of another goods: the typed line goes, the goods' lots keep
// their lines.
TEST_F(StocktakeTest, AGoodsCodeTypedIntoTheGridOverAnotherGoodsLineCountsItsLotsOnce)
{
    const struct {
        const char* over;   // the goods whose line is typed over; empty: a new line
        const char* code;
        int leaveKey;
        QStringList lines;
    } cases[] = {
        {"G2", "G01", Qt::Key_Return, {"G1 A 10", "G1 B 5", u("G3 无 5")}},
        {"G3", "G01", Qt::Key_Tab, {"G1 A 10", "G1 B 5", u("G2 无 8")}},
        {"G1", "G03", Qt::Key_Return, {"G1 B 5", u("G2 无 8"), u("G3 无 5")}},
        {"G2", "G01", Qt::Key_Down, {"G1 A 10", "G1 B 5", u("G3 无 5")}},
        {"G1", "G03", Qt::Key_Down, {"G1 B 5", u("G2 无 8"), u("G3 无 5")}},
        {"", "G01", Qt::Key_Down, {"G1 A 10", "G1 B 5", u("G2 无 8"), u("G3 无 5")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.code) + " over " + k.over);
        TfrmCKCheck* form = counting();
        db::DataSet& lines = *form->dtsDetail;
        int row = rowOf(form, QLatin1String(k.over));
        if (!*k.over) {
            lines.append();
            row = lines.rowCount() - 1;
        }
        testing_support::typeIntoCell(form->dbgDetail, row, QStringLiteral("GoodsCode"), QLatin1String(k.code), k.leaveKey);
        testing_support::settle();
        QStringList found;
        double book = 0;
        for (int r = 0; r < lines.rowCount(); ++r) {
            const QString goods = testing_support::lineValue(lines, r, "GoodsNo").toString();
            if (goods.isEmpty())
                continue;
            book += number(form, r, "AccountQuantity");
            found << QStringLiteral("%1 %2 %3").arg(goods, testing_support::lineValue(lines, r, "LotNo").toString()).arg(number(form, r, "AccountQuantity"));
        }
        EXPECT_EQ(found, k.lines);
        double listed = 0;
        for (const QString& line : k.lines)
            listed += line.section(QLatin1Char(' '), 2).toDouble();
        EXPECT_EQ(book, listed);
        EXPECT_EQ(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("AccountQuantity"))).toDouble(), listed);
        EXPECT_EQ(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("Quantity"))).toDouble(), -listed);
    }
}

TEST_F(StocktakeTest, TheLedgerOfAPartialAndAFullCount)
{
    const struct {
        const char* what;
        int method;
        double g3;   // the stock of G3 after the audit, whose line was deleted
    } methods[] = {{"partial: a deleted line's lot stays", 0, 5}, {"full: a goods without a line is zeroed", 1, 0}};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.what);
        TfrmCKCheck* form = counting();
        testing_support::LedgerSteps steps;
        QString number;
        steps.save = [&] {
            type(form, rowOf(form, "G1", "A"), "RealQuantity", QStringLiteral("12"));
            type(form, rowOf(form, "G1", "B"), "RealQuantity", QStringLiteral("3"));
            form->dtsDetail->setRecNo(rowOf(form, "G3") + 1);
            form->bDeleteLine->trigger();
            form->bSave->trigger();
            number = form->CurrentOrderNo;
            EXPECT_FALSE(stored("BeginTime", number).isEmpty());
        };
        steps.audit = [&] {
            method(m.method);
            form->bCheck->trigger();
            EXPECT_EQ(stored("CheckFlag", number), QStringLiteral("1"));
        };
        steps.unaudit = [&] { form->bUnCheck->trigger(); };
        steps.save();
        const testing_support::Ledger saved = testing_support::Ledger::snapshot(account.connection());
        steps.audit();
        EXPECT_EQ(stock("S1", "G1", QStringLiteral("A")), 12) << "counted − book per lot";
        EXPECT_EQ(stock("S1", "G1", QStringLiteral("B")), 3);
        EXPECT_EQ(stock("S1", "G1"), 15);
        EXPECT_EQ(stock("S1", "G2"), 0) << "a loaded lot nobody counted is zeroed by either method";
        EXPECT_EQ(stock("S1", "G3"), m.g3);
        EXPECT_EQ(stock("S1", "G3", u("无")), m.g3);
        EXPECT_FALSE(stored("EndTime", number).isEmpty());
        steps.unaudit();
        EXPECT_EQ(saved.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
        EXPECT_TRUE(stored("EndTime", number).isEmpty());
        steps.save = {};
        testing_support::expectLedgerRoundTrips(account.connection(), steps);
        EXPECT_FALSE(form->bRed->isVisible()) << "no red reversal";
        EXPECT_TRUE(script.allUsed());
        form->bUnCheck->trigger();
    }
}

// Half a fen shows as the save stores it: of two lots of 300 and 100 at a
// cost of 0.1075, 290 and 90 are counted, −10 each worth −1.075, which the
// lines hold as −1.08 (half away from zero) and the footer sums to −2.16, as
// the stored document has it, before the save and after it. (The lots
// nobody counted yet stand at nothing.)
TEST_F(StocktakeTest, HalfAFenShowsAsTheSaveStoresIt)
{
    account.exec(u("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G4','G04','垫片','个',0.1075,0)"));
    account.exec("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity,CostPrice,Amount) Values('S1','G4',400,0.1075,43)");
    for (const char* lot : {"('S1','G4','L2','2024-02-01',0,300,0.1075)", "('S1','G4','L3','2024-02-02',0,100,0.1075)"})
        account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(StoreNo,GoodsNo,LotNo,InDate,ValiDay,Quantity,CostPrice) Values")
                     + QLatin1String(lot));
    TfrmCKCheck* form = counting();
    type(form, rowOf(form, "G4", "L2"), "RealQuantity", QStringLiteral("290"));
    type(form, rowOf(form, "G4", "L3"), "RealQuantity", QStringLiteral("90"));
    const auto expectShown = [&](const char* when) {
        EXPECT_EQ(shownLine(form, rowOf(form, "G4", "L2")), QStringLiteral("300.0000/290.0000/-10.0000/-1.08")) << when;
        EXPECT_EQ(shownLine(form, rowOf(form, "G4", "L3")), QStringLiteral("100.0000/90.0000/-10.0000/-1.08")) << when;
        EXPECT_EQ(shownLine(form, -1), QStringLiteral("428.0000/380.0000/-48.0000/-2.16")) << when;
    };
    expectShown("typed");
    form->bSave->trigger();
    expectShown("saved");
    const QString number = form->CurrentOrderNo;
    EXPECT_EQ(account.scalar("Select Sum(CKAmount) From CKCheckDetail Where GoodsNo='G4' And OrderNo='" + number + "'").toDouble(),
              -2.16);
    EXPECT_EQ(stored("Amount", number).toDouble(), -2.16);
}

// The lots keep the goods' cost price as the postings leave it, so a
// count 2 below the book of goods costing 95 is a loss of 190.
TEST_F(StocktakeTest, ADifferenceIsValuedAtTheCostPriceItsLotKeeps)
{
    db::Connection& c = account.connection();
    const auto receive = [&](const char* store, double quantity, double price) {
        posting::Line line;
        line.goodsNo = QStringLiteral("G4");
        line.quantity = quantity;
        line.price = price;
        c.beginTrans();
        posting::postStockMovement(c, {line}, posting::withAccountOptions(QStringLiteral("frmCKInitStore"), QLatin1String(store)),
                                   posting::Receipt, true);
        c.commitTrans();
    };
    const struct {
        const char* what;
        std::function<void()> post;   // leaves 10 of G4 in S1 at a cost price of 95
    } cases[] = {
        {"a receipt", [&] { receive("S1", 10, 95); }},
        {"a receipt into another store", [&] {
             receive("S1", 10, 90);
             receive("S2", 10, 100);
         }},
        {"a receipt that moves only the cost price", [&] {
             receive("S1", 10, 90);
             receive("", 10, 100);
         }},
        {"a cost price adjustment", [&] {
             receive("S1", 10, 80);
             account.exec("Insert Into CKAdjustPc(OrderNo,OrderDate) Values('TJ1','2024-03-05')");
             account.exec("Insert Into CKAdjustPcDetail(OrderNo,SerialNo,GoodsNo,Quantity,CkOPrice,CkNPrice,Price,Amount) "
                          "Values('TJ1',1,'G4',10,80,95,15,150)");
             c.beginTrans();
             stocktake::CostPricePostings().audit(c, QStringLiteral("TJ1"));
             c.commitTrans();
         }},
    };
    account.exec(u("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) Values('G4','G04','垫片','个',0,0)"));
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.post();
        EXPECT_EQ(account.scalar("Select CostPrice From JBGoods Where GoodsNo='G4'").toDouble(), 95);
        EXPECT_EQ(account.scalar(u("Select CostPrice From CKCurrStoreDetail Where GoodsNo='G4' And StoreNo='S1'")).toDouble(), 95);
        TfrmCKCheck* form = counting();
        const int row = rowOf(form, "G4");
        ASSERT_GE(row, 0);
        type(form, row, "RealQuantity", QStringLiteral("8"));
        EXPECT_EQ(number(form, row, "CKPrice"), 95);
        EXPECT_EQ(number(form, row, "Quantity"), -2);
        EXPECT_EQ(number(form, row, "CKAmount"), -190);
        for (const char* sql : {"Delete From CKCurrStoreDetail Where GoodsNo='G4'", "Delete From CKCurrStore Where GoodsNo='G4'",
                                "Delete From CKAdjustPcDetail", "Delete From CKAdjustPc",
                                "Update JBGoods Set CostPrice=0 Where GoodsNo='G4'"})
            account.exec(QLatin1String(sql));
    }
}

// A count audited after its goods' cost moved: the audit values each line
// that moves at the cost of that moment, the loaded line left uncounted
// too (its book stock goes out), and the window's lines, its footer and
// the header's total (the stored Amount) show what the audit stored.
// 螺母 G2: book 8 at 3, counted 6: -2 at 3 = -6.00 when saved; 8 more at 6
// come into the other store: (24 + 48) / 16 = 4.5; the audit stores
// -2 at 4.5 = -9.00. 垫圈 G3 left at 0: -5 at 4 = -20.00. Total -29.00.
TEST_F(StocktakeTest, AnAuditAfterTheCostMovedShowsAndTotalsWhatItStores)
{
    TfrmCKCheck* form = counting();
    type(form, rowOf(form, "G1", "A"), "RealQuantity", QStringLiteral("10"));
    type(form, rowOf(form, "G1", "B"), "RealQuantity", QStringLiteral("5"));
    type(form, rowOf(form, "G2"), "RealQuantity", QStringLiteral("6"));
    form->bSave->trigger();
    const QString number = form->CurrentOrderNo;
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(shownLine(form, rowOf(form, "G2")), QStringLiteral("8.0000/6.0000/-2.0000/-6.00"));

    db::Connection& c = account.connection();
    posting::Line more;
    more.goodsNo = QStringLiteral("G2");
    more.quantity = 8;
    more.price = 6;
    c.beginTrans();
    posting::postStockMovement(c, {more}, posting::withAccountOptions(QStringLiteral("frmCKInitStore"), QStringLiteral("S2")),
                               posting::Receipt, true);
    c.commitTrans();
    ASSERT_EQ(account.scalar("Select CostPrice From JBGoods Where GoodsNo='G2'").toDouble(), 4.5);

    method(0);
    form->bCheck->trigger();
    ASSERT_EQ(stored("CheckFlag", number), QStringLiteral("1"));
    const auto line = [&](const char* goods) {
        return account.scalar(QStringLiteral("Select Convert(varchar(20),CKPrice)+' '+Convert(varchar(20),CKAmount) From "
                                             "CKCheckDetail Where OrderNo='%1' And GoodsNo='%2'")
                                  .arg(number, QLatin1String(goods)))
            .toString();
    };
    EXPECT_EQ(line("G2"), QStringLiteral("4.5000 -9.00")) << "at the cost of its moment";
    EXPECT_EQ(line("G3"), QStringLiteral("4.0000 -20.00")) << "left uncounted: its book stock goes out at its cost";
    EXPECT_EQ(stored("Amount", number).toDouble(), -29) << "the header sums its stored lines";
    EXPECT_EQ(shownLine(form, rowOf(form, "G2")), QStringLiteral("8.0000/6.0000/-2.0000/-9.00"));
    EXPECT_EQ(shownLine(form, rowOf(form, "G3")), QStringLiteral("5.0000/0.0000/-5.0000/-20.00"));
    EXPECT_EQ(shownLine(form, -1), QStringLiteral("28.0000/21.0000/-7.0000/-29.00"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("Amount")).asFloat(), -29);

    // Taken back and audited again, the values stand.
    form->bUnCheck->trigger();
    method(0);
    form->bCheck->trigger();
    EXPECT_EQ(line("G2"), QStringLiteral("4.5000 -9.00"));
    EXPECT_EQ(stored("Amount", number).toDouble(), -29);
    EXPECT_EQ(shownLine(form, -1), QStringLiteral("28.0000/21.0000/-7.0000/-29.00"));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StocktakeTest, TheAuditsRefusals)
{
    const struct {
        const char* what;
        std::function<void(TfrmCKCheck*)> prepare;
        int method;
        const char* message;
    } cases[] = {
        {"the method dialog cancelled", [](TfrmCKCheck*) {}, -1, "已取消审核。"},
        {"the save inside the audit fails",
         [&](TfrmCKCheck* form) {
             // A lot-tracked goods without a lot: stored behind the window's back.
             account.exec("Update CKCheckDetail Set LotNo='' Where OrderNo='" + form->CurrentOrderNo + "' And GoodsNo='G1'");
             form->ReloadDocument();
         },
         0, "螺钉"},
        {"a difference the store can no longer give", [&](TfrmCKCheck* form) {
             account.exec("Update CKCurrStoreDetail Set Quantity=0 Where StoreNo='S1' And GoodsNo='G2'");
             account.exec("Update CKCurrStore Set Quantity=0 Where StoreNo='S1' And GoodsNo='G2'");
             Q_UNUSED(form);
         },
         0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmCKCheck* form = counting();
        type(form, rowOf(form, "G1", "A"), "RealQuantity", QStringLiteral("12"));
        form->bSave->trigger();
        c.prepare(form);
        const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
        method(c.method);
        script.answer(ui::Answer::Ok, u(c.message));
        EXPECT_FALSE(form->document->auditAction());
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(stored("IsNull(CheckFlag,0)", form->CurrentOrderNo), QStringLiteral("0"));
        EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
        EXPECT_FALSE(form->imgCheck->isVisible()) << "no audited stamp";
        account.exec("Update CKCurrStore Set Quantity=8 Where StoreNo='S1' And GoodsNo='G2'");
        account.exec("Update CKCurrStoreDetail Set Quantity=8 Where StoreNo='S1' And GoodsNo='G2'");
    }
}

TEST_F(StocktakeTest, TheCountDialogMergesCountsOfOneGoodsLotDateAndValidity)
{
    TfrmCKCheck* form = counting();
    struct Count {
        const char* code;
        const char* lot;
        const char* date;   // "" none
        double quantity;
        bool keep;
    };
    const Count counts[] = {
        {"G01", "A", "", 4, true},             // the lot's date and validity come with it
        {"G01", "A", "", 3, true},             // added to the same line
        {"G02", "", "", 7, true},              // no lot: 无, 1999-01-01
        {"G03", "C", "2024-03-01", 2, false},  // a lot the store does not hold: a line of its own
    };
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        auto* entry = frame.findChild<stocktake::TfrmInpuCheckGoods*>();
        EXPECT_EQ(entry->StoreNo, QStringLiteral("S1"));
        for (const Count& c : counts) {
            db::DataSet& record = *entry->dtsEntry;
            record.edit();
            record.fieldByName("Goodscode").setAsString(QString::fromLatin1(c.code));
            record.fieldByName("LotNo").setAsString(QString::fromLatin1(c.lot));
            if (*c.date)
                record.fieldByName("InDate").setAsDateTime(QDateTime(QDate::fromString(QString::fromLatin1(c.date), Qt::ISODate), QTime()));
            record.fieldByName("Quantity").setAsFloat(c.quantity);
            entry->chkKeep->setChecked(c.keep);
            if (c.code == counts[0].code && c.quantity == 4)
                testing_support::saveScreenshot(entry, QStringLiteral("frmInpuCheckGoods"));
            entry->suibtSave->click();
        }
        return 1;
    });
    form->suiButton2->click();
    EXPECT_TRUE(script.allUsed());
    const int a = rowOf(form, "G1", "A");
    EXPECT_EQ(number(form, a, "RealQuantity"), 7);
    EXPECT_EQ(number(form, a, "Quantity"), -3);
    EXPECT_EQ(number(form, rowOf(form, "G2", u("无")), "RealQuantity"), 7);
    EXPECT_EQ(number(form, rowOf(form, "G2", u("无")), "Quantity"), -1);
    const int c = rowOf(form, "G3", "C");
    ASSERT_GE(c, 0);
    EXPECT_EQ(form->dtsDetail->value(c, form->dtsDetail->fieldIndex("InDate")).toDateTime().date(), QDate(2024, 3, 1));
    EXPECT_EQ(number(form, c, "AccountQuantity"), 0) << "the store holds none of that lot";
    EXPECT_EQ(number(form, c, "Quantity"), 2);
    shot(form, 980, 640, QStringLiteral("frmCKCheck"));

    form->bSave->trigger();
    method(0);
    form->bCheck->trigger();
    EXPECT_EQ(stock("S1", "G1", QStringLiteral("A")), 7);
    EXPECT_EQ(stock("S1", "G3", QStringLiteral("C")), 2);
    EXPECT_EQ(stock("S1", "G3"), 2) << "lot 无 of G3 was loaded and nobody counted it";

    // Outside editing the dialog is refused.
    script.answer(ui::Answer::Ok, u("非编辑状态不能录入！"));
    form->suiButton2->click();
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StocktakeTest, CountsReadFromAWorkbookReplaceTheLines)
{
    if (!testing_support::workbookMakerAvailable())
        GTEST_SKIP() << "no LibreOffice to make the workbook";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("count.xlsx"));
    ASSERT_TRUE(testing_support::makeWorkbook(path, {{u("商品编号"), u("商品名称"), u("盘点数量")},
                                                     {QStringLiteral("G02"), u("螺母"), QStringLiteral("6")},
                                                     {QStringLiteral("G03"), u("垫圈"), QStringLiteral("5")}}));
    TfrmCKCheck* form = counting();
    script.file(path);
    form->btAA->click();
    EXPECT_TRUE(script.allUsed());
    ASSERT_EQ(rowOf(form, "G1"), -1);
    const int g2 = rowOf(form, "G2");
    EXPECT_EQ(number(form, g2, "AccountQuantity"), 8) << "the goods' stock in the store";
    EXPECT_EQ(number(form, g2, "RealQuantity"), 6);
    EXPECT_EQ(number(form, g2, "Quantity"), -2);
    EXPECT_EQ(number(form, rowOf(form, "G3"), "Quantity"), 0);
    form->bSave->trigger();
    method(0);
    form->bCheck->trigger();
    EXPECT_EQ(stock("S1", "G2"), 6);
    EXPECT_EQ(stock("S1", "G1"), 15);

    // Before a store is chosen the import says so once and reads nothing.
    auto* storeless = open<TfrmCKCheck>();
    storeless->bAdd->trigger();
    const std::size_t shown = script.shown().size();
    script.answer(ui::Answer::Ok, u("请选择盘点仓库！"));
    storeless->btAA->click();
    EXPECT_EQ(script.shown().size(), shown + 1) << "one box, no file chooser";
    EXPECT_EQ(rowOf(storeless, "G2"), -1);
}

TEST_F(StocktakeTest, ASaveRefusedForANumberNoRecordHasNamesTheFieldByItsCaption)
{
    TfrmCKCheck* form = counting();
    {
        // A goods another program deleted after the line was filled.
        db::DataSet& lines = *form->dtsDetail;
        framework::FieldHandlers::Detached quiet(*form->lineHandlers, {QStringLiteral("GoodsNo")});
        lines.setRecNo(rowOf(form, "G2") + 1);
        lines.fieldByName("GoodsNo").setAsString("G999");
        lines.post();
    }
    script.answer(ui::Answer::Ok, u("单据保存失败！失败原因：商品编号不存在：G999"));
    form->bSave->trigger();
    {
        db::DataSet& lines = *form->dtsDetail;
        framework::FieldHandlers::Detached quiet(*form->lineHandlers, {QStringLiteral("GoodsNo")});
        lines.setRecNo(rowOf(form, "G999") + 1);
        lines.fieldByName("GoodsNo").setAsString("G2");
        lines.post();
    }
    // A store number no store has: named by the caption of its header input.
    chooseStore(form, QStringLiteral("S9"), u("旧仓库"));
    script.answer(ui::Answer::Ok, u("单据保存失败！失败原因：盘点仓库不存在：S9"));
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From CKCheck")).toInt(), 0);

    // A count too big for its column, typed into the grid: the column is named by its title.
    ui::DataGrid* grid = form->dbgDetail;
    script.answer(ui::Answer::Ok, u("'1e20' 超出字段 '盘点数量' 能保存的范围"));
    EXPECT_FALSE(grid->model()->setData(grid->model()->index(rowOf(form, "G2"), grid->columnOfField(QStringLiteral("RealQuantity"))),
                                        QStringLiteral("1e20")));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(StocktakeTest, AnUnauditTheLotCanNoLongerGiveIsRefused)
{
    TfrmCKCheck* form = counting();
    type(form, rowOf(form, "G1", "A"), "RealQuantity", QStringLiteral("12"));
    type(form, rowOf(form, "G2"), "RealQuantity", QStringLiteral("8"));
    type(form, rowOf(form, "G3"), "RealQuantity", QStringLiteral("5"));
    type(form, rowOf(form, "G1", "B"), "RealQuantity", QStringLiteral("5"));
    form->bSave->trigger();
    method(0);
    form->bCheck->trigger();
    EXPECT_EQ(stock("S1", "G1", QStringLiteral("A")), 12);
    // Issued since: the lot holds 1 of the 2 counted in excess.
    account.exec("Update CKCurrStoreDetail Set Quantity=1 Where StoreNo='S1' And GoodsNo='G1' And LotNo='A'");
    account.exec("Update CKCurrStore Set Quantity=6 Where StoreNo='S1' And GoodsNo='G1'");
    const testing_support::Ledger before = testing_support::Ledger::snapshot(account.connection());
    script.answer(ui::Answer::Ok);
    EXPECT_FALSE(form->document->unauditAction());
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
    EXPECT_EQ(stored("CheckFlag", form->CurrentOrderNo), QStringLiteral("1"));
    EXPECT_TRUE(script.allUsed());
}

} // namespace
