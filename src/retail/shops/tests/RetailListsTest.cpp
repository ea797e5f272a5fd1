// The retail lists with their editors: a cashier's till rights saved with
// the cashier and deleted with it; top-ups moving their card's balance when
// saved, edited, moved to another card and deleted; the till's settings.

#include "forms/RootBaseInfo.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "retail/shops/AddCardAmountEdit.h"
#include "retail/shops/CashierEdit.h"
#include "retail/shops/RetailLists.h"
#include "retail/shops/ShopInfoEdit.h"
#include "retail/shops/ShopSysSet.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QApplication>
#include <QKeyEvent>
#include <QGroupBox>
#include <QPushButton>

using testing_support::typeInto;

namespace {

// Shared ground for the tests below: one shop with its store and two stored-value cards, plus
// helpers that work an editor through the script. Results are mostly read back from the tables
// rather than from the forms, so the checks show what was really stored.
struct RetailLists : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The arithmetic in the tests starts from these rows: K01 holds 50 with DownLogNo 3, K02
        // holds 0. Both are 储值卡 with StopFlag 0, so the top-up editor can find them.
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W1','W1','一号店仓')",
            "Insert Into QTShop(ShopNo,ShopCode,ShopNAme,StoreNo) Values('1111000001','P1','一号店','W1')",
            "Insert Into QTCards(CardNo,CardsCode,CardType,SalesType,Amount,StopFlag,DownLogNo) Values('K1','K01','储值卡','会员价消费',50,0,3)",
            "Insert Into QTCards(CardNo,CardsCode,CardType,SalesType,Amount,StopFlag,DownLogNo) Values('K2','K02','储值卡','会员价消费',0,0,1)",
        });
    }
    // Runs the list's action with its editor shown; body works the editor.
    template <class Editor>
    void withEditor(forms::TfrmRootBaseInfo* list, QAction* action, const std::function<void(Editor&)>& body)
    {
        // Queued before the trigger, because the action opens the editor modally and does not
        // return until it is closed. The lambda refers to body, so it has to run before withEditor
        // returns, as it does inside trigger().
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* editor = frame.findChild<Editor*>();
            EXPECT_NE(editor, nullptr);
            // EXPECT_NE records a failure but lets the test go on, so a null editor must be kept
            // away from body.
            if (editor)
                body(*editor);
            return frame.result();
        });
        action->trigger();
        testing_support::settle();
    }
    // The order is that of the RightID column, not of the converted text: as text, 15 would come
    // before 3.
    QStringList rights() { return account.column("Select Convert(varchar(5),RightID) From QTCashierRight Order By RightID"); }
    double balance(const QString& card) { return number("Select Amount From QTCards Where CardsCode='" + card + "'"); }
};

// Follows one cashier through add, edit and delete, and compares the whole of QTCashierRight each
// time, so that leftover or doubled rows would show.
TEST_F(RetailLists, CashierRightsAreSavedWithTheCashierAndGoWithIt)
{
    auto* list = open<shops::TfrmCashierInfo>();
    withEditor<shops::TfrmCashierEdit>(list, list->bAdd, [&](shops::TfrmCashierEdit& editor) {
        EXPECT_EQ(editor.gbRights->title(), QStringLiteral("收银员权限设置"));
        EXPECT_EQ(editor.rightBoxes.size(), 17u);
        typeInto(editor.edtCashierCode, "R01");
        typeInto(editor.edtCashierName, "收银甲");
        typeInto(editor.edtPassword, "1");
        editor.cbxShop->setCurrentIndex(0);
        editor.btSelectAll->click();
        // Box index and RightID differ by one: box 1 stands for right 2, the one missing from the
        // expected list below.
        editor.rightBoxes[1]->setChecked(false);   // 前台交班
        testing_support::saveScreenshot(&editor, QStringLiteral("TfrmCashierEdit"));
        // The answer is queued before the click, as the message box opens while the save is still
        // running.
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        editor.suibtSave->click();
    });
    QStringList all;
    for (int right = 1; right <= 17; ++right)
        if (right != 2)
            all << QString::number(right);
    EXPECT_EQ(rights(), all);

    // Edited: unticked rights go, ticked ones come, each once.
    withEditor<shops::TfrmCashierEdit>(list, list->bEdit, [&](shops::TfrmCashierEdit& editor) {
        // The reopened editor must show what was stored: box 1 (right 2) was left out, box 16
        // (right 17) was saved.
        EXPECT_FALSE(editor.rightBoxes[1]->isChecked());
        EXPECT_TRUE(editor.rightBoxes[16]->isChecked());
        editor.btClearAll->click();
        // Boxes 2 and 14 give rights 3 and 15. Both were stored by the first save, so this also
        // checks that a kept right is not doubled.
        editor.rightBoxes[2]->setChecked(true);
        editor.rightBoxes[14]->setChecked(true);
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        editor.suibtSave->click();
    });
    EXPECT_EQ(rights(), (QStringList{"3", "15"}));

    // Deleted with its rights, in one transaction.
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrder->trigger();
    testing_support::settle();
    EXPECT_EQ(number("Select Count(*) From QTCashier"), 0);
    EXPECT_TRUE(rights().isEmpty());
}

