// The list editors of a production-order line: the loss rate and issued
// quantity rules, rows added and bound to the line (material rows numbered
// above every row of the order), the delete refusals, click-numbered steps,
// the step list's validation, editing closed for audited or finished lines,
// and the save that rewrites the line's rows alone.

#include "production/bom/tests/BomFixture.h"
#include "production/orders/OrderLineList.h"
#include "production/orders/SCOrder.h"

#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include <QApplication>
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <gtest/gtest.h>

using orders::TfrmSCOrderLineList;

namespace {

using testing_support::u;

// Each test starts from one stored, unaudited order, SC1, whose material and process rows come
// from the real explosion and not from inserts of their own. The expected keys and quantities
// below therefore depend on the bills, the loss rate and the line quantities seeded here; a change
// to any of them moves the numbers in several tests.
struct OrderLineListTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        // 童车: a tube of 2 with 5 % loss and three steps.
        bomfixture::storeBill(account, QStringLiteral("BM-T"), bomfixture::Tricycle, {{bomfixture::Tube, 2}, {bomfixture::Bolt, 4}},
                              {{bomfixture::Cutting, 10}, {bomfixture::Welding, 20}, {bomfixture::Assembly, 30}}, true);
        // Must come before the explosion at the end of the set-up, which works the rate into the
        // row: 2 tubes x 10 tricycles x 1.05 = 21, the figure the loss-rate check starts from.
        account.exec("Update JBBOMGoods Set LoseRate=5 Where OrderNo='BM-T' And GoodsNo='1111000004'");
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        // An order of 童车 x10 (line 1) and 车轮 x2 (line 2): material rows
        // 1-2 of line 1 and 3-5 of line 2.
        account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,CheckFlag) "
                       "Values('SC1','2024-03-05','普通订单','S1','D1',0)"));
        account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,EndDate) "
                     "Values('SC1',1,'1111000008','CP02','TC',10,'2024-03-06','2024-03-10')");
        account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,EndDate) "
                     "Values('SC1',2,'1111000003','BJ02','CL',2,'2024-03-06','2024-03-10')");
        // The order was written with plain SQL, which explodes nothing, so the posting of a save
        // is called by hand. It needs the bills, the header and both lines in place.
        orders::SCOrderPostings().saved(c(), QStringLiteral("SC1"));
    }

    // Opens a list editor by class name for one line of SC1, through the form factory. The cast is
    // checked with EXPECT because ASSERT, which returns without a value, can't be used in a
    // function that returns one.
    TfrmSCOrderLineList* open(const char* className, int line)
    {
        QWidget* widget = forms::createForm(QString::fromLatin1(className), {.orderNo = QStringLiteral("SC1"), .serialNo = line});
        auto* form = dynamic_cast<TfrmSCOrderLineList*>(widget);
        EXPECT_NE(form, nullptr);
        return show(form);
    }

    static db::DataSet& rows(TfrmSCOrderLineList* form) { return form->document->detail(0); }
    // Reads a cell by its row counted from 0 and leaves the current row where it is. A row past
    // the line's own reads as empty text, which the tests use to show that nothing more is listed.
    static QString at(TfrmSCOrderLineList* form, int row, const char* field)
    {
        return rows(form).value(row, rows(form).fieldIndex(QString::fromLatin1(field))).toString();
    }
    // Enters a value through the field, so the list's own rules react to it. The row counts from 0
    // while the record number counts from 1, hence the + 1. The row stays current afterwards, and
    // a button triggered next acts on it.
    static void type(TfrmSCOrderLineList* form, int row, const char* field, const QString& text)
    {
        rows(form).setRecNo(row + 1);
        rows(form).fieldByName(QString::fromLatin1(field)).setAsString(text);
    }
    QStringList stored(const QString& sql) { return account.column(sql); }
};

} // namespace

