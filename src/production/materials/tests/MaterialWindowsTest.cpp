// The three windows on a real account as a clerk uses them: lines picked from
// a production order's material rows, from a manufacture order, from a
// production order's lines under the receipt options; the caps on a typed
// quantity; and the flow from an audited order through issue, stock-in and
// return, with the figures a clerk would reckon.
#include "MaterialsFixture.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/finders/RootSelectMutilOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "production/materials/MaterialDocument.h"
#include "warehouse/stock/ReservationCheck.h"
#include "support/Screenshots.h"
#include "support/StoredTemplates.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include "warehouse/stock/ReservationCheck.h"

#include <gtest/gtest.h>

namespace materialstest {
namespace {

using materials::TfrmMaterialDocument;
using materials::TfrmReturnMaterial;
using materials::TfrmSCInStoreOrder;
using materials::TfrmSCTakeMaterial;

// Answers to dialogs are queued in `script` before the action that raises them, because the
// triggers and field writes below run the dialogs to their end before they return. A helper that
// queues, such as `pickMaterial` or `chooseInFinder`, therefore comes before `typeSource` or the
// button click it serves.
struct MaterialWindows : MaterialsFixture {
    void TearDown() override
    {
        // These switches are process-wide values that the tests set and leave set. They go back to
        // false here, so a test that turned one on does not change what the next test's windows
        // offer or cap.
        common::AllowOverIssue = false;
        common::AllowOverOrderReceipt = false;
        common::ReceiptByReportedQty = false;
        common::ReceiptByInspectedQty = false;
        common::ReceiptAfterHandIn = false;
        MaterialsFixture::TearDown();
    }

    // Opens the window and presses its add action, so the form comes back on a new document that
    // is being edited. Tests that need the window before that state call `openByName` directly.
    template <class Form>
    Form* openNew(const QString& className)
    {
        Form* form = openByName<Form>(className);
        form->bAdd->trigger();
        return form;
    }

    // The header's store and department, as their pickers leave them.
    static void chooseHeader(TfrmMaterialDocument* form, const QString& store, const QString& department = "D1")
    {
        // The guard lives until the function returns, so the store and department names are
        // written while the handlers of those two fields are detached. The two number fields are
        // not on its list.
        framework::FieldHandlers::Detached quiet(*form->masterHandlers,
                                                 {QStringLiteral("DepartmentName"), QStringLiteral("StoreName")});
        ui::beginEditing(*form->dtsMain);
        form->dtsMain->fieldByName(QStringLiteral("StoreNo")).setAsString(store);
        // `at` throws for a store missing from this map, so a test that uses a fourth store needs
        // an entry here. The department name is the same one whatever number is passed.
        static const std::map<QString, QString> names = {
            {QStringLiteral("S1"), u("成品库")}, {QStringLiteral("S2"), u("原料库")}, {QStringLiteral("S3"), u("车间库")}};
        form->dtsMain->fieldByName(QStringLiteral("StoreName")).setAsString(names.at(store));
        form->dtsMain->fieldByName(QStringLiteral("DepartmentNo")).setAsString(department);
        form->dtsMain->fieldByName(QStringLiteral("DepartmentName")).setAsString(u("装配车间"));
    }

    // Types the header's source field; a picker shown meanwhile is handled by onPicker.
    static void typeSource(TfrmMaterialDocument* form, const QString& field, const QString& text)
    {
        ui::beginEditing(*form->dtsMain);
        // Setting the field does the work: the window looks up the order and fills its lines, or
        // shows a picker, before this call returns. Tests read the lines straight afterwards.
        form->dtsMain->fieldByName(field).setAsString(text);
    }

    // The next material picker: the rows of the first order listed ticked
    // (all when rows is empty), then 选择; the orders it listed are recorded.
    void pickMaterial(std::vector<int> rows = {}, QStringList* listed = nullptr, const QString& shot = {})
    {
        // The closure copies `rows` and `shot`, since it runs after this function has returned.
        // `listed` is copied as a pointer only, so the caller's list must live until the dialog
        // has been shown.
        script.modal([=, this](QDialog& frame) {
            auto* picker = testing_support::shownForm<framework::TfrmRootSelectMutilOrder>(frame);
            if (!picker)
                return 0;
            const QStringList orders = listedOrders(*picker);
            if (listed)
                *listed = orders;
            // With nothing to tick, the picker is cancelled. `listed` has been written by then, so
            // the caller can still check that the list was empty.
            if (orders.isEmpty()) {
                frame.reject();
                return 0;
            }
            picker->dtsMain->first();
            // `rows` counts from 0 while `setRecNo` counts from 1, so an entry of 0 ticks record
            // 1. The detail rows belong to the order made current by `first()` just above.
            for (int row = 0; row < picker->dtsDetail->recordCount(); ++row) {
                if (!rows.empty() && std::find(rows.begin(), rows.end(), row) == rows.end())
                    continue;
                picker->dtsDetail->setRecNo(row + 1);
                picker->dtsDetail->fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
            }
            // The picture is taken before the select button is pressed, while the picker still
            // shows its ticks.
            if (!shot.isEmpty())
                testing_support::saveScreenshot(&frame, shot);
            picker->btSelect->click();
            return 1;
        });
    }

