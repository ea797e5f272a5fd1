// The document-prefix tool on the purchase order's numbering: a new prefix
// is used by the next purchase order's number only. The tool is opened
// through the form registry by its class name.

#include "common/DocumentNumbers.h"
#include "forms/Select.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

TEST(DocumentPrefix, ANewPrefixNumbersTheNextPurchaseOrderOnly)
{
    AccountFixture account;
    ScriptedDialogs script;
    const QString before = common::NextDocumentNumber(account.connection(), QStringLiteral("JHOrder"), 1);
    ASSERT_FALSE(before.isEmpty());
    testing_support::runModalFormByName(script, QStringLiteral("TfrmAlterOrderPreNo"), [&](forms::TfrmRootDialog& tool) {
        testing_support::saveScreenshot(&tool, QStringLiteral("frmAlterOrderPreNo"));
        const auto box = [&](const char* name) { return tool.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        // Part of the name opens the picker preset with it.
        box("edtMemo")->setText(QStringLiteral("采购订"));
        script.modal([](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            EXPECT_EQ(picker->edtKey->text(), QStringLiteral("采购订"));
            EXPECT_TRUE(picker->dtsSelect->locate(QStringLiteral("BillName"), db::Value(QStringLiteral("JHOrder"))));
            picker->btnSelectClick();
            return 1;
        });
        tool.findChild<QPushButton*>(QStringLiteral("btnPick"))->click();
        EXPECT_EQ(box("edtBillName")->text(), QStringLiteral("JHOrder"));
        EXPECT_EQ(box("edtOldPreNo")->text(), QStringLiteral("CG"));
        // Only letters and digits can be typed.
        testing_support::typeKeys(box("edtNewPreNo"), QStringLiteral("P-O采1"));
        EXPECT_EQ(box("edtNewPreNo")->text(), QStringLiteral("PO1"));
        script.answer(ui::Answer::Ok, QStringLiteral("修改成功！"));
        tool.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    EXPECT_TRUE(script.allUsed());
    const QString after = common::NextDocumentNumber(account.connection(), QStringLiteral("JHOrder"), 1);
    EXPECT_TRUE(before.contains(QStringLiteral("CG"))) << before.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("PO1"))) << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("CG")));
}