// Makes the rights half of a save fail and checks that the cashier half leaves no trace: the name
// must still be 收银甲.
TEST_F(RetailLists, CashierIsNotSavedWhenItsRightsCannotBe)
{
    // Inserted before the list opens, so that the list has a row for bEdit to work on.
    account.exec("Insert Into QTCashier(CashierNo,CashierCode,CashierName,ShopNo,Password) Values('C1','R01','收银甲','1111000001','1')");
    auto* list = open<shops::TfrmCashierInfo>();
    withEditor<shops::TfrmCashierEdit>(list, list->bEdit, [&](shops::TfrmCashierEdit& editor) {
        typeInto(editor.edtCashierName, "收银乙");
        editor.btSelectAll->click();
        // Dropped with the editor already open and filled, so that the failure comes at the save
        // and not while the editor is being loaded.
        account.exec("Drop Table QTCashierRight");
        script.answer(ui::Answer::Ok, QStringLiteral("保存失败，已存在相同编号"));
        editor.suibtSave->click();
        // The failed save leaves the edit pending, so leaving asks first; Yes gives the edit up
        // and lets the modal editor end.
        script.answer(ui::Answer::Yes, QStringLiteral("基本资料未保存,是否要退出吗？"));
        editor.suibtCancel->click();
    });
    EXPECT_EQ(text("Select CashierName From QTCashier Where CashierNo='C1'"), QStringLiteral("收银甲"))
        << "the cashier's save is rolled back with its rights";
}

// Takes one top-up through add, edit, move and delete and checks the cards after each step: K01
// goes 50, 150, 130, 50 and K02 goes 0, 80, 0.
TEST_F(RetailLists, TopUpsMoveTheCardBalanceInTheirTransaction)
{
    auto* list = open<shops::TfrmAddCardAmount>();
    account.exec("Insert Into QTCards(CardNo,CardsCode,CardType,SalesType,Amount,StopFlag) Values('K3','K03','普通会员卡','会员价消费',0,0)");
    // K04 has the right CardType but StopFlag 1, while K03 has StopFlag 0 but another CardType, so
    // each tests one reason for not being found.
    account.exec("Insert Into QTCards(CardNo,CardsCode,CardType,SalesType,Amount,StopFlag) Values('K4','K04','储值卡','会员价消费',9,1)");
    withEditor<shops::TfrmAddCardAmountEdit>(list, list->bAdd, [&](shops::TfrmAddCardAmountEdit& editor) {
        script.answer(ui::Answer::Ok, QStringLiteral("卡号不能为空"));
        editor.suibtSave->click();
        // A member card and a blocked card are not found: the picker opens, and nothing picked clears the card.
        for (const char* code : {"K03", "K04"}) {
            typeInto(editor.edtCardsCode, QString::fromLatin1(code));
            // Plays the user who closes the picker without choosing: 0 is QDialog::Rejected.
            script.modal([](QDialog&) { return 0; });
            editor.btSelectCardClick();
            EXPECT_TRUE(editor.edtCardsCode->text().isEmpty()) << code;
        }
        typeInto(editor.edtCardsCode, "K01");
        editor.btSelectCardClick();
        // The balance before the top-up. The same 50 must end up in EndAmount, checked after the
        // save.
        EXPECT_EQ(editor.edtEndAmount->text().toDouble(), 50);
        script.answer(ui::Answer::Ok, QStringLiteral("冲值日期不能为空"));
        editor.suibtSave->click();
        typeInto(editor.edtAmount, "100");
        script.answer(ui::Answer::Ok, QStringLiteral("冲值成功"));
        editor.suibtSave->click();
    });
    EXPECT_EQ(balance("K01"), 150);
    // DownLogNo moves on by one with each change of the balance: 3 to 4 here, 4 to 5 after the
    // edit.
    EXPECT_EQ(number("Select DownLogNo From QTCards Where CardsCode='K01'"), 4);
    EXPECT_EQ(number("Select EndAmount From QTADDCardAmount"), 50);

    withEditor<shops::TfrmAddCardAmountEdit>(list, list->bEdit, [&](shops::TfrmAddCardAmountEdit& editor) {
        typeInto(editor.edtAmount, "80");
        script.answer(ui::Answer::Ok, QStringLiteral("冲值成功"));
        editor.suibtSave->click();
    });
    // An edit replaces the old amount instead of adding to it: 150 - 100 + 80 = 130.
    EXPECT_EQ(balance("K01"), 130);
    EXPECT_EQ(number("Select DownLogNo From QTCards Where CardsCode='K01'"), 5);

    // Moved to another card: the old card gives back what it had, the new one gets the whole amount.
    withEditor<shops::TfrmAddCardAmountEdit>(list, list->bEdit, [&](shops::TfrmAddCardAmountEdit& editor) {
        typeInto(editor.edtCardsCode, "K02");
        editor.btSelectCardClick();
        script.answer(ui::Answer::Ok, QStringLiteral("冲值成功"));
        editor.suibtSave->click();
    });
    // K01 gives back the edited amount, 130 - 80 = 50, and K02 receives it, 0 + 80 = 80.
    EXPECT_EQ(balance("K01"), 50);
    EXPECT_EQ(balance("K02"), 80);

    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrder->trigger();
    testing_support::settle();
    // The delete takes the 80 from the card the top-up names now. K01 was settled by the move and
    // must not change again.
    EXPECT_EQ(balance("K02"), 0);
    EXPECT_EQ(balance("K01"), 50);
    EXPECT_EQ(number("Select Count(*) From QTADDCardAmount"), 0);
}