    // An issue of all of SC1's material from S2, picked, saved and audited
    // in its window; its number.
    QString issuedThroughTheWindow()
    {
        // Needs an audited SC1 with material still to be issued; for 10 ordered that is 21. A
        // second call in the same test fills again only if the first issue has been taken back in
        // the meantime.
        auto* issue = openNew<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"));
        chooseHeader(issue, "S2");
        pickMaterial();
        typeSource(issue, QStringLiteral("SCOrderNo"), QStringLiteral("SC1"));
        issue->bSave->trigger();
        issue->bCheck->trigger();
        // The number is read from the window after saving, as the test never assigns one itself.
        return issue->CurrentOrderNo;
    }

    // The next one-document finder: the orders it lists into `listed`, then
    // the one numbered `number` chosen (none: closed without a choice).
    void chooseInFinder(const QString& number, QStringList* listed = nullptr)
    {
        script.modal([this, number, listed](QDialog& frame) {
            auto* f = testing_support::shownForm<framework::TfrmRootSelectOrder>(frame);
            if (!f)
                return 0;
            const QStringList orders = listedOrders(*f);
            if (listed)
                *listed = orders;
            // A number that is not listed closes the finder without a choice rather than taking
            // whichever order happens to be current. An empty `number` asks for the same on
            // purpose.
            if (number.isEmpty() || !orders.contains(number)) {
                frame.reject();
                return 0;
            }
            db::DataSet& documents = *f->dtsMain;
            // Leaves the cursor on the wanted order, which is the one the select button takes. The
            // check above guarantees a match, so the loop stops before the end of the list.
            for (documents.first(); !documents.eof(); documents.next())
                if (documents.fieldByName(QStringLiteral("OrderNo")).asString() == number)
                    break;
            f->btSelect->click();
            return 0;
        });
    }

    // The orders a finder lists (they are fetched as the list scrolls).
    static QStringList listedOrders(framework::TfrmRootSelectOrder& finder)
    {
        // Walks to the end instead of trusting a record count, because rows arrive only as the
        // list scrolls. The cursor is then put back on the first order.
        QStringList orders;
        db::DataSet& list = *finder.dtsMain;
        for (list.first(); !list.eof(); list.next())
            orders << list.fieldByName(QStringLiteral("OrderNo")).asString();
        list.first();
        return orders;
    }

    // Gives one text per filled line, its fields joined by a bar, as in `YL01|21`. Rows with an
    // empty GoodsNo are the grid's padding and are skipped, so a grid of 20 rows with one line
    // yields one text.
    static QStringList lineTexts(TfrmMaterialDocument* form, const QStringList& fields)
    {
        QStringList out;
        db::DataSet& lines = *form->dtsDetail;
        for (int row = 0; row < lines.recordCount(); ++row) {
            if (lines.value(row, lines.fieldIndex(QStringLiteral("GoodsNo"))).toString().isEmpty())
                continue;
            QStringList values;
            for (const QString& f : fields)
                values << lines.value(row, lines.fieldIndex(f)).toString();
            out << values.join('|');
        }
        return out;
    }

    // Counts the padding rows too, unlike `lineTexts`, which is how the tests check the size the
    // grid is filled up to.
    static int rowCount(TfrmMaterialDocument* form) { return form->dtsDetail->recordCount(); }

