// The line-editing base on a goods document: serial numbers, goods typed by
// name, code or barcode and filled with units, inspection, prices and the
// header's store, the goods picker filling consecutive lines, employees,
// lots, the save's refusal of a quantity of 0, the header pickers by Tag and
// the settlement options, and the window with lines typed.

#include "support/Text.h"
#include "framework/documents/tests/billmodule/FxBill.h"

#include "common/ProcessValues.h"
#include "forms/Select.h"
#include "framework/posting/Posting.h"
#include "masterdata/lookups/SelectGoods.h"
#include "masterdata/lookups/SelectUnit.h"
#include "platform/db/DataSet.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/TemplateModule.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using TfrmFxBill = framework::TfrmRootOrderBill;

namespace {

// The macro has to expand to a string literal, because it is joined with the literal after it at
// compile time.
const QString ModuleFolder = QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/documents/tests/billmodule");

using testing_support::u;

// The fixture seeds master data for each test and drives the form through its data sets. Writes go
// through type, so the field handlers answer as they would to a user. Reads go through at for the
// shown text or number for the stored value, and neither moves the current line. Where a write
// opens a window or a message, the test queues the reply in script before the write.
struct FxBillTest : testing_support::WindowFixture {
    // The base SetUp runs first, since the module is loaded and the rows are inserted through the
    // account it provides.
    void SetUp() override
    {
        WindowFixture::SetUp();
        testing_support::loadModule(account, ModuleFolder);
        // The goods overlap on purpose of the lookups: X1 is the code of the second and the name
        // of the third, 6909 is found only in the extra barcode table, and 6904 belongs to a
        // stopped goods. Two names in use begin with 螺, which gives the goods picker its two hits.
        // The first goods has a big unit of 100 for the unit picker.
        const char* statements[] = {
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,SmallUnit,SmallUnitQty,BigUnit,BigUnitQty,"
            "BRefPrice,CostPrice,CGQtyCheck,StopFlag) Values('1111000001','G01','螺钉','6901','M6','个','只',1,'盒',100,10,8,0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,BaseUnit,BRefPrice,CGQtyCheck,StopFlag) "
            "Values('1111000002','X1','螺母','','个',2.5,2,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,BaseUnit,BRefPrice,CGQtyCheck,StopFlag) "
            "Values('1111000003','G03','X1','','件',4,1,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,BarCode,BaseUnit,StopFlag) Values('1111000004','G04','旧垫圈','6904','个',1)",
            "Insert Into JBGoodsBarCode(GoodsNo,BarCode) Values('1111000003','6909')",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('1111000001','S01','华东钢材',0)",
            "Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('1111000002','S02','华北五金',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('1111000001','W01','成品库',0)",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('1111000002','W02','原料库',0)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag,StopFlag) Values('1111000001','E01','张三',1,0)",
            "Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,CountermanFlag,StopFlag) Values('1111000002','E02','李四',1,0)",
        };
        account.exec(statements);
        // This is a program-wide setting, so it is set before each test. The price checks rely on
        // 0, with which a typed goods is proposed its BRefPrice, 10 for G01.
        common::PurchasePriceSource = 0;
    }

    // Registering comes first because the form is opened by its registered name. Tests leave
    // orderNo empty when they start a new bill with bAdd, and pass a number such as FB001 to open
    // a stored one.
    TfrmFxBill* open(const QString& orderNo = {})
    {
        billmodule::registerModule();
        return openByName<TfrmFxBill>(QStringLiteral("TfrmFxBill"), orderNo);
    }

    // A new document with the header's store chosen.
    TfrmFxBill* added()
    {
        TfrmFxBill* form = open();
        form->bAdd->trigger();
        db::DataSet& master = *form->dtsMain;
        // The StoreName handler stays detached until the function returns, so the three store
        // fields can be written directly without a store lookup answering the last write.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("StoreName")});
        master.fieldByName(QStringLiteral("StoreNo")).setAsString(QStringLiteral("1111000001"));
        master.fieldByName(QStringLiteral("StoreCode")).setAsString(QStringLiteral("W01"));
        master.fieldByName(QStringLiteral("StoreName")).setAsString(u("成品库"));
        return form;
    }