// Follows one material list from opening to the order's audit: refusals first, then a row added,
// saved, issued against and reserved. The later figures rest on the earlier edits, so the order of
// the steps matters.
TEST_F(OrderLineListTest, TheMaterialListKeepsTheLossRateAndTheIssuedQuantity)
{
    // Seeded before the list opens: 8 of the 40 bolts are issued. Both the quantity refusal (6 is
    // below 8) and the delete refusal depend on it.
    account.exec("Update SCOrderMaterial Set TakeQty=8 Where AutoOrderNo='SC1-1-2'");
    TfrmSCOrderLineList* form = open("TfrmSCOrderMaterial", 1);
    EXPECT_EQ(form->windowTitle(), u("生产订单物料管理"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("Quantity")).asFloat(), 10);
    EXPECT_EQ(at(form, 0, "AutoOrderNo"), QStringLiteral("SC1-1-1"));
    EXPECT_EQ(at(form, 1, "AutoOrderNo"), QStringLiteral("SC1-1-2"));
    EXPECT_TRUE(at(form, 2, "AutoOrderNo").isEmpty()) << "line 2's rows are not shown";
    EXPECT_FALSE(form->bAdd->isVisible());
    form->bEdit->trigger();
    type(form, 0, "LoseRate", QStringLiteral("10"));
    // The new rate is put on the quantity the row already shows, 21 with its 5 % loss, and not on
    // the bare 20, which would give 22.
    EXPECT_DOUBLE_EQ(at(form, 0, "Quantity").toDouble(), 23.1) << "21 x 1.1";
    script.answer(ui::Answer::Ok, u("应领数量不能小于已领数量！"));
    type(form, 1, "Quantity", QStringLiteral("6"));
    // The refused 6 is not kept; the row returns to the 40 it had (4 bolts x 10).
    EXPECT_DOUBLE_EQ(at(form, 1, "Quantity").toDouble(), 40);
    script.answer(ui::Answer::Ok, u("该物料已领料，不能删除！"));
    rows(form).setRecNo(2);
    form->bDeleteLine->trigger();
    EXPECT_TRUE(at(form, 1, "GoodsNo") == bomfixture::Bolt);
    EXPECT_TRUE(script.allUsed());

    // A component added to line 1 goes above line 2's rows; an issue
    // against it moves it alone.
    type(form, 2, "GoodsCode", QStringLiteral("YL03"));
    EXPECT_EQ(at(form, 2, "AutoOrderNo"), QStringLiteral("SC1-1-6"));
    EXPECT_EQ(at(form, 2, "GSerialNo"), QStringLiteral("1"));
    EXPECT_EQ(at(form, 2, "FGoodsNo"), bomfixture::Tricycle);
    type(form, 2, "Quantity", QStringLiteral("3"));
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    form->bSave->trigger();
    EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty()) << "an unaudited order reserves nothing";
    EXPECT_EQ(stored("Select AutoOrderNo+' '+Cast(SerialNo As varchar(5))+' '+Cast(Quantity As varchar(20)) From SCOrderMaterial "
                     "Order By SerialNo"),
              (QStringList{QStringLiteral("SC1-1-1 1 23.1000"), QStringLiteral("SC1-1-2 2 40.0000"), QStringLiteral("SC1-2-3 3 72.0000"),
                           QStringLiteral("SC1-2-4 4 2.0000"), QStringLiteral("SC1-2-5 5 4.0000"), QStringLiteral("SC1-1-6 6 3.0000")}));
    // The issue is booked by order and row number with no line given, so it can find the right row
    // only while row numbers are unique over the whole order.
    account.exec("Exec UpdateSCOrder 'SC1',6,1.5");
    EXPECT_EQ(stored("Select AutoOrderNo From SCOrderMaterial Where IsNull(TakeQty,0)=1.5"), QStringList{QStringLiteral("SC1-1-6")});

    {
        testing_support::ProgramSkin skin;
        testing_support::settle();
        testing_support::saveScreenshot(form, QStringLiteral("frmSCOrderMaterial"));
    }

    // The order's audit reserves the list as edited.
    orders::SCOrderPostings().audit(c(), QStringLiteral("SC1"));
    EXPECT_DOUBLE_EQ(account.scalar("Select WillOutQty From CKCurrStore Where GoodsNo='1111000006'").toDouble(), 2 + 1.5);
    // Nothing was issued of the tube, so the whole edited quantity is reserved, not the 21 of the
    // explosion.
    EXPECT_DOUBLE_EQ(account.scalar("Select WillOutQty From CKCurrStore Where GoodsNo='1111000004'").toDouble(), 23.1);
}