    // Sums over the matching stock rows, and goods with no row in that store read as 0 instead of
    // null. `column` is put into the statement as it stands, so it must be a column name;
    // `WillTakeQty` and `WillInQty` read the reservations.
    double stockOf(const QString& goods, const QString& store, const QString& column = QStringLiteral("Quantity"))
    {
        return figure(QStringLiteral("Select IsNull(Sum(%3),0) From CKCurrStore Where GoodsNo='%1' And StoreNo='%2'")
                          .arg(goods, store, column));
    }
};

// Each stage builds on the figures the previous one posted: the return needs the issue's 21, and
// the stock-in needs the inspected 10. The stages cannot be reordered or run on their own.
TEST_F(MaterialWindows, AClerkIssuesReceivesAndReturnsAsTheOrderProgresses)
{
    // An audited order of 10 童车 with 2 钢管 each at 5 % loss: 21 钢管,
    // reserved in its 预入仓库 成品库; it is inspected by production inspection.
    auditedOrder(QStringLiteral("SC1"), 10, QStringLiteral("S1"), u("普通订单"), u("全检"));
    // 10 ordered times 2 each is 20, and 5 % loss on top makes 21.
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S1", "WillTakeQty"), 21);

    // The issue of 21 from 原料库, filled from the picker.
    auto* issue = openNew<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"));
    EXPECT_FALSE(issue->btBBButton()->isVisible()) << "选生产单 stays hidden on the issue";
    chooseHeader(issue, "S2");
    pickMaterial({}, nullptr, QStringLiteral("materials_picker_ticked"));
    typeSource(issue, QStringLiteral("SCOrderNo"), QStringLiteral("SC1"));
    // The picker's line carries the whole open quantity and its value, 21 at 2.5 being 52.5.
    // AutoOrderNo ties the line to the material row SC1-1-1, the row whose TakeQty the audit
    // raises.
    EXPECT_EQ(lineTexts(issue, {"GoodsCode", "Quantity", "CKPrice", "CKAmount", "CPrice", "CAmount", "AutoOrderNo",
                                "RelatedOrderNo", "OrderSerialNo"}),
              QStringList{QStringLiteral("YL01|21|2.5|52.5|2.5|52.5|SC1-1-1|SC1|1")});
    EXPECT_EQ(rowCount(issue), 20) << "the grid padded to 20 rows";
    testing_support::saveScreenshot(issue, QStringLiteral("materials_issue_filled"));
    issue->bSave->trigger();
    issue->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select CheckFlag From SCTakeMaterial").toInt(), 1);
    EXPECT_DOUBLE_EQ(figure("Select CKAmount From SCTakeMaterial"), 52.5);
    // The store held 100 before, so issuing 21 leaves 79. The reservation checked next sits in S1,
    // the order's own store, although the material left S2.
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 79);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S1", "WillTakeQty"), 0) << "the order's reservation consumed";
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial Where AutoOrderNo='SC1-1-1'"), 21);

    // Production inspection passes all 10; the stock-in by inspected quantity.
    account.exec("Exec UpZJSCOrderFinish 'SC1',1,10,10");
    // The switch must be on before the order is typed, since the offered quantity is worked out
    // while the line is filled. The inspection posted above supplies the 10 it is based on.
    common::ReceiptByInspectedQty = true;
    auto* receipt = openNew<TfrmSCInStoreOrder>(QStringLiteral("TfrmSCInStoreOrder"));
    EXPECT_EQ(receipt->dtsMain->fieldByName(QStringLiteral("InStoreType")).asString(), u("普通订单"));
    chooseHeader(receipt, "S1");
    typeSource(receipt, QStringLiteral("InOrderNo"), QStringLiteral("SC1"));
    // 10 are offered because 10 passed inspection and none is in stock yet; at 30 each the line is
    // worth 300. No picker is scripted, as the typed number of an open order fills the line
    // directly.
    EXPECT_EQ(lineTexts(receipt, {"GoodsCode", "Quantity", "SCQuantity", "HasInStoreQty", "CKPrice", "CKAmount"}),
              QStringList{QStringLiteral("CP02|10|10|0|30|300")});
    testing_support::saveScreenshot(receipt, QStringLiteral("materials_stockin_filled"));
    receipt->bSave->trigger();
    receipt->bCheck->trigger();
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tricycle, "S1"), 10);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tricycle, "S1", "WillInQty"), 0);
    EXPECT_DOUBLE_EQ(figure("Select CostPrice From JBGoods Where GoodsNo='1111000008'"), 30);
    EXPECT_EQ(account.scalar("Select IsFinish From SCOrder Where OrderNo='SC1'").toInt(), 1) << "the order is finished";

    // One 钢管 comes back: the return picker offers the finished order, at what was issued.
    auto* back = openNew<TfrmReturnMaterial>(QStringLiteral("TfrmReturnMaterial"));
    EXPECT_TRUE(back->btBBButton()->isVisible());
    chooseHeader(back, "S2");
    QStringList listed;
    pickMaterial({}, &listed);
    // Only the beginning of the number is typed, which brings up the picker instead of filling the
    // lines at once.
    typeSource(back, QStringLiteral("SCOrderNo"), QStringLiteral("SC"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("SC1")});
    EXPECT_EQ(lineTexts(back, {"GoodsCode", "Quantity"}), QStringList{QStringLiteral("YL01|21")});
    back->dtsDetail->first();
    // The return starts at the full 21 issued. Typing 1 makes the window work out both amounts
    // again, so they fall from 52.5 to 2.5.
    back->dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("1"));
    EXPECT_EQ(lineTexts(back, {"Quantity", "CKAmount", "CAmount"}), QStringList{QStringLiteral("1|2.5|2.5")});
    back->bSave->trigger();
    back->bCheck->trigger();

    // As a clerk reckons: 100 - 21 + 1 钢管 in 原料库 at 2.5, 10 童车 in 成品库
    // at 30; the order has 20 钢管 issued and 10 童车 received.
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 80);
    EXPECT_DOUBLE_EQ(figure("Select CostPrice From JBGoods Where GoodsNo='1111000004'"), 2.5);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tricycle, "S1"), 10);
    // The return lowers the issued quantity of the row it came from, 21 less 1, and leaves the
    // received quantity of the order line at 10.
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial Where AutoOrderNo='SC1-1-1'"), 20);
    EXPECT_DOUBLE_EQ(figure("Select InStoreQty From SCOrderDetail Where OrderNo='SC1'"), 10);
    // An answer left over would mean that a dialog the test counted on never appeared.
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(stock::describe(stock::reservationDifferences(account.connection())), QString()) << "reservations as the rules give them";
}

