// The shop, cashier and card editors as the pickers' 新 增 opens them: the
// checks in their order with their texts, then the saved record listed.

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "forms/RootSet.h"
#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/RecordChoice.h"
#include "masterdata/lookups/tests/LookupFixture.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "retail/shops/CardsInfoEdit.h"
#include "retail/shops/CashierEdit.h"
#include "retail/shops/ShopInfoEdit.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using testing_support::ScriptedDialogs;
using testing_support::typeInto;

namespace {

// The lookups' account: shops, cashiers, cards, stores.
struct ShopsFixture : lookups_test::LookupFixture {};

} // namespace

// Works through the shop checks one at a time: each refusal is followed by filling just the input
// it named, so the next click must reach the next check. This pins the order of the checks as well
// as their texts.
TEST_F(ShopsFixture, ShopEditorChecksInOrderAndSaves)
{
    ScriptedDialogs script;
    const QStringList listed = ShopsFixture::addThroughPicker<masterdata::TfrmSelectQTShop, shops::TfrmShopInfoEdit>(
        script, [&](shops::TfrmShopInfoEdit& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("零售店资料编辑"));
            // The answer is scripted before the click because the message comes up inside click(),
            // which does not return until it is closed.
            script.answer(ui::Answer::Ok, QStringLiteral("店代码不能为空"));
            editor.suibtSave->click();
            // Nine characters, one more than allowed; the code typed next, P0000003, has exactly
            // eight and passes, so both sides of the limit are tried.
            typeInto(editor.edtShopCode, QStringLiteral("123456789"));
            script.answer(ui::Answer::Ok, QStringLiteral("店代码长度不能大于8"));
            editor.suibtSave->click();
            typeInto(editor.edtShopCode, QStringLiteral("P0000003"));
            script.answer(ui::Answer::Ok, QStringLiteral("店名称不能为空"));
            editor.suibtSave->click();
            typeInto(editor.edtShopName, QStringLiteral("三号店"));
            script.answer(ui::Answer::Ok, QStringLiteral("店仓库不能为空"));
            editor.suibtSave->click();
            // The drop-down has to be filled already when the editor opens on a new record; the
            // fixture's account has three stores.
            EXPECT_EQ(editor.cbxStore->count(), 3);
            editor.cbxStore->setCurrentIndex(editor.cbxStore->findText(QStringLiteral("原料库")));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    // P0000003 stands before P01 because codes compare as text: the third character, 0, comes
    // before 1.
    EXPECT_EQ(listed, (QStringList{"P0000003", "P01", "P02"}));
    // The store was chosen by its name, so finding its number in the row shows that the drop-down
    // saves the key and not the text.
    EXPECT_EQ(testing_support::columnOf(account.connection(), QStringLiteral("Select StoreNo From QTShop Where ShopCode='P0000003'")).value(0),
              QStringLiteral("1111000002"));
}

// Takes the cashier from an empty record to a saved one. The password is asked for before the
// shop, so the shop is left unchosen until its own refusal has come.
TEST_F(ShopsFixture, CashierEditorChecksInOrderAndSaves)
{
    ScriptedDialogs script;
    const QStringList listed = ShopsFixture::addThroughPicker<masterdata::TfrmSelectCashier, shops::TfrmCashierEdit>(
        script, [&](shops::TfrmCashierEdit& editor) {
            script.answer(ui::Answer::Ok, QStringLiteral("收银员代码不能为空!"));
            editor.suibtSave->click();
            typeInto(editor.edtCashierCode, QStringLiteral("R03"));
            script.answer(ui::Answer::Ok, QStringLiteral("收银员名称不能为空!"));
            editor.suibtSave->click();
            typeInto(editor.edtCashierName, QStringLiteral("收银丙"));
            script.answer(ui::Answer::Ok, QStringLiteral("密码不能为空!"));
            editor.suibtSave->click();
            typeInto(editor.edtPassword, QStringLiteral("x1"));
            script.answer(ui::Answer::Ok, QStringLiteral("零售店不能为空!"));
            editor.suibtSave->click();
            editor.cbxShop->setCurrentIndex(editor.cbxShop->findText(QStringLiteral("二号店")));
            // Net sales is picked so that the stored type must be 1; PremiumType 0 would mean
            // gross.
            editor.rbNet->click();
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    EXPECT_EQ(listed, (QStringList{"R01", "R02", "R03"}));
    // Read from the table rather than from the editor, so the click on the radio button is proved
    // to have reached the database.
    EXPECT_EQ(testing_support::columnOf(account.connection(), QStringLiteral("Select PremiumType From QTCashier Where CashierCode='R03'")).value(0).toInt(), 1);
}

// Covers the card checks that depend on other inputs: the validity date against the issue date,
// and the rate that a fixed discount requires. It then reads the typed holder data back from the
// table.
TEST_F(ShopsFixture, CardEditorChecksDatesAndDiscount)
{
    testing_support::ProgramSkin skin;
    ScriptedDialogs script;
    // Taken from the server's clock, as the editor does; the workstation's own date could differ
    // from it.
    const QDate today = common::GetServerTime(account.connection()).date();
    const QStringList listed = ShopsFixture::addThroughPicker<masterdata::TfrmSelectCards, shops::TfrmCardsInfoEdit>(
        script, [&](shops::TfrmCardsInfoEdit& editor) {
            EXPECT_EQ(editor.edtSendDate->dateOrNull(), today) << "a new card is issued today by the server's clock";
            script.answer(ui::Answer::Ok, QStringLiteral("卡编号不能为空"));
            editor.suibtSave->click();
            typeInto(editor.edtCardsCode, QStringLiteral("K03"));
            script.answer(ui::Answer::Ok, QStringLiteral("卡类型不能为空"));
            editor.suibtSave->click();
            editor.cbxCardType->setCurrentIndex(1);
            script.answer(ui::Answer::Ok, QStringLiteral("优惠方式不能为空"));
            editor.suibtSave->click();
            editor.cbxSalesType->setCurrentIndex(2);   // 固定折扣
            // Yesterday lies before today's issue date and is refused; the date a year ahead set
            // below passes, which lets the save reach the rate check.
            editor.edtBeginDate->setDateOrNull(today.addDays(-1));
            script.answer(ui::Answer::Ok, QStringLiteral("有效日期不能小于发卡日期！"));
            editor.suibtSave->click();
            editor.edtBeginDate->setDateOrNull(today.addYears(1));
            script.answer(ui::Answer::Ok, QStringLiteral("折扣率不能为空！"));
            editor.suibtSave->click();
            // An empty rate and a rate of 0 are refused with different texts, so both are tried
            // before 95 is accepted.
            typeInto(editor.edtDiscount, QStringLiteral("0"));
            script.answer(ui::Answer::Ok, QStringLiteral("折扣率必须大于0！"));
            editor.suibtSave->click();
            typeInto(editor.edtDiscount, QStringLiteral("95"));
            // The holder's sex, birthday and postcode are typed; who issued
            // the card and the till's totals are only shown.
            editor.cbxSex->setCurrentIndex(editor.cbxSex->findText(QStringLiteral("女")));
            editor.edtBirthDate->setDateOrNull(QDate(1990, 5, 17));
            typeInto(editor.edtPostNo, QStringLiteral("200120"));
            EXPECT_EQ(editor.edtSendOperator->text(), common::CurrentUserName);
            // The loop names the input in its failure message, since the line alone would not tell
            // which of the three was editable.
            for (ui::DBEdit* shown : {editor.edtSendOperator, editor.edtTotalSaleCount, editor.edtTotalSaleAmount})
                EXPECT_TRUE(shown->isReadOnly()) << shown->objectName().toStdString();
            testing_support::saveScreenshot(&editor, QStringLiteral("frmCardsInfoEdit_filled"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    EXPECT_EQ(listed, (QStringList{"K01", "K02", "K03"}));
    // One query compares six columns. Style 120 writes a date as yyyy-mm-dd with the time after
    // it, and varchar(10) keeps the date. Joining with + gives null when a part is null, so one
    // column left unsaved fails the whole comparison.
    EXPECT_EQ(testing_support::columnOf(account.connection(),
                                        QStringLiteral("Select CardType+'/'+SalesType+'/'+Sex+'/'+Convert(varchar(10),BirhtDate,120)+'/'+PostNo+'/'+"
                                                       "SendOperator From QTCards Where CardsCode='K03'"))
                  .value(0),
              QStringLiteral("储值卡/固定折扣/女/1990-05-17/200120/") + common::CurrentUserName);
}

// The rate shows for a fixed discount only and goes when the card takes
// another way; the balance shows for a stored-value card only; each with its
// caption.
TEST_F(ShopsFixture, CardEditorShowsTheRateAndTheBalanceByTheCardsKind)
{
    ScriptedDialogs script;
    // Tells whether an input is shown and checks that its caption agrees. The caption is found as
    // the label whose buddy is the input; with no such label captionShown stays false, so a shown
    // input without a caption fails too.
    const auto shown = [](shops::TfrmCardsInfoEdit& editor, QWidget* input) {
        bool captionShown = false;
        for (QLabel* label : editor.findChildren<QLabel*>())
            if (label->buddy() == input)
                captionShown = !label->isHidden();
        EXPECT_EQ(captionShown, !input->isHidden()) << input->objectName().toStdString();
        // isHidden reports the widget's own hidden state, whereas isVisible would also be false
        // while a parent is not on screen.
        return !input->isHidden();
    };
    ShopsFixture::addThroughPicker<masterdata::TfrmSelectCards, shops::TfrmCardsInfoEdit>(
        script, [&](shops::TfrmCardsInfoEdit& editor) {
            EXPECT_FALSE(shown(editor, editor.edtDiscount)) << "a new card has no discount way yet";
            EXPECT_FALSE(shown(editor, editor.edtAmount));
            typeInto(editor.edtCardsCode, QStringLiteral("K04"));
            // Turns the card to stored-value and back, so the balance must both appear and
            // disappear again.
            editor.cbxCardType->setCurrentIndex(editor.cbxCardType->findText(QStringLiteral("储值卡")));
            EXPECT_TRUE(shown(editor, editor.edtAmount));
            editor.cbxCardType->setCurrentIndex(editor.cbxCardType->findText(QStringLiteral("普通会员卡")));
            EXPECT_FALSE(shown(editor, editor.edtAmount));
            editor.cbxSalesType->setCurrentIndex(editor.cbxSalesType->findText(QStringLiteral("固定折扣")));
            EXPECT_TRUE(shown(editor, editor.edtDiscount));
            // The rate is typed while its input is shown. Switching the discount way then hides
            // it, and the query at the end tells whether the 95 has also left the record.
            typeInto(editor.edtDiscount, QStringLiteral("95"));
            editor.cbxSalesType->setCurrentIndex(editor.cbxSalesType->findText(QStringLiteral("累计积分折扣")));
            EXPECT_FALSE(shown(editor, editor.edtDiscount));
            // Success is the only answer scripted: with points discounts the save must not ask for
            // a rate.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    // The rate is converted to text first because IsNull takes the type of its first argument, and
    // 'none' would not convert to a number. A rate that stayed behind would come back as its
    // digits instead.
    EXPECT_EQ(testing_support::columnOf(account.connection(),
                                        QStringLiteral("Select IsNull(Convert(varchar(20),Discount),'none') From QTCards Where CardsCode='K04'")),
              QStringList{"none"})
        << "the rate of the fixed discount left goes with it";
}

// The 新增 beside the shop's store opens the store editor on the stores'
// template, text an operator stored: on the shipped one a new store opens;
// one that would write is refused where it is fetched, opens nothing and
// writes nothing.
TEST_F(ShopsFixture, TheStoreAddedBesideTheShopOnlyReadsTheStoresTemplate)
{
    // Clicks the same add button twice, before and after the stores' template is changed, so the
    // two results differ by the template alone.
    ScriptedDialogs script;
    ShopsFixture::addThroughPicker<masterdata::TfrmSelectQTShop, shops::TfrmShopInfoEdit>(
        script, [&](shops::TfrmShopInfoEdit& editor) {
            // The handler is set before the click, since the store editor runs modally inside it.
            // It stands in for the user: it inspects the open editor and then ends the dialog.
            script.modal([&](QDialog& frame) {
                frame.show();
                auto* store = frame.findChild<forms::TfrmRootSet*>();
                EXPECT_TRUE(store && store->objectName() == QLatin1String("frmStoreEdit"));
                // EXPECT_TRUE lets the test go on after a failure, so the pointer is tested again
                // before it is used.
                if (store) {
                    EXPECT_EQ(store->EditMode, forms::TfrmRootSet::AddMode);
                    EXPECT_TRUE(store->dtsBaseInfo->isOpen());
                    // Drops the store just begun, so that the first click leaves no new record
                    // behind.
                    store->dtsBaseInfo->cancelBatch();
                }
                return 0;
            });
            editor.btStoreName->click();

            // Appends a second statement to the stored template. The quotes inside it are doubled
            // because the whole text is itself a quoted SQL literal.
            account.exec(QStringLiteral("Update XTSqlData Set DataSql=DataSql+'; Insert Into XTUserLog(UserNo,ActionContent) "
                                        "Values(''x'',''HACKED-BY-TEMPLATE'')' Where DataNo='SQLStore'"));
            // This time a message is scripted and no modal handler: the refusal leaves AddLinked
            // without a template, so it must skip ShowModal.
            script.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
            editor.btStoreName->click();
            // The shop itself was never meant to be saved; its pending row is dropped before the
            // editor is left.
            editor.dtsBaseInfo->cancelBatch();
        });
    // An answer left over would mean that the refusal never came up, or that the store editor did
    // not open the first time.
    EXPECT_TRUE(script.allUsed());
    // Counts by the marker text, so other entries in the log do not disturb the result; 0 shows
    // that the appended insert did not run.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'")).toInt(), 0);
}