TEST_F(OrderLineListTest, TheStepListNumbersClickedStepsAndRefusesWhatItMustNot)
{
    TfrmSCOrderLineList* form = open("TfrmSCOrderProcess", 1);
    // The highest number among the line's steps 10, 20 and 30; clicked steps count on from it.
    EXPECT_EQ(form->LastStepNo, 30);
    form->bEdit->trigger();
    type(form, 3, "ProcessCode", QStringLiteral("P02"));
    EXPECT_EQ(at(form, 3, "AutoOrderNo"), QStringLiteral("SC1-1-4"));
    // A step typed in takes over the order line's quantity of 10.
    EXPECT_EQ(at(form, 3, "Quantity").toDouble(), 10);
    EXPECT_EQ(at(form, 3, "FGoodsQty").toDouble(), 10);
    EXPECT_EQ(at(form, 3, "WorkTime").toDouble(), 2) << "the process's own time";
    rows(form).setRecNo(4);
    // Numbers the current row with the last number plus one: 30 gives 31 here, and the next click
    // on the row below gives 32.
    form->StepClick();
    rows(form).setRecNo(5);
    form->StepClick();
    EXPECT_EQ(at(form, 3, "PrcessSerial"), QStringLiteral("31"));
    EXPECT_EQ(at(form, 4, "PrcessSerial"), QStringLiteral("32"));
    // A number another step has is pointed out once the row is posted; it stays.
    {
        bomfixture::PostedAtMessage notices(rows(form));
        notices.answer(ui::Answer::Ok, u("工序顺序：[20]存在重复！"));
        type(form, 4, "PrcessSerial", QStringLiteral("20"));
        rows(form).post();
        EXPECT_TRUE(notices.allUsed());
        // Records that the row was already posted when the message came up, so the message informs
        // and does not hold back the post.
        EXPECT_EQ(notices.posted, std::vector<bool>{true});
        EXPECT_EQ(at(form, 4, "PrcessSerial"), QStringLiteral("20"));
    }
    // Gives the row a number of its own again, so the deletion cases start without a duplicate.
    type(form, 4, "PrcessSerial", QStringLiteral("32"));
    rows(form).post();

    struct Case {
        const char* column;
        const char* refusal;
    };
    // Each seeded on top of the ones after it, so the first that holds refuses.
    const Case cases[] = {{"HBQuantity", "该工序已汇报，不能删除！"},
                          {"ReciveQty", "该工序已接受，不能删除！"},
                          {"HasMoveQty", "该工序已移出，不能删除！"},
                          {"HasWorkQty", "该工序已派工，不能删除！"}};
    // The seeded values stay from one pass to the next. In the last pass all four columns hold 5
    // and the dispatch refusal is expected, so the delete looks at HasWorkQty first, then
    // HasMoveQty, ReciveQty and HBQuantity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        rows(form).setRecNo(1);
        ui::beginEditing(rows(form));
        rows(form).fieldByName(QString::fromLatin1(c.column)).setAsFloat(5);
        rows(form).post();
        script.answer(ui::Answer::Ok, u(c.refusal));
        form->bDeleteLine->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(at(form, 0, "ProcessCode"), QStringLiteral("P01"));
    }
    // Drops the seeded quantities and the added steps, so the save refusals below begin with the
    // three stored steps.
    form->bCancel->trigger();

    // The save's rules after the dates: a number shared (two rows without one
    // share the empty number), then a process without one.
    struct Refusal {
        const char* what;
        std::function<void(TfrmSCOrderLineList*)> prepare;
        const char* message;
    };
    // Two cleared numbers meet the duplicate rule, which shows the shared empty number as []. A
    // single cleared one passes that rule and reaches the next, which names the step. In the last
    // case the start of 2024-03-12 lies past the order line's end of 2024-03-10.
    const Refusal refusals[] = {
        {"two rows without a number",
         [](TfrmSCOrderLineList* f) {
             for (int row : {1, 2}) {
                 rows(f).setRecNo(row);
                 rows(f).fieldByName(QStringLiteral("PrcessSerial")).clear();
             }
         },
         "工序顺序：[]存在重复！"},
        {"one row without a number", [](TfrmSCOrderLineList* f) { rows(f).setRecNo(1); rows(f).fieldByName(QStringLiteral("PrcessSerial")).clear(); },
         "工序[下料] 的工序顺序号不能为空！"},
        {"a start after the completion", [](TfrmSCOrderLineList* f) { type(f, 1, "BeginDate", QStringLiteral("2024-03-12")); },
         "工序：[焊接]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"},
    };
    // Each case edits and cancels for itself, so a number cleared in one can't cause the refusal
    // expected in the next.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        form->bEdit->trigger();
        r.prepare(form);
        script.answer(ui::Answer::Ok, u(r.message));
        form->bSave->trigger();
        EXPECT_TRUE(script.allUsed());
        form->bCancel->trigger();
    }
    // Still the three steps of the explosion: neither the cancelled rows nor the refused saves
    // reached the table.
    EXPECT_EQ(stored("Select Count(*) From SCOrderProcess Where GSerialNo=1"), QStringList{QStringLiteral("3")});
}