TEST_F(MaterialWindows, TheRedReversalOfAnIssueGivesTheMaterialBackAndIsShown)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    auto* issue = openNew<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"));
    chooseHeader(issue, "S2");
    pickMaterial();
    typeSource(issue, QStringLiteral("SCOrderNo"), QStringLiteral("SC1"));
    issue->bSave->trigger();
    // Taken before the reversal, because afterwards the window shows the red copy and
    // `CurrentOrderNo` is that copy's number.
    const QString number = issue->CurrentOrderNo;
    issue->bCheck->trigger();
    script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
    issue->bRed->trigger();
    EXPECT_NE(issue->CurrentOrderNo, number) << "the red copy is shown";
    EXPECT_EQ(issue->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("冲红单据[") + number + u("]"));
    // The reversed issue stays stored and is only marked. The stock and the order row go back
    // through the red copy, 79 plus 21 being 100 again.
    EXPECT_EQ(account.scalar(QStringLiteral("Select HasRed From SCTakeMaterial Where OrderNo='%1'").arg(number)).toInt(), 1);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 100);
    EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial"), 0) << "the order's issued quantity taken back";
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S1", "WillTakeQty"), 21) << "the order lacks the reversed material again";
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(stock::describe(stock::reservationDifferences(account.connection())), QString()) << "reservations as the rules give them";
}

// Material of an issue came back by a return: the issue's un-audit or red
// reversal would leave the order row issued below nothing, and a return
// beyond what the row has issued would too; each is refused as pressed in
// its window, and the row keeps what the documents moved.
TEST_F(MaterialWindows, NoActionLeavesAnOrderRowIssuedBelowNothing)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row SC1-1-1: 21 钢管
    const QString issueNo = issuedThroughTheWindow();
    // Returns of 1 (audited) and of 25 (saved), as their window stores them.
    const materials::MaterialSchedule back = materials::returnMaterialSetup().schedule;
    // Both returns are written straight into the tables, so the 25 gets stored without a quantity
    // ever being typed in the window. `saved` then does the posting of a save, in the same
    // transaction as the inserts.
    materials::MaterialPostings returning(back);
    for (const auto& [number, quantity] : {std::pair{"T1", 1}, std::pair{"T2", 25}}) {
        inTransaction([&] {
            c().execute(QStringLiteral("Insert Into SCReturnMaterial(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                       "Values('%1','2024-03-05','S2','D1',0)").arg(QString::fromLatin1(number)));
            c().execute(QStringLiteral("Insert Into SCReturnMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                       "CKPrice,CKAmount,RelatedOrderNo,OrderSerialNo,AutoOrderNo) Select '%1',1,GoodsNo,GoodsCode,"
                                       "GoodsName,%2,2.5,2.5*%2,'SC1',1,'SC1-1-1' From JBGoods Where GoodsNo='%3'")
                            .arg(QString::fromLatin1(number)).arg(quantity).arg(bomfixture::Tube));
            returning.saved(c(), QString::fromLatin1(number));
        });
    }
    // Auditing T1 brings the row from 21 issued to 20. T2 stays unaudited and leaves that figure
    // alone until its own audit is tried below.
    auto* first = openByName<TfrmReturnMaterial>(QStringLiteral("TfrmReturnMaterial"), QStringLiteral("T1"));
    first->bCheck->trigger();
    // Stops the test if this fails, since every case below compares against 20.
    ASSERT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial Where AutoOrderNo='SC1-1-1'"), 20);

    enum class Press { Unaudit, Red, Audit };
    // `question` is null where the action asks for no confirmation; `refusal` is the message that
    // must end the attempt.
    struct Case {
        const char* pressed;
        Press press;
        const char* question;
        const char* refusal;
    };
    // The first two are refused because 1 of the 21 has already come back through T1: taking back
    // all 21 from a row at 20 would leave it at -1. The third is refused because 25 is more than
    // the 20 still issued.
    const Case cases[] = {
        {"反审核 of the issue", Press::Unaudit, nullptr, "该单物料已由退料单《T1》退回，不能反审核！"},
        {"冲红 of the issue", Press::Red, "冲红后红单将保存，确认要冲红该单吗？", "该单物料已由退料单《T1》退回，不能冲红！"},
        {"审核 of the return of 25", Press::Audit, nullptr, "不允许超额退料，最大可退料数为[20]！"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pressed);
        // The two windows are sibling types, so both branches are cast to their shared base for
        // the conditional to have one type.
        TfrmMaterialDocument* form = k.press == Press::Audit
                                         ? static_cast<TfrmMaterialDocument*>(openByName<TfrmReturnMaterial>(QStringLiteral("TfrmReturnMaterial"), QStringLiteral("T2")))
                                         : static_cast<TfrmMaterialDocument*>(openByName<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"), issueNo));
        QAction* action = k.press == Press::Unaudit ? form->bUnCheck : k.press == Press::Red ? form->bRed : form->bCheck;
        // The confirmation is queued before the refusal because the reversal asks first and checks
        // afterwards. The other two actions go straight to the refusal.
        if (k.question)
            script.answer(ui::Answer::Yes, u(k.question));
        script.answer(ui::Answer::Ok, u(k.refusal));
        action->trigger();
        EXPECT_TRUE(script.allUsed());
        EXPECT_DOUBLE_EQ(figure("Select TakeQty From SCOrderMaterial Where AutoOrderNo='SC1-1-1'"), 20);
        // A count of one also shows that no audited red copy was added, and the count of returns
        // shows that T2 is still unaudited. Stock stays at 100 less 21 plus 1.
        EXPECT_DOUBLE_EQ(figure("Select Count(*) From SCTakeMaterial Where IsNull(CheckFlag,0)=1"), 1);
        EXPECT_DOUBLE_EQ(figure("Select Count(*) From SCReturnMaterial Where IsNull(CheckFlag,0)=1"), 1);
        EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 80);
    }
    EXPECT_EQ(stock::describe(stock::reservationDifferences(account.connection())), QString()) << "reservations as the rules give them";
}