    // Types text into a cell of the line (0-based), as the grid's editor writes it.
    static void type(TfrmFxBill* form, int row, const char* field, const QString& text)
    {
        db::DataSet& lines = *form->dtsDetail;
        // Records count from 1, so row 0 is record 1. The line stays current after the write, and
        // tests use that when they next read or clear a field directly on dtsDetail.
        lines.setRecNo(row + 1);
        lines.fieldByName(QString::fromLatin1(field)).setAsString(text);
    }

    // Returns what the grid would show, so a coded field comes back as its word: a CGQtyCheck of 0
    // reads 免检. Use number for the stored value.
    static QString at(TfrmFxBill* form, int row, const char* field)
    {
        db::DataSet& lines = *form->dtsDetail;
        return lines.displayText(row, lines.fieldIndex(QString::fromLatin1(field)));
    }
    static double number(TfrmFxBill* form, int row, const char* field)
    {
        db::DataSet& lines = *form->dtsDetail;
        return lines.value(row, lines.fieldIndex(QString::fromLatin1(field))).toDouble();
    }
    // The empty padding lines are included, so the list shows both how many lines there are and
    // how they are numbered.
    static QList<int> serials(TfrmFxBill* form)
    {
        QList<int> out;
        for (int row = 0; row < form->dtsDetail->rowCount(); ++row)
            out << int(number(form, row, "SerialNo"));
        return out;
    }
};

} // namespace

TEST_F(FxBillTest, ANewBillHasItsNumberDateOperatorAndSerialsNeverGivenTwice)
{
    TfrmFxBill* form = open();
    form->bAdd->trigger();
    db::DataSet& master = *form->dtsMain;
    EXPECT_TRUE(master.fieldByName(QStringLiteral("OrderNo")).asString().startsWith(QStringLiteral("FB")));
    EXPECT_EQ(account.scalar("Select OrderNo From JBBill Where BillName='FxBill'").toInt(), 0) << "a preview takes nothing";
    EXPECT_EQ(master.fieldByName(QStringLiteral("Operator")).asString(), common::CurrentUserName);
    EXPECT_TRUE(master.fieldByName(QStringLiteral("OrderDate")).asDateTime().isValid());
    EXPECT_EQ(master.fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 0);
    QList<int> one_to_thirty;
    for (int i = 1; i <= 30; ++i)
        one_to_thirty << i;
    EXPECT_EQ(serials(form), one_to_thirty);
    EXPECT_TRUE(form->grbSelectType->isEnabled()) << "the settlement options while adding";

    // A stored bill numbered 1, 2 and 5: the padding goes on from 6, and a
    // line appended after a delete never takes a number given before.
    account.exec("Insert Into FxBill(OrderNo,OrderDate) Values('FB001','2024-03-01')");
    for (int serial : {1, 2, 5})
        account.exec(QStringLiteral("Insert Into FxBillDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity) "
                                    "Values('FB001',%1,'1111000001','G01','螺钉',1)")
                         .arg(serial));
    TfrmFxBill* stored = open(QStringLiteral("FB001"));
    const QList<int> numbers = serials(stored);
    ASSERT_EQ(numbers.size(), 30);
    // Three stored lines leave 27 to pad. Numbering goes on from the highest serial, 5, and not
    // from the line count, so the padding runs from 6 to 32.
    EXPECT_EQ(numbers.mid(0, 5), (QList<int>{1, 2, 5, 6, 7}));
    EXPECT_EQ(numbers.last(), 32);
    stored->bEdit->trigger();
    // The last line carries 32. Once it is deleted the highest serial left is 31, so a number
    // worked out from the remaining lines would be 32 again; 33 shows that the highest number
    // given is remembered.
    stored->dtsDetail->last();
    stored->bDeleteLine->trigger();
    stored->dtsDetail->append();
    stored->dtsDetail->post();
    EXPECT_EQ(serials(stored).last(), 33);
}

