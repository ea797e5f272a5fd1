// The shop, cashier and card editors as the pickers' 新 增 opens them: the
// checks in their order with their texts, then the saved record listed.

#include "LookupFixture.h"

#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/CardsInfoEdit.h"
#include "masterdata/lookups/CashierEdit.h"
#include "masterdata/lookups/RecordChoice.h"
#include "masterdata/lookups/ShopInfoEdit.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/SupplierEdit.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QRadioButton>

using lookups_test::LookupFixture;
using testing_support::ScriptedDialogs;
using testing_support::typeInto;

namespace {

// Opens the picker, clicks 新 增 and runs body on the editor shown.
template <class Picker, class Editor>
QStringList addThroughPicker(ScriptedDialogs& script, const std::function<void(Editor&)>& body)
{
    Picker picker;
    QStringList after;
    // Two scripts are nested: the outer one handles the picker, the inner one the editor. The
    // inner one must be registered before 新 增 is clicked, because the click returns only when the
    // editor has closed; that is also why the list read after it includes a saved record.
    script.modal([&](QDialog& frame) {
        frame.show();
        script.modal([&](QDialog& editorFrame) {
            editorFrame.show();
            // The editor is a widget inside the dialog frame, so it is looked up by its type; a
            // null result is reported and body skipped, as body takes a reference.
            auto* editor = editorFrame.findChild<Editor*>();
            EXPECT_NE(editor, nullptr);
            if (editor) {
                testing_support::saveScreenshot(&editorFrame, editor->objectName());
                body(*editor);
            }
            return editorFrame.result();
        });
        picker.btnAdd->click();
        after = LookupFixture::listed(&picker);
        return frame.result();
    });
    picker.ShowModal();
    return after;
}

} // namespace