// Two clerks on one issue: a window opened before the other reversed the
// issue offers 反审核 still, which is refused; one opened before the other
// un-audited, changed and audited it again offers 冲红 of what it showed,
// which reverses what is stored. The order row and the stock keep what the
// stored documents moved.
TEST_F(MaterialWindows, AWindowOpenedBeforeAnotherClerkActedActsOnWhatIsStored)
{
    auditedOrder(QStringLiteral("SC1"), 10);   // its row SC1-1-1: 21 钢管
    const auto issued = [&] { return issuedThroughTheWindow(); };
    const auto open = [&](const QString& number) {
        return openByName<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"), number);
    };
    const QString taken = QStringLiteral("Select TakeQty From SCOrderMaterial Where AutoOrderNo='SC1-1-1'");

    // Reversed by the other: no un-audit takes the issue back a second time.
    const QString first = issued();
    // Both windows are opened before either acts, so each of them holds the issue as audited and
    // not yet reversed.
    auto* stale = open(first);
    auto* other = open(first);
    script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
    other->bRed->trigger();
    // The action must still be enabled in the stale window. Otherwise the trigger would do
    // nothing, and the refusal would not be coming from a check of the stored issue.
    ASSERT_TRUE(stale->bUnCheck->isEnabled());
    script.answer(ui::Answer::Ok, u("该单已冲红，不能反审核。"));
    stale->bUnCheck->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_DOUBLE_EQ(figure(taken), 0);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 100);
    // A reversed issue keeps its audited flag, so that flag alone does not tell whether it may be
    // un-audited.
    EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From SCTakeMaterial Where OrderNo='%1'").arg(first)).toInt(), 1);

    // Changed by the other to 10 and audited again: the red copy takes back
    // the 10 stored, not the 21 it showed.
    const QString second = issued();
    stale = open(second);
    other = open(second);
    // An audited issue is un-audited before it can be edited, and audited again for the new 10 to
    // reach the order row. The stale window goes on showing 21 throughout.
    other->bUnCheck->trigger();
    other->bEdit->trigger();
    other->dtsDetail->first();
    other->dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("10"));
    other->bSave->trigger();
    other->bCheck->trigger();
    ASSERT_DOUBLE_EQ(figure(taken), 10);
    script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
    stale->bRed->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_DOUBLE_EQ(figure(taken), 0);
    EXPECT_DOUBLE_EQ(stockOf(bomfixture::Tube, "S2"), 100);
    // The red copy is found by its memo, which names the issue it reverses. A sum of -10 shows
    // that it was built from the stored lines; the 21 on screen would have given -21 and left the
    // row at -11.
    EXPECT_DOUBLE_EQ(figure(QStringLiteral("Select Sum(d.Quantity) From SCTakeMaterialDetail d Inner Join SCTakeMaterial m On "
                                           "m.OrderNo=d.OrderNo Where m.Memo='%1'")
                                .arg(u("冲红单据[") + second + u("]"))),
                     -10);
    EXPECT_EQ(stale->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("冲红单据[") + second + u("]"))
        << "the red copy is shown";
    EXPECT_EQ(stock::describe(stock::reservationDifferences(account.connection())), QString()) << "reservations as the rules give them";
}