TEST_F(FxBillTest, GoodsResolveByNameThenCodeThenBarcodesAndFillTheLine)
{
    TfrmFxBill* form = added();
    const struct {
        const char* typed;
        const char* goods;
        const char* barCode;
        const char* why;
    } cases[] = {
        {"X1", "1111000003", "", "a name wins over another goods' code"},
        {"G01", "1111000001", "6901", "by code"},
        {"6901", "1111000001", "6901", "by the main barcode"},
        {"6909", "1111000003", "6909", "an extra barcode goes on the line"},
    };
    int row = 0;
    for (const auto& c : cases) {
        type(form, row, "GoodsCode", QString::fromUtf8(c.typed));
        EXPECT_EQ(at(form, row, "GoodsNo"), QString::fromLatin1(c.goods)) << c.why;
        // The main barcode of G03 is empty, so 6909 on the last case can only come from the extra
        // barcode that was typed.
        EXPECT_EQ(at(form, row, "BarCode"), QString::fromLatin1(c.barCode)) << c.why;
        ++row;
    }
    // The filled line: units, inspection, the arithmetic once per write, the
    // proposed price (the reference price) and the header's store.
    EXPECT_EQ(at(form, 1, "GoodsName"), u("螺钉"));
    EXPECT_EQ(at(form, 1, "Unit"), u("个"));
    EXPECT_EQ(at(form, 1, "MixUnit"), u("1个"));
    // G01 is filled in its base unit, so the rate is 1. One piece at 10 with a discount of 100
    // percent keeps the price at 10 and gives an amount of 10.
    EXPECT_EQ(number(form, 1, "UnitRate"), 1);
    EXPECT_EQ(number(form, 1, "Quantity"), 1);
    EXPECT_EQ(number(form, 1, "Discount"), 100);
    EXPECT_EQ(number(form, 1, "OrigPrice"), 10);
    EXPECT_EQ(number(form, 1, "Price"), 10);
    EXPECT_EQ(number(form, 1, "UnitPrice"), 10);
    EXPECT_EQ(number(form, 1, "BuyAmount"), 10);
    // This is the CostPrice of the goods, 8, and not the proposed price of 10.
    EXPECT_EQ(number(form, 1, "CKPrice"), 8);
    EXPECT_EQ(at(form, 1, "CGQtyCheck"), u("免检"));
    EXPECT_EQ(number(form, 1, "QtyCheckOK"), 0);
    EXPECT_EQ(at(form, 0, "CGQtyCheck"), u("全检"));
    EXPECT_EQ(number(form, 0, "QtyCheckOK"), 1);
    EXPECT_EQ(at(form, 1, "StoreName"), u("成品库")) << "the header's store";

    // A stopped goods' barcode finds nothing: the picker opens with the text,
    // and cancelling it keeps the typed text.
    script.modal([](QDialog& frame) {
        frame.show();
        auto* picker = frame.findChild<masterdata::TfrmSelectGoods*>();
        // A failed EXPECT does not stop the step, so the pointer is still tested before use.
        // ASSERT cannot be used here, because it returns without a value and this lambda returns
        // an int.
        EXPECT_NE(picker, nullptr);
        if (picker)
            EXPECT_EQ(picker->CodeText, QStringLiteral("6904"));
        return int(QDialog::Rejected);
    });
    // The window opens inside this write, which is why its step is queued above.
    type(form, 4, "GoodsCode", QStringLiteral("6904"));
    EXPECT_EQ(at(form, 4, "GoodsCode"), QStringLiteral("6904"));
    EXPECT_EQ(at(form, 4, "GoodsNo"), QString());
}