TEST_F(OrderLineListTest, EditingIsClosedForAnAuditedOrderOrAFinishedLine)
{
    struct Case {
        const char* className;
        const char* seed;
        bool editable;
    };
    const Case cases[] = {
        {"TfrmSCOrderMaterial", "", true},
        {"TfrmSCOrderMaterial", "Update SCOrderDetail Set FinishFlag=1", false},
        {"TfrmSCOrderProcess", "Update SCOrderDetail Set HasMoveFinish=1", false},
        {"TfrmSCOrderMaterial", "Update SCOrder Set CheckFlag=1", false},
    };
    // Flags are reset before each seed so that one reason alone closes the editing, and the list
    // is opened after the seed so that it loads the state under test. The first case has no seed
    // and shows that the list is editable otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        account.exec("Update SCOrderDetail Set FinishFlag=0, HasMoveFinish=0");
        account.exec("Update SCOrder Set CheckFlag=0");
        if (*c.seed)
            account.exec(QString::fromLatin1(c.seed));
        TfrmSCOrderLineList* form = open(c.className, 1);
        EXPECT_EQ(form->bEdit->isEnabled(), c.editable);
    }
}

TEST_F(OrderLineListTest, TheOrderOpensTheEditorOfItsCurrentLine)
{
    auto* order = openByName<orders::TfrmSCOrder>(QStringLiteral("TfrmSCOrder"), QStringLiteral("SC1"));
    EXPECT_TRUE(order->btBB->isEnabled());
    order->document->detail(0).setRecNo(2);
    order->btBB->click();
    auto* list = order->findChild<TfrmSCOrderLineList*>();
    testing_support::settle();
    QList<TfrmSCOrderLineList*> open;
    // Looks through all widgets of the application, so an editor is counted whatever its parent
    // and one left over from an earlier click would show up.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* l = qobject_cast<TfrmSCOrderLineList*>(w))
            open << l;
    // ASSERT, not EXPECT, because the next lines index the list.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->OrderLineSerialNo, 2);
    EXPECT_EQ(open[0]->document->detail(0).value(0, open[0]->document->detail(0).fieldIndex(QStringLiteral("AutoOrderNo"))).toString(),
              QStringLiteral("SC1-2-3"));
    (void)list;
    order->suitbCheck->click();
    testing_support::settle();
    open.clear();
    for (QWidget* w : QApplication::allWidgets())
        if (auto* l = qobject_cast<TfrmSCOrderLineList*>(w))
            open << l;
    ASSERT_EQ(open.size(), 1) << "one editor at a time";
    EXPECT_EQ(open[0]->kind, orders::LineList::Process);
    testing_support::ProgramSkin skin;
    testing_support::saveScreenshot(open[0], QStringLiteral("frmSCOrderProcess"));
    order->bEdit->trigger();
    EXPECT_FALSE(order->btBB->isEnabled()) << "not while the order is edited";
}

