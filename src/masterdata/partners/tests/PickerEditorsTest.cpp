// The supplier and client pickers add through the partners' record editors,
// which they open by class name.

#include "masterdata/lookups/BasePickers.h"
#include "masterdata/lookups/tests/LookupFixture.h"
#include "masterdata/partners/ClientEdit.h"
#include "masterdata/partners/SupplierEdit.h"
#include "platform/ui/DataControls.h"
#include "support/FormFixture.h"

using lookups_test::LookupFixture;
using testing_support::ScriptedDialogs;
using testing_support::typeInto;

// Runs the add action of both pickers with a callback that receives the editor it opened. The
// supplier half goes all the way: it types a name, saves, reads the new code back from the table
// and looks for it in the picker's list. The client half stops at the window title, which is
// enough to show which editor was opened.
TEST_F(LookupFixture, SupplierAndClientPickersAddThroughTheirRecordEditors)
{
    ScriptedDialogs script;
    const QStringList suppliers = LookupFixture::addThroughPicker<masterdata::TfrmSelectSupplier, partners::TfrmSupplierEdit>(
        script, [&](partners::TfrmSupplierEdit& editor) {
            EXPECT_EQ(editor.windowTitle(), QStringLiteral("供应商资料编辑"));
            typeInto(editor.edtName, QStringLiteral("新供应商"));
            // The click runs its handlers before it returns, so the answer has to be scripted
            // first.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        });
    const QStringList saved = testing_support::columnOf(
        account.connection(), QStringLiteral("Select SupplierCode From JBSupplier Where SupplierName='新供应商'"));
    // Stops the test here when no row was saved, since saved[0] below would then be out of range.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(suppliers.contains(saved[0])) << "the picker lists the saved supplier: " << suppliers.join(u',').toStdString();
    LookupFixture::addThroughPicker<masterdata::TfrmSelectClient, partners::TfrmClientEdit>(
        script, [](partners::TfrmClientEdit& editor) { EXPECT_EQ(editor.windowTitle(), QStringLiteral("客户资料编辑")); });
}