TEST_F(FxBillTest, ThePickersGoodsFillConsecutiveLinesAppendingAfterTheLast)
{
    TfrmFxBill* form = added();
    // Record 29 is the last but one of the 30 padded lines. The two chosen goods take records 29
    // and 30, and the empty line that follows them is the 31st, with serial 31.
    form->dtsDetail->setRecNo(29);
    script.modal([](QDialog& frame) {
        frame.show();
        auto* picker = frame.findChild<masterdata::TfrmSelectGoods*>();
        EXPECT_NE(picker, nullptr);
        if (picker) {
            EXPECT_EQ(picker->dtsSelect->recordCount(), 2) << u("螺钉 and 螺母").toStdString();
            // Select without Clear adds each row to the selection, so both goods are still
            // selected when the button is clicked.
            for (int row = 0; row < picker->dtsSelect->recordCount(); ++row)
                picker->dbgSelect->selectionModel()->select(picker->dbgSelect->model()->index(row, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            picker->btnSelect->click();
        }
        // The click on btnSelect has already closed the window with its own result, and that
        // result is passed on; a fixed Rejected would count as a cancelled choice.
        return frame.result();
    });
    // The text is no complete name, code or barcode, so it leads to the picker instead of filling
    // the line at once.
    type(form, 28, "GoodsName", u("螺"));
    EXPECT_EQ(form->dtsDetail->recordCount(), 31) << "a line appended after the last";
    QStringList goods;
    for (int row = 28; row < 31; ++row)
        goods << at(form, row, "GoodsCode");
    EXPECT_EQ(goods, (QStringList{"G01", "X1", ""}));
    EXPECT_EQ(number(form, 30, "SerialNo"), 31);
}

TEST_F(FxBillTest, AnEmployeeChosenTwiceIsRefused)
{
    TfrmFxBill* form = added();
    type(form, 0, "EmployeeCode", QStringLiteral("E01"));
    EXPECT_EQ(at(form, 0, "EmployeeName"), u("张三"));
    script.answer(ui::Answer::Ok, u("张三已经选择"));
    type(form, 1, "EmployeeName", u("张三"));
    EXPECT_EQ(at(form, 1, "EmployeeNo"), QString()) << "nothing filled";
    EXPECT_TRUE(script.allUsed());
    type(form, 1, "EmployeeName", u("李四"));
    EXPECT_EQ(at(form, 1, "EmployeeNo"), QStringLiteral("1111000002"));
}

TEST_F(FxBillTest, LotsAreLookedUpInTheOutStoreWhenTheMasterHasOne)
{
    // Lot L1 of G01 comes into both stores, through the stock book.
    double before = 0;
    // The lot has the same number in both stores and differs only in date and days, 5 January with
    // 30 against 7 February with 60, so the values on the line tell which store was searched.
    posting::callInOutCurrStockDetail(account.connection(), QStringLiteral("1111000001"), QStringLiteral("1111000001"),
                                      QStringLiteral("L1"), QDate(2024, 1, 5), 30, 5, 0, posting::Receipt,
                                      posting::Quantity, before);
    posting::callInOutCurrStockDetail(account.connection(), QStringLiteral("1111000001"), QStringLiteral("1111000002"),
                                      QStringLiteral("L1"), QDate(2024, 2, 7), 60, 5, 0, posting::Receipt,
                                      posting::Quantity, before);
    TfrmFxBill* form = added();
    // The header's StoreNo is 1111000001, so finding the lot of 1111000002 shows that OutStoreNo
    // goes first. It is set before the lot is typed because the lookup runs on that write.
    form->dtsMain->fieldByName(QStringLiteral("OutStoreNo")).setAsString(QStringLiteral("1111000002"));
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    type(form, 0, "LotNo", QStringLiteral("L1"));
    EXPECT_EQ(form->dtsDetail->fieldByName(QStringLiteral("InDate")).asDateTime().date(), QDate(2024, 2, 7));
    EXPECT_EQ(number(form, 0, "ValiDay"), 60);
    // An unknown lot stays as typed.
    type(form, 0, "LotNo", QStringLiteral("L9"));
    EXPECT_EQ(at(form, 0, "LotNo"), QStringLiteral("L9"));
}

TEST_F(FxBillTest, AGoodsLineWithQuantity0IsRefusedAtSave)
{
    TfrmFxBill* form = added();
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    script.answer(ui::Answer::Ok, u("数量不可为0"));
    // The message comes at once, but the 0 is kept and the amounts are not worked out again:
    // BuyAmount remains 1 times 10 until a valid quantity is typed.
    type(form, 0, "Quantity", QStringLiteral("0"));
    EXPECT_EQ(number(form, 0, "Quantity"), 0) << "the typed 0 stays";
    EXPECT_EQ(number(form, 0, "BuyAmount"), 10) << "with its old amount";
    script.answer(ui::Answer::Ok, u("第1行的数量为0"));
    // The save checks again and names the line counting from 1, so row 0 is 第1行. Nothing is
    // written, and the form stays in adding so the line can be corrected.
    form->bSave->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar("Select Count(*) From FxBill").toInt(), 0);
    EXPECT_TRUE(form->bSave->isEnabled()) << "still adding";

    // The same bill can be saved after the correction, with 3 times 10 giving 30.
    type(form, 0, "Quantity", QStringLiteral("3"));
    form->bSave->trigger();
    EXPECT_EQ(account.scalar("Select BuyAmount From FxBill").toDouble(), 30);
    // The other 29 padded lines have no goods and are not stored.
    EXPECT_EQ(account.scalar("Select Count(*) From FxBillDetail").toInt(), 1);
}

TEST_F(FxBillTest, HeaderPickersByTagAndTheSettlementOptions)
{
    TfrmFxBill* form = open();
    form->bAdd->trigger();
    auto* supplier = form->findChild<ui::DBEdit*>(QStringLiteral("dbHeaderSupplierName"));
    ASSERT_NE(supplier, nullptr);
    EXPECT_EQ(supplier->property("Tag").toInt(), 1);
    // An exact code fills number and name without a window.
    supplier->setFocus();
    testing_support::typeInto(supplier, QStringLiteral("S02"));
    // The lookup waits for the end of the edit, so the signal is sent by hand.
    emit supplier->editingFinished();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SupplierNo")).asString(), QStringLiteral("1111000002"));
    EXPECT_EQ(supplier->text(), u("华北五金"));
    // The handler has to be bound again after the lookup has written the name, or the next name
    // typed would not be looked up.
    EXPECT_EQ(form->masterHandlers->boundName(QStringLiteral("SupplierName")), QStringLiteral("SupplierNameChange"));

    // The button opens the picker; closed without a choice it clears number and name.
    script.modal([](QDialog& frame) {
        frame.show();
        return int(QDialog::Rejected);
    });
    form->findChild<QPushButton*>(QStringLiteral("btHeaderSupplierName"))->click();
    EXPECT_TRUE(form->dtsMain->fieldByName(QStringLiteral("SupplierNo")).isNull());
    EXPECT_EQ(supplier->text(), QString());

    // 清货, then 预付: only 预付 stays, with its amount and account open.
    form->chkSelectStore->click();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 1);
    EXPECT_FALSE(form->suidbRePayType->isEnabled());
    // The boxes share the single SettleTypeFlag, so ticking one has to untick the other: the flag
    // goes from 1 to 2 and never holds both.
    form->chkSelectPay->click();
    EXPECT_FALSE(form->chkSelectStore->isChecked());
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 2);
    EXPECT_TRUE(form->suidbPreAmount->isEnabled());
    EXPECT_TRUE(form->suidbRePayType->isEnabled());
    // Unlike a radio button, a ticked box can be clicked off again, which returns the flag to 0
    // and closes the account field.
    form->chkSelectPay->click();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 0);
    EXPECT_FALSE(form->suidbRePayType->isEnabled());

    // The salesman's name is watched by the all-employee handler after every
    // opening of the master, by the salesman's own after a salesman pick.
    EXPECT_EQ(form->masterHandlers->boundName(QStringLiteral("EmployeeName")), QStringLiteral("EmployeeNameChange"));
    script.modal([](QDialog& frame) {
        frame.show();
        return int(QDialog::Rejected);
    });
    // The picker is closed without a choice, so pressing the button is enough to change the
    // handler; no salesman has to be chosen.
    form->findChild<QPushButton*>(QStringLiteral("btHeaderEmployeeName"))->click();
    EXPECT_EQ(form->masterHandlers->boundName(QStringLiteral("EmployeeName")), QStringLiteral("SalesmanNameChange"));

    form->bCancel->trigger();
    EXPECT_FALSE(form->grbSelectType->isEnabled()) << "only while adding or editing";
    EXPECT_EQ(form->masterHandlers->boundName(QStringLiteral("EmployeeName")), QStringLiteral("EmployeeNameChange"));
}