// Covers the cap at its edge, 21 passing and 22 being cut back, then a line with no order behind
// it, and finally the switch that lifts the cap.
TEST_F(MaterialWindows, ATypedQuantityIsCappedByWhatTheOrderStillLacks)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    struct Case {
        const char* name;
        bool fromOrder;
        bool allowed;
        const char* typed;
        const char* message;   // empty: no cap
        double kept;
    };
    const Case cases[] = {
        {"22 against 21", true, false, "22", "不允许超额领用，最大可领用数为[21]！", 21},
        {"21 passes", true, false, "21", "", 21},
        {"a hand-typed line", false, false, "5", "不允许超额领用，最大可领用数为[0]！", 0},
        {"over-issue allowed", true, true, "22", "", 22},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Set for each case before its window opens, and left on by the last one. The stock-in
        // check further down is not affected, because its cap depends on a different switch.
        common::AllowOverIssue = k.allowed;
        auto* issue = openNew<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"));
        chooseHeader(issue, "S2");
        db::DataSet& line = *issue->dtsDetail;
        if (k.fromOrder) {
            pickMaterial();
            typeSource(issue, QStringLiteral("SCOrderNo"), QStringLiteral("SC1"));
            line.first();
        } else {
            // The goods' first quantity is capped too.
            script.answer(ui::Answer::Ok, u(k.message));
            line.setRecNo(1);
            line.fieldByName(QStringLiteral("GoodsCode")).setAsString(QStringLiteral("YL01"));
        }
        // Tests for an empty text, not a null pointer: cases without a cap carry an empty message.
        if (*k.message)
            script.answer(ui::Answer::Ok, u(k.message));
        line.fieldByName(QStringLiteral("Quantity")).setAsString(QString::fromLatin1(k.typed));
        EXPECT_DOUBLE_EQ(line.fieldByName(QStringLiteral("Quantity")).asFloat(), k.kept);
        // The amount must follow the quantity that was kept, not the one typed: 22 cut to 21 gives
        // 52.5, while 22 allowed gives 55.
        EXPECT_DOUBLE_EQ(line.fieldByName(QStringLiteral("CKAmount")).asFloat(), k.kept * 2.5);
        EXPECT_TRUE(script.allUsed());
        // Cancelled without saving, so each case starts with nothing issued on SC1.
        issue->bCancel->trigger();
    }

    // The stock-in: against the order line's quantity less what is in.
    account.exec("Update SCOrderDetail Set InStoreQty=3");
    auto* receipt = openNew<TfrmSCInStoreOrder>(QStringLiteral("TfrmSCInStoreOrder"));
    chooseHeader(receipt, "S1");
    typeSource(receipt, QStringLiteral("InOrderNo"), QStringLiteral("SC1"));
    receipt->dtsDetail->first();
    script.answer(ui::Answer::Ok, u("不允许超生产订单入库，最大可入库数为[7]！"));
    receipt->dtsDetail->fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("8"));
    EXPECT_DOUBLE_EQ(receipt->dtsDetail->fieldByName(QStringLiteral("Quantity")).asFloat(), 7);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(MaterialWindows, TheStockInOffersWhatTheReceiptBasisLeavesToReceive)
{
    // One case for each way the receipt switches combine with the state of the order line.
    struct Case {
        const char* name;
        bool reported, inspected, handIn;
        const char* check;      // SCQtyCheck of the order line
        int handedIn;           // HasMoveFinish
        double offered;         // the line's default quantity; -1: not offered
    };
    // The order line: 10 ordered, 2 in, 6 reported qualified, 5 passed inspection.
    const Case cases[] = {
        {"by order quantity", false, false, false, "全检", 0, 8},
        {"by reported quantity", true, false, false, "全检", 0, 4},
        {"reported before inspected", true, true, false, "全检", 0, 4},
        {"by inspected quantity", false, true, false, "全检", 0, 3},
        {"inspection-free by order quantity", false, true, false, "免检", 0, 8},
        {"waiting for the hand-in", false, false, true, "全检", 0, -1},
        {"handed in", false, false, true, "全检", 1, 8},
        {"handed in, by reported quantity", true, false, true, "全检", 1, 4},
        {"handed in, by inspected quantity", false, true, true, "全检", 1, 3},
        {"inspected, waiting for the hand-in", false, true, true, "全检", 0, -1},
    };
    auditedOrder(QStringLiteral("SC1"), 10);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // There is no condition on the update because SC1 is the only order here. Writing all the
        // figures for every case keeps one case from leaning on the one before.
        account.exec(QStringLiteral("Update SCOrderDetail Set InStoreQty=2,HGQty=6,ZJHGQty=5,SCQtyCheck='%1',HasMoveFinish=%2")
                         .arg(u(k.check))
                         .arg(k.handedIn));
        common::ReceiptByReportedQty = k.reported;
        common::ReceiptByInspectedQty = k.inspected;
        common::ReceiptAfterHandIn = k.handIn;
        auto* receipt = openNew<TfrmSCInStoreOrder>(QStringLiteral("TfrmSCInStoreOrder"));
        chooseHeader(receipt, "S1");
        // The finder (the button clears the number) lists the order when a
        // line is left to receive, and the line comes with that quantity.
        QStringList listed;
        // Where nothing is offered, the finder still opens with an empty list and the helper
        // closes it. `listed` would be empty without any finder too, so it is the `allUsed` check
        // below that shows it was opened.
        chooseInFinder(QStringLiteral("SC1"), &listed);
        receipt->suiButton1->click();
        if (k.offered < 0) {
            EXPECT_EQ(listed, QStringList{});
            EXPECT_TRUE(receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).isNull());
            EXPECT_EQ(lineTexts(receipt, {"Quantity"}), QStringList{});
        } else {
            EXPECT_EQ(listed, QStringList{QStringLiteral("SC1")});
            EXPECT_EQ(lineTexts(receipt, {"Quantity"}), QStringList{QString::number(k.offered)});
            // Typed, the open order fills without the finder.
            typeSource(receipt, QStringLiteral("InOrderNo"), QStringLiteral("SC1"));
            // Filling again from the typed number replaces the line rather than adding a second
            // one.
            EXPECT_EQ(lineTexts(receipt, {"Quantity"}), QStringList{QString::number(k.offered)});
        }
        EXPECT_EQ(rowCount(receipt), 20);
        EXPECT_TRUE(script.allUsed());
        receipt->bCancel->trigger();
    }
}

