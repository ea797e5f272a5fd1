// The administration windows on the stock tables, opened through the form
// registry by their class names: the decimal-places tool lists the stock
// tables and finds them by their Chinese names.

#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using testing_support::findNode;

TEST(StockTools, TheDecimalPlacesToolListsTheStockTablesAndTellsWhatIsMissing)
{
    testing_support::AccountFixture account;
    testing_support::ScriptedDialogs script;
    testing_support::runModalFormByName(script, QStringLiteral("TfrmAlterColumnCale"), [&](forms::TfrmRootDialog& tool) {
        auto* groups = tool.findChild<QTreeWidget*>(QStringLiteral("tvGroup"));
        db::DataSet* tables = tool.findChild<ui::DataGrid*>(QStringLiteral("dbgTables"))->dataSet();
        const auto clickGroup = [&](QTreeWidgetItem* node) { emit groups->itemClicked(node, 0); };
        const auto click = [&](const char* name) { tool.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };
        // The opening list holds every table of a module.
        EXPECT_TRUE(tables->locate(QStringLiteral("TableName"), db::Value(QStringLiteral("CKCurrStore"))));
        clickGroup(forms::topNode(groups));
        testing_support::typeInto(tool.findChild<QLineEdit*>(QStringLiteral("edtScale")), QStringLiteral("3"));
        script.answer(ui::Answer::Ok, QStringLiteral("请选择一个表名！"));
        click("btnOK");
        clickGroup(findNode(forms::topNode(groups), QStringLiteral("11110003")));   // OA: no tables
        script.answer(ui::Answer::Ok, QStringLiteral("请选择模块组！"));
        click("btnFind");
        // 查找 finds a table by part of its Chinese name.
        clickGroup(forms::topNode(groups));
        tool.findChild<QLineEdit*>(QStringLiteral("edtFind"))->setText(QStringLiteral("批号"));
        click("btnFind");
        EXPECT_EQ(tables->fieldByName(QStringLiteral("TableName")).asString(), QStringLiteral("CKCurrStoreDetail"));
    });
    EXPECT_TRUE(script.allUsed());
}