TEST_F(FxBillTest, TheWindowWithLinesTyped)
{
    TfrmFxBill* form = added();
    // A supplier code is written into the name field, as a user may type it there, and the field's
    // handler resolves it.
    form->dtsMain->fieldByName(QStringLiteral("SupplierName")).setAsString(QStringLiteral("S01"));
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    // The base unit makes 24 units 24 pieces. The discount of 90 percent turns the price of 10
    // into 9, and 24 times 9 is the 216 checked below; the tax rate does not change BuyAmount.
    type(form, 0, "UnitQuantity", QStringLiteral("24"));
    type(form, 0, "Discount", QStringLiteral("90"));
    type(form, 0, "TaxRate", QStringLiteral("13"));
    type(form, 1, "GoodsName", u("螺母"));
    type(form, 1, "Quantity", QStringLiteral("5"));
    // The price is typed after the goods, since filling the goods proposes 2.5. The line then
    // comes to 5 times 2.2, which is 11.
    type(form, 1, "Price", QStringLiteral("2.2"));
    type(form, 2, "GoodsCode", QStringLiteral("6909"));
    // Here the amount is typed instead of the price. No tax rate is set on this line, so all 113
    // count as BuyAmount, and the footer shows 216 + 11 + 113 = 340.
    type(form, 2, "Amount", QStringLiteral("113"));
    form->dtsDetail->first();
    EXPECT_EQ(number(form, 0, "Price"), 9);
    EXPECT_EQ(number(form, 0, "BuyAmount"), 216);
    EXPECT_EQ(form->dbgDetail->frozenColumns(), 2);
    EXPECT_TRUE(form->dbgDetail->footerText(form->dbgDetail->columnOfField(QStringLiteral("BuyAmount"))).contains(QStringLiteral("340")));
    form->resize(1000, 600);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("frmFxBill"));
}