// The kind of receipt decides which orders may be chosen, both in the finder and for a number
// typed by hand.
TEST_F(MaterialWindows, AReworkStockInOffersReworkOrdersOnly)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    auditedOrder(QStringLiteral("SC2"), 4, QStringLiteral("S1"), u("生产返工"));
    auto* receipt = openNew<TfrmSCInStoreOrder>(QStringLiteral("TfrmSCInStoreOrder"));
    chooseHeader(receipt, "S1");
    ui::beginEditing(*receipt->dtsMain);
    // Set before the order number is typed, because the number is checked against the kind of
    // receipt at that moment.
    receipt->dtsMain->fieldByName(QStringLiteral("InStoreType")).setAsString(u("生产返工"));
    // SC1 is an ordinary order: typed, it opens the finder, which lists SC2.
    QStringList listed;
    chooseInFinder(QStringLiteral("SC2"), &listed);
    typeSource(receipt, QStringLiteral("InOrderNo"), QStringLiteral("SC1"));
    EXPECT_EQ(listed, QStringList{QStringLiteral("SC2")});
    // The number chosen in the finder takes the place of the one typed, and the line comes from
    // SC2 with its 4.
    EXPECT_EQ(receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).asString(), QStringLiteral("SC2"));
    EXPECT_EQ(lineTexts(receipt, {"RelatedOrderNo", "Quantity"}), QStringList{QStringLiteral("SC2|4")});
    EXPECT_TRUE(script.allUsed());
}

// Goes through the button's refusals in the order the window makes them: not editing, no
// department, then an order that was already taken.
TEST_F(MaterialWindows, AManufactureOrderIsTakenOnceIntoTheReturn)
{
    manufactureOrder(QStringLiteral("M1"), 30, 12);
    // Opened without the add action, since the first refusal needs a window that is not being
    // edited.
    auto* back = openByName<TfrmReturnMaterial>(QStringLiteral("TfrmReturnMaterial"));
    script.answer(ui::Answer::Ok, u("单据不在编辑状态，不能选生产单！"));
    back->btBBButton()->click();
    back->bAdd->trigger();
    script.answer(ui::Answer::Ok, u("请选择部门车间！"));
    back->btBBButton()->click();
    chooseHeader(back, "S2");
    const auto chooseM1 = [&] { chooseInFinder(QStringLiteral("M1")); };
    chooseM1();
    back->btBBButton()->click();
    // The 12 issued on M1 are offered for return, worth 30 at 2.5 each.
    EXPECT_EQ(lineTexts(back, {"GoodsCode", "Quantity", "RelatedOrderNo", "OrderSerialNo", "CKAmount"}),
              QStringList{QStringLiteral("YL01|12|M1|1|30")})
        << "what was issued comes back";
    // This way of filling pads the grid to 30 rows, where the other windows in these tests come to
    // 20.
    EXPECT_EQ(rowCount(back), 30);
    chooseM1();
    // Queued after the finder, because the repeat is noticed only once the order has been chosen.
    // The lines stay as they were, with a single one for M1.
    script.answer(ui::Answer::Ok, u("该单已选过！"));
    back->btBBButton()->click();
    EXPECT_EQ(lineTexts(back, {"GoodsCode"}).size(), 1);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(MaterialWindows, TheTypedOrderNumberIsALiteralOfThePickersCondition)
{
    auditedOrder(QStringLiteral("SC1"), 10);
    auto* issue = openNew<TfrmSCTakeMaterial>(QStringLiteral("TfrmSCTakeMaterial"));
    chooseHeader(issue, "S2");
    QStringList listed;
    pickMaterial({}, &listed);
    // Read as part of the condition, this text would hold for every order and the picker would
    // list SC1. Kept as one value it matches no order number, so the list is empty and the helper
    // cancels the picker.
    typeSource(issue, QStringLiteral("SCOrderNo"), QStringLiteral("SC1' Or '1'='1"));
    EXPECT_TRUE(listed.isEmpty());
    EXPECT_TRUE(issue->dtsMain->fieldByName(QStringLiteral("SCOrderNo")).isNull()) << "a cancelled picker leaves no number";
    EXPECT_EQ(lineTexts(issue, {"GoodsCode"}), QStringList{});
    EXPECT_TRUE(script.allUsed());
}

TEST_F(MaterialWindows, TheReportsOpenEachDocumentByItsTypeName)
{
    const std::pair<const char*, const char*> types[] = {
        {"领料单", "SCTakeMaterial"}, {"退料单", "SCReturnMaterial"}, {"生产验收入库单", "SCInStoreOrder"}};
    for (const auto& [type, table] : types) {
        SCOPED_TRACE(table);
        // The same number can be used for each type because each type has its own table.
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,StoreNo,DepartmentNo,CheckFlag) "
                                    "Values('X1','2024-03-05','S1','D1',1)")
                         .arg(QLatin1String(table)));
        // The type name leads to the form's name, and that to the form. The cast gives null for a
        // window that is not a material document, and the assertion stops the test before the
        // pointer is used.
        auto* form = dynamic_cast<TfrmMaterialDocument*>(forms::createForm(forms::documentFormOf(u(type)), {.orderNo = "X1"}));
        ASSERT_NE(form, nullptr);
        show(form);
        EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString(), QStringLiteral("X1"));
    }
}