// Each round queues the expected message, clicks save and then repairs one field only, so the next
// save gets exactly as far as the following check. The order of the rounds is thus the order in
// which the editor checks.
TEST_F(LookupFixture, ShopEditorChecksInOrderAndSaves)
{
    ScriptedDialogs script;
    const QStringList listed = addThroughPicker<masterdata::TfrmSelectQTShop, masterdata::TfrmShopInfoEdit>(
        script, [&](masterdata::TfrmShopInfoEdit& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("零售店资料编辑"));
            script.answer(ui::Answer::Ok, QStringLiteral("店代码不能为空"));
            editor.suibtSave->click();
            // Nine characters are one too many; P0000003 below has exactly 8 and passes.
            typeInto(editor.edtShopCode, QStringLiteral("123456789"));
            script.answer(ui::Answer::Ok, QStringLiteral("店代码长度不能大于8"));
            editor.suibtSave->click();
            typeInto(editor.edtShopCode, QStringLiteral("P0000003"));
            script.answer(ui::Answer::Ok, QStringLiteral("店名称不能为空"));
            editor.suibtSave->click();
            typeInto(editor.edtShopName, QStringLiteral("三号店"));
            script.answer(ui::Answer::Ok, QStringLiteral("店仓库不能为空"));
            editor.suibtSave->click();
            EXPECT_EQ(editor.cbxStore->count(), 3);
            // findText gives -1 for a missing name, which would leave nothing chosen and bring the
            // store message again.
            editor.cbxStore->setCurrentIndex(editor.cbxStore->findText(QStringLiteral("原料库")));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    // P0000003 comes before P01 because the third character decides: 0 is less than 1.
    EXPECT_EQ(listed, (QStringList{"P0000003", "P01", "P02"}));
    // The record holds the key of the chosen store, 1111000002, not the name 原料库 shown in the box.
    EXPECT_EQ(testing_support::columnOf(account.connection(), QStringLiteral("Select StoreNo From QTShop Where ShopCode='P0000003'")).value(0),
              QStringLiteral("1111000002"));
}

// The checks run code, name, password, shop; each is met before the next round, so a changed order
// shows up as an unexpected message.
TEST_F(LookupFixture, CashierEditorChecksInOrderAndSaves)
{
    ScriptedDialogs script;
    const QStringList listed = addThroughPicker<masterdata::TfrmSelectCashier, masterdata::TfrmCashierEdit>(
        script, [&](masterdata::TfrmCashierEdit& editor) {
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
            // The chosen button is saved as a number: rbNet comes back as PremiumType 1.
            editor.rbNet->click();
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    EXPECT_EQ(listed, (QStringList{"R01", "R02", "R03"}));
    EXPECT_EQ(testing_support::columnOf(account.connection(), QStringLiteral("Select PremiumType From QTCashier Where CashierCode='R03'")).value(0).toInt(), 1);
}

// Covers checks that depend on a value and not only on a field being filled: the valid date
// against the issue date, and the discount against zero.
TEST_F(LookupFixture, CardEditorChecksDatesAndDiscount)
{
    ScriptedDialogs script;
    const QStringList listed = addThroughPicker<masterdata::TfrmSelectCards, masterdata::TfrmCardsInfoEdit>(
        script, [&](masterdata::TfrmCardsInfoEdit& editor) {
            EXPECT_EQ(editor.edtSendDate->dateOrNull(), QDate::currentDate()) << "a new card is issued today";
            script.answer(ui::Answer::Ok, QStringLiteral("卡编号不能为空"));
            editor.suibtSave->click();
            typeInto(editor.edtCardsCode, QStringLiteral("K03"));
            script.answer(ui::Answer::Ok, QStringLiteral("卡类型不能为空"));
            editor.suibtSave->click();
            editor.cbxCardType->setCurrentIndex(1);
            script.answer(ui::Answer::Ok, QStringLiteral("优惠方式不能为空"));
            editor.suibtSave->click();
            editor.cbxSalesType->setCurrentIndex(2);   // 固定折扣
            // The issue date is today as well, so this shows that an equal date is refused too; a
            // year later is accepted.
            editor.edtBeginDate->setDateOrNull(QDate::currentDate());
            script.answer(ui::Answer::Ok, QStringLiteral("有效日期不能小于发卡日期！"));
            editor.suibtSave->click();
            editor.edtBeginDate->setDateOrNull(QDate::currentDate().addYears(1));
            script.answer(ui::Answer::Ok, QStringLiteral("折扣率不能为空！"));
            editor.suibtSave->click();
            // An empty discount and a discount of 0 fail with different messages, so both are
            // tried before 95 is accepted.
            typeInto(editor.edtDiscount, QStringLiteral("0"));
            script.answer(ui::Answer::Ok, QStringLiteral("折扣率必须大于0！"));
            editor.suibtSave->click();
            typeInto(editor.edtDiscount, QStringLiteral("95"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    EXPECT_EQ(listed, (QStringList{"K01", "K02", "K03"}));
    // Both choices are stored as their texts; joining them with a slash checks them in one query.
    EXPECT_EQ(testing_support::columnOf(account.connection(), QStringLiteral("Select CardType+'/'+SalesType From QTCards Where CardsCode='K03'")).value(0),
              QStringLiteral("储值卡/固定折扣"));
}

TEST_F(LookupFixture, SupplierAndClientPickersAddThroughTheirRecordEditors)
{
    ScriptedDialogs script;
    const QStringList suppliers = addThroughPicker<masterdata::TfrmSelectSupplier, partners::TfrmSupplierEdit>(
        script, [&](partners::TfrmSupplierEdit& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("供应商资料编辑"));
            // Only the name is typed, so the test cannot know the supplier's code and reads it
            // back by that name.
            typeInto(editor.edtName, QStringLiteral("新供应商"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    const QStringList saved = testing_support::columnOf(
        account.connection(), QStringLiteral("Select SupplierCode From JBSupplier Where SupplierName='新供应商'"));
    // Stops the test here when nothing was saved, as saved[0] below needs an element.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(suppliers.contains(saved[0])) << "the picker lists the saved supplier: " << suppliers.join(u',').toStdString();
    // The client editor is only opened: nothing is saved, so the returned list is ignored.
    addThroughPicker<masterdata::TfrmSelectClient, partners::TfrmClientEdit>(
        script, [](partners::TfrmClientEdit& editor) { EXPECT_EQ(editor.windowTitle(), QStringLiteral("客户资料编辑")); });
}