TEST_F(FxBillTest, TheGridOffersButtonsInspectionWordsAndFrozenColumnsAndADoubleClickOpensThePicker)
{
    TfrmFxBill* form = open();
    ui::DataGrid* grid = form->dbgDetail;
    EXPECT_EQ(grid->frozenColumns(), 2);
    QStringList buttons;
    // Columns are read in view order, so the expected button list fixes their order on screen as
    // well as which columns have a button.
    for (const ui::GridColumn& c : grid->columnsInViewOrder()) {
        if (c.ellipsisButton)
            buttons << c.fieldName;
        // The order of the words matters, because the position is the stored number: 免检 stands for
        // 0 and 全检 for 1.
        if (c.fieldName == QLatin1String("CGQtyCheck"))
            EXPECT_EQ(c.pickList, (QStringList{u("免检"), u("全检"), u("抽检")}));
    }
    EXPECT_EQ(buttons, (QStringList{"GoodsCode", "Unit", "LotNo", "StoreName", "EmployeeCode"}));

    // In browse mode a double click does nothing; while adding, on an
    // editable goods cell it clears the goods and opens the picker.
    grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(QStringLiteral("GoodsCode"))));
    emit grid->doubleClicked(grid->currentIndex());
    EXPECT_TRUE(script.shown().empty());
    form->bAdd->trigger();
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    // The cell is set again after adding and typing, since the signal below passes on whatever
    // cell is current.
    grid->setCurrentIndex(grid->model()->index(0, grid->columnOfField(QStringLiteral("GoodsCode"))));
    script.modal([](QDialog& frame) {
        frame.show();
        EXPECT_NE(frame.findChild<masterdata::TfrmSelectGoods*>(), nullptr);
        return int(QDialog::Rejected);
    });
    emit grid->doubleClicked(grid->currentIndex());
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(at(form, 0, "GoodsCode"), QString()) << "cleared, the picker cancelled";
}