// On a row of the order line's own (bound) the code cell takes no typing and
// a double click clears nothing; on a row typed in the list a double click
// clears the code for the picker. The notice buttons want an audited order.
TEST_F(OrderLineListTest, TheCodeOfABoundRowStaysAndTheNoticesWantAnAuditedOrder)
{
    struct Case {
        const char* className;
        const char* code;
        const char* button;
        const char* notice;
    };
    const Case cases[] = {{"TfrmSCOrderMaterial", "GoodsCode", "领料通知", "生产单未审核，不能通知领料！。"},
                          {"TfrmSCOrderProcess", "ProcessCode", "通知派工", "生产单未审核，不能通知派工！。"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.className);
        TfrmSCOrderLineList* form = open(k.className, 1);
        EXPECT_EQ(form->bCheck->text(), u(k.button));
        script.answer(ui::Answer::Ok, u(k.notice));
        form->bCheck->trigger();
        EXPECT_TRUE(script.allUsed());

        form->bEdit->trigger();
        ui::DataGrid* grid = form->dbgDetail;
        const QString code = QString::fromLatin1(k.code);
        const int column = grid->columnOfField(code);
        QTableView* frozen = grid->frozenView();
        // The grid may show its leading columns in a separate frozen view. Keys and focus must go
        // to the view in which the code column is visible, or the check would pass without having
        // tried the cell.
        QTableView* view = frozen && !frozen->isColumnHidden(column) ? frozen : grid;
        const QModelIndex bound = grid->model()->index(0, column);
        const QString before = at(form, 0, k.code);
        view->setFocus();
        view->setCurrentIndex(bound);
        // A plain character is what would open a cell editor, and an open editor would hold the
        // focus as a QLineEdit.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        QApplication::sendEvent(view, &typed);
        testing_support::settle();
        EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "no editor opened on the code";
        emit grid->doubleClicked(bound);
        EXPECT_EQ(at(form, 0, k.code), before);

        // A row typed in the list, not bound yet: the double click clears its code.
        const QModelIndex typedRow = grid->model()->index(5, column);
        view->setCurrentIndex(typedRow);
        {
            // The code's handlers are off only inside this block, so ZZ can be set without their
            // reaction. They are back before the double click, which is the behaviour under test.
            framework::FieldHandlers::Detached quiet(*form->lineHandlers, {code});
            ui::beginEditing(rows(form));
            rows(form).fieldByName(code).setAsString(QStringLiteral("ZZ"));
        }
        // Queued before the double click because the picker opens during it. It returns 0 with
        // nothing chosen, so the code stays empty.
        script.modal([](QDialog&) { return 0; });   // the picker the cleared code opens
        emit grid->doubleClicked(typedRow);
        EXPECT_EQ(at(form, 5, k.code), QString());
        form->bCancel->trigger();
    }
    // An audited order: the notice says nothing (a message would fail the script).
    account.exec("Update SCOrder Set CheckFlag=1");
    open("TfrmSCOrderMaterial", 1)->bCheck->trigger();
    EXPECT_TRUE(script.allUsed());
}