// A card number typed key by key and left with Tab or Enter shows the card's
// balance, which the top-up stores, as the picker button does.
TEST_F(RetailLists, ACardNumberTypedAndLeftShowsAndStoresItsBalance)
{
    auto* list = open<shops::TfrmAddCardAmount>();
    for (const int leaveKey : {int(Qt::Key_Tab), int(Qt::Key_Return)}) {
        SCOPED_TRACE(leaveKey == Qt::Key_Tab ? "Tab" : "Enter");
        // Read anew on each pass, since the first one adds 10: 50 for Tab, 60 for Enter.
        const double before = balance("K01");
        withEditor<shops::TfrmAddCardAmountEdit>(list, list->bAdd, [&](shops::TfrmAddCardAmountEdit& editor) {
            // Qt gives keyboard focus only within the active window, so without this the key could
            // not move the focus out of the card box.
            QApplication::setActiveWindow(editor.window());
            testing_support::typeKeys(editor.edtCardsCode, QStringLiteral("K01"));
            const QString text = leaveKey == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\r");
            QKeyEvent press(QEvent::KeyPress, leaveKey, Qt::NoModifier, text);
            QApplication::sendEvent(editor.edtCardsCode, &press);
            QKeyEvent release(QEvent::KeyRelease, leaveKey, Qt::NoModifier, text);
            // The press may already have moved the focus, so the release goes to the widget that
            // holds it now, as from a real keyboard. The card box is the fallback when nothing has
            // focus.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : editor.edtCardsCode, &release);
            QApplication::processEvents();
            EXPECT_EQ(editor.edtEndAmount->text().toDouble(), before);
            EXPECT_FALSE(editor.edtEndAmount->text().isEmpty());
            typeInto(editor.edtAmount, "10");
            script.answer(ui::Answer::Ok, QStringLiteral("冲值成功"));
            editor.suibtSave->click();
        });
        EXPECT_EQ(balance("K01"), before + 10);
    }
    // Both top-ups are 10, so the sort falls to EndAmount. A null is turned into text so that a
    // balance that was not stored shows as 'null' in the comparison.
    EXPECT_EQ(account.column("Select IsNull(Convert(varchar(20),Convert(int,EndAmount)),'null') From QTADDCardAmount Order By Amount, EndAmount"),
              (QStringList{"50", "60"}));
}

TEST_F(RetailLists, ShopEditorAddsAStoreAndTakesTheLastOneEvenWhenCancelled)
{
    // A second store, so that taking the last one can be told from staying on the first.
    account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('W2','W2','二号店仓')");
    auto* list = open<shops::TfrmShopInfo>();
    withEditor<shops::TfrmShopInfoEdit>(list, list->bAdd, [&](shops::TfrmShopInfoEdit& editor) {
        typeInto(editor.edtShopCode, "P0000002");
        typeInto(editor.edtShopName, "二号店");
        // The store editor opens as a modal dialog inside the shop editor's, so its handler is
        // queued from within the outer one. Returning 0 ends it as cancelled.
        script.modal([&](QDialog& frame) {
            frame.show();
            EXPECT_NE(frame.findChild<forms::TfrmRootSet*>(), nullptr) << "the store editor";
            script.answer(ui::Answer::Yes, QStringLiteral("基本资料未保存,是否要退出吗？"));
            return 0;
        });
        editor.btStoreName->click();
        // The box stands on W2 although the store editor was cancelled, and the save below writes
        // that store to the shop.
        EXPECT_EQ(editor.cbxStore->currentText(), QStringLiteral("二号店仓"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        editor.suibtSave->click();
    });
    EXPECT_EQ(text("Select StoreNo From QTShop Where ShopCode='P0000002'"), QStringLiteral("W2"));
}

TEST_F(RetailLists, ShopSettingsMakeTheirOneRowThenUpdateIt)
{
    for (const char* header : {"一号店", "欢迎光临"}) {
        // A new form for each header: the first pass has to make the row, the second has to load
        // and update it.
        shops::TfrmSHOPSysSet settings;
        testing_support::runModal(script, settings, [&] {
            EXPECT_EQ(settings.cbxPrintContent->currentText(), QStringLiteral("品名+数量+单价+金额"));
            typeInto(settings.edtHeader, QString::fromUtf8(header));
            settings.printOptions[0]->click();
            settings.suibtSave->click();
        });
    }
    // The column has one entry per row, so a list of one also proves that the second save added no
    // row.
    EXPECT_EQ(account.column("Select Header+'|'+PrintContent+'|'+PrintDiscount From QTSysSet"),
              QStringList{"欢迎光临|品名+数量+单价+金额|0"});
}

} // namespace