TEST_F(FxBillTest, TheUnitPickerOffersTheGoodsUnitsAndTheChoiceRecomputesTheLine)
{
    TfrmFxBill* form = added();
    type(form, 0, "GoodsCode", QStringLiteral("G01"));
    type(form, 0, "Quantity", QStringLiteral("200"));
    // Queues one run of the unit picker. A negative row cancels it; otherwise row is the position
    // in the list counted from 0, so 2 picks the big unit. Each call serves one opening and has to
    // come before the Unit field is cleared.
    const auto choose = [&](int row) {
        script.modal([row](QDialog& frame) {
            frame.show();
            auto* picker = frame.findChild<masterdata::TfrmSelectUnit*>();
            EXPECT_NE(picker, nullptr);
            if (!picker)
                return int(QDialog::Rejected);
            QStringList units;
            for (int r = 0; r < picker->dtsUnit->rowCount(); ++r)
                units << picker->dtsUnit->displayText(r, picker->dtsUnit->fieldIndex(QStringLiteral("UnitName")));
            EXPECT_EQ(units, (QStringList{u("个"), u("只"), u("盒")})) << "base, small, big";
            if (row < 0)
                return int(QDialog::Rejected);
            picker->dtsUnit->setRecNo(row + 1);
            picker->dbgUnitChoose();
            // This is the value of QDialog::Accepted, which makes the choice count.
            return 1;
        });
    };
    // Cancelled: the unit stays empty and the figures as they were.
    choose(-1);
    // Emptying the unit is what opens the picker. After a cancel the unit is left empty, while the
    // quantity of 200 stands.
    form->dtsDetail->fieldByName(QStringLiteral("Unit")).clear();
    EXPECT_EQ(at(form, 0, "Unit"), QString());
    EXPECT_EQ(number(form, 0, "UnitQuantity"), 200);
    // The big unit of 100: two boxes.
    choose(2);
    form->dtsDetail->fieldByName(QStringLiteral("Unit")).clear();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(at(form, 0, "Unit"), u("盒"));
    // The rate is big units per piece, 1 / 100 = 0.01, so 200 pieces become 200 times 0.01 = 2
    // boxes. Quantity stays at 200 because it counts base units whatever unit is chosen. The
    // comparison allows for rounding, as 0.01 has no exact binary form.
    EXPECT_DOUBLE_EQ(number(form, 0, "UnitRate"), 0.01);
    EXPECT_DOUBLE_EQ(number(form, 0, "UnitQuantity"), 2);
    EXPECT_EQ(at(form, 0, "MixUnit"), u("2盒"));
    EXPECT_EQ(number(form, 0, "Quantity"), 200);
}

TEST_F(FxBillTest, APrintTemplatesStortStrSortsTheLinesItPrints)
{
    TfrmFxBill* form = added();
    // The goods are typed in falling code order, so a sort by GoodsCode is visible as a change.
    type(form, 0, "GoodsCode", QStringLiteral("G03"));
    type(form, 1, "GoodsCode", QStringLiteral("G01"));
    form->dtsDetail->post();
    // Reads the form's own lines and leaves out the empty padding. SetReportVariables therefore
    // reorders the data set itself, and the lines keep the new order after the call.
    const auto printed = [&] {
        QStringList codes;
        for (int row = 0; row < form->dtsDetail->rowCount(); ++row)
            if (!at(form, row, "GoodsCode").isEmpty())
                codes << at(form, row, "GoodsCode");
        return codes;
    };
    print::ReportVariables without;
    form->SetReportVariables(without);
    EXPECT_EQ(printed(), (QStringList{"G03", "G01"})) << "a template without it prints the current order";
    print::ReportVariables with;
    // The single quotes are part of the value, and the sort still finds the field named inside
    // them.
    with.set(QStringLiteral("StortStr"), QStringLiteral("'GoodsCode'"));
    form->SetReportVariables(with);
    EXPECT_EQ(printed(), (QStringList{"G01", "G03"}));
}

TEST_F(FxBillTest, ASettlementBoxNeedsItsRight)
{
    // This user may open the form and add a bill but has no further right, so the refusal below
    // belongs to the settlement box alone. The rights are stored before the login, and the form is
    // opened after it.
    account.exec("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)");
    for (const char* right : {"001", "002"})   // open, add
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111009902','%1')")
                         .arg(QString::fromLatin1(right)));
    account.login(QStringLiteral("op2"));
    TfrmFxBill* form = open();
    form->bAdd->trigger();
    script.answer(ui::Answer::Ok, u("对不起，你没有权限使用改功能!"));
    // A click ticks the box before its handler runs, so a refusal has to untick it again as well
    // as leave the flag at 0.
    form->chkSelectPayNStore->click();
    EXPECT_TRUE(script.allUsed());
    EXPECT_FALSE(form->chkSelectPayNStore->isChecked()) << "set back";
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("SettleTypeFlag")).asInteger(), 0);
}

// The 导入 button reads lines only while the bill is edited.
TEST_F(FxBillTest, ImportOutsideEditingIsRefused)
{
    TfrmFxBill* form = open();
    script.answer(ui::Answer::Ok, u("非编辑状态，不能导入！"));
    // The handler is called directly because clicking a disabled button would do nothing and the
    // refusal would not be reached.
    form->btAAClick();
    EXPECT_TRUE(script.allUsed());
}