// The stock-in reads the typed order and its lines through an operator's
// stored templates: one that would write is refused where the window reads
// it, the order fills no line and nothing is written; the shipped ones fill
// the line again.
TEST_F(MaterialWindows, AStoredTemplateThatWouldWriteFillsNoLineAndWritesNothing)
{
    const QString notReading = u("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！");
    auditedOrder(QStringLiteral("SC1"), 10);
    account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('Admin','before')"));
    // When the template for the lines is refused, the message is all the clerk sees. When the
    // template that looks up the order is refused, the order counts as not found and the finder
    // follows, so that case needs a second scripted dialog.
    const struct {
        const char* dataNo;
        bool finder;   // the order refused, the window offers the orders' finder
    } cases[] = {
        {"SQLSCOrderDetail", false},
        {"SQLSelectSCOrder", true},
    };
    // Each try opens a new stock-in, so the template stored just before is the one in force while
    // the order is looked up and its lines are read.
    const auto typeOrder = [this] {
        auto* receipt = openNew<TfrmSCInStoreOrder>(QStringLiteral("TfrmSCInStoreOrder"));
        chooseHeader(receipt, "S1");
        typeSource(receipt, QStringLiteral("InOrderNo"), QStringLiteral("SC1"));
        return receipt;
    };
    for (const auto& k : cases) {
        const QString dataNo = QString::fromLatin1(k.dataNo);
        // Read before anything is overwritten, as it serves both as the base for the writing
        // variants and as the text put back afterwards.
        const QString shipped = testing_support::storedTemplate(c(), dataNo);
        for (const testing_support::WritingTemplate& w : testing_support::writingTemplates(shipped)) {
            SCOPED_TRACE(std::string(k.dataNo) + ", " + w.name);
            testing_support::storeTemplate(c(), dataNo, w.sql);
            script.answer(ui::Answer::Ok, notReading);
            if (k.finder)
                script.modal([](QDialog& frame) {
                    frame.reject();   // none chosen
                    return 0;
                });
            auto* receipt = typeOrder();
            EXPECT_TRUE(script.allUsed()) << script.messageTexts().join('|').toStdString();
            EXPECT_EQ(lineTexts(receipt, {"GoodsCode"}), QStringList{});
            // A refused read also clears the typed number, so the header does not name an order
            // whose lines were never filled.
            EXPECT_TRUE(receipt->dtsMain->fieldByName(QStringLiteral("InOrderNo")).isNull());
            receipt->bCancel->trigger();
        }
        // Put back before the next case, so only one template is altered at a time. The line of 10
        // then shows that the earlier refusals have no lasting effect on the stock-in.
        testing_support::storeTemplate(c(), dataNo, shipped);
        auto* receipt = typeOrder();
        EXPECT_EQ(lineTexts(receipt, {"RelatedOrderNo", "GoodsCode", "Quantity"}), QStringList{QStringLiteral("SC1|CP02|10")});
        receipt->bCancel->trigger();
    }
    EXPECT_TRUE(script.allUsed());
    // Checked once after all the variants, so a write by any of them would show here.
    EXPECT_EQ(testing_support::writtenByTemplates(c()), QString());
}

} // namespace
} // namespace materialstest
