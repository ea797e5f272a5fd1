// The decimal-places tool on a real account: numeric columns of the ticked
// tables rounded to the new scale and kept at it, other number types left
// alone; a refused change rolled back with the server's reason. (The
// prefix tool is tested with the purchase order it renumbers, the tool's
// table list with the stock tables it finds.)

#include "admin/tools/AlterColumnCale.h"
#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using tools::TfrmAlterColumnCale;
using testing_support::findNode;

namespace {

// Googletest builds a new fixture for each test, so every test has its own account object and its
// own script of dialog answers.
struct ToolsFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    // The form type has to be named at the call, as it cannot be deduced from a lambda passed for
    // a std::function.
    template <class Form>
    void run(const std::function<void(Form&)>& body) { testing_support::runModalForm<Form>(script, body); }
    // Ticks the table in the decimal-places tool's list of the group.
    static void tick(TfrmAlterColumnCale& tool, const QString& groupNo, const QString& table)
    {
        // Loads the group's list, which must contain the table before it can be located and
        // ticked.
        tool.GroupNodeClick(findNode(forms::topNode(tool.tvGroup), groupNo));
        // ASSERT_TRUE leaves only this helper when it fails; the test that called it goes on.
        ASSERT_TRUE(tool.dtsTables->locate(QStringLiteral("TableName"), db::Value(table)));
        tool.dtsTables->edit();
        tool.dtsTables->fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
        tool.dtsTables->post();
    }
    static void setScale(TfrmAlterColumnCale& tool, const QString& scale)
    {
        // setText does not emit textEdited, so the signal is sent by hand to run the window's
        // check as typing would.
        tool.edtScale->setText(scale);
        emit tool.edtScale->textEdited(scale);
    }
};

} // namespace

// Follows one row through the change: the two numeric columns must round, while the decimal, money
// and float columns beside them are there to show that other types are not picked.
TEST_F(ToolsFixture, NumericColumnsOfTheTickedTablesTakeTheNewScaleAndRoundToIt)
{
    // Rate has the same precision and scale as Qty and Price and differs in its type name alone,
    // so it would reveal a selection made by scale instead of by type.
    account.exec(QStringLiteral("Create Table TScaleTest (Id int Not Null Primary Key, Qty numeric(18,6) Null, "
                                "Price numeric(18,6) Null, Rate decimal(18,6) Null, Cost money Null, Ratio float Null)"));
    // Memo ties the table to a module. GroupNodeClick joins through it, so without this row the
    // table would not appear under group 11110029.
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9001,'TScaleTest','小数测试',0,0,0,'frmUserInfo')"));
    account.exec(QStringLiteral("Insert Into TScaleTest Values(1,1.23456,2.00005,1.23456,1.23456,1.23456)"));
    run<TfrmAlterColumnCale>([&](TfrmAlterColumnCale& tool) {
        tick(tool, QStringLiteral("11110029"), QStringLiteral("TScaleTest"));
        // Locating the row has already run showScale, so the box holds the scale the columns were
        // created with.
        EXPECT_EQ(tool.edtScale->text(), QStringLiteral("6"));
        testing_support::saveScreenshot(&tool, QStringLiteral("frmAlterColumnCale"));
        // Only whole numbers are taken; an empty box does nothing.
        script.answer(ui::Answer::Ok, QStringLiteral("您输入的不是整数类型！"));
        // The text is refused and the box emptied, which sets up the next step.
        setScale(tool, QStringLiteral("4.5"));
        EXPECT_TRUE(tool.edtScale->text().isEmpty());
        // With an empty box btnOKClick returns before it shows any message, so no answer is
        // scripted for this click.
        tool.btnOK->click();
        setScale(tool, QStringLiteral("4"));
        // The answer is queued before the click because the message opens while click() is still
        // running.
        script.answer(ui::Answer::Ok, QStringLiteral("修改成功"));
        tool.btnOK->click();
    });
    EXPECT_TRUE(script.allUsed());
    // 1.23456 goes up to 1.2346 because its fifth decimal is 6.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TScaleTest Where Id=1")).toDouble(), 1.2346);
    // 2.00005 lies exactly halfway between two values; the server rounds a numeric half away from
    // zero, to 2.0001.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Price From TScaleTest Where Id=1")).toDouble(), 2.0001);
    // Rate holds 1.23456 in full, although the same value in Qty was rounded.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Rate From TScaleTest Where Id=1")).toDouble(), 1.23456);
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Ratio From TScaleTest Where Id=1")).toDouble(), 1.23456);
    // Two entries are expected, for Qty and Price; the decimal, money and float columns have
    // another xusertype and do not appear.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(b.xscale As varchar) From sysobjects a Left Join SysColumns b On a.id=b.id "
                                            "Where a.Name='TScaleTest' And b.xusertype=108")),
              (QStringList{"4", "4"}));
    // Later writes round to the new scale.
    account.exec(QStringLiteral("Insert Into TScaleTest(Id,Qty) Values(2,9.87654)"));
    account.exec(QStringLiteral("Update TScaleTest Set Price=0.33335 Where Id=1"));
    // The fifth decimal of 9.87654 is 4, so the value goes down to 9.8765.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TScaleTest Where Id=2")).toDouble(), 9.8765);
    // 0.33335 is again a half and goes up to 0.3334.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Price From TScaleTest Where Id=1")).toDouble(), 0.3334);
}

// Uses a scale that the server itself rejects and checks that stored values and column definitions
// stay as they were.
TEST_F(ToolsFixture, ARefusedChangeIsToldWithItsReasonAndChangesNothing)
{
    account.exec(QStringLiteral("Create Table TScaleA (Id int Not Null Primary Key, Qty numeric(18,6) Null)"));
    account.exec(QStringLiteral("Create Table TScaleB (Id int Not Null Primary Key, Qty numeric(18,6) Null)"));
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9001,'TScaleA','甲表',0,0,0,'frmUserInfo')"));
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9002,'TScaleB','乙表',0,0,0,'frmUserInfo')"));
    account.exec(QStringLiteral("Insert Into TScaleA Values(1,1.23456)"));
    account.exec(QStringLiteral("Insert Into TScaleB Values(1,1.23456)"));
    run<TfrmAlterColumnCale>([&](TfrmAlterColumnCale& tool) {
        tick(tool, QStringLiteral("11110029"), QStringLiteral("TScaleA"));
        tick(tool, QStringLiteral("11110029"), QStringLiteral("TScaleB"));
        // The window lets 40 through because it only asks for a whole number; numeric(18,40) fails
        // because a scale cannot exceed its precision.
        setScale(tool, QStringLiteral("40"));   // beyond the precision: the server refuses it for TScaleB
        // Only the fixed start of the message is given, as the server's own reason follows it.
        script.answer(ui::Answer::Ok, QStringLiteral("保存数据失败!原因:"));
        tool.btnOK->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TScaleA")).toDouble(), 1.23456);
    // Both tables are read, so the 6 must still stand for each of them.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(b.xscale As varchar) From sysobjects a Left Join SysColumns b On a.id=b.id "
                                            "Where a.Name In ('TScaleA','TScaleB') And b.xusertype=108")),
              (QStringList{"6", "6"}));
}

// Here the refusal is aimed at one table by name, and the other table is checked for its value,
// its scale and a later write.
TEST_F(ToolsFixture, OneRefusedAlterRollsBackEveryTickedTable)
{
    account.exec(QStringLiteral("Create Table TScaleA (Id int Not Null Primary Key, Qty numeric(18,6) Null)"));
    account.exec(QStringLiteral("Create Table TScaleB (Id int Not Null Primary Key, Qty numeric(18,6) Null)"));
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9001,'TScaleA','甲表',0,0,0,'frmUserInfo')"));
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9002,'TScaleB','乙表',0,0,0,'frmUserInfo')"));
    account.exec(QStringLiteral("Insert Into TScaleA Values(1,1.23456)"));
    account.exec(QStringLiteral("Insert Into TScaleB Values(1,1.23456)"));
    // The server refuses TScaleB's ALTER, after TScaleA's went through.
    account.refuseAlterColumn(QStringLiteral("TScaleB"));
    run<TfrmAlterColumnCale>([&](TfrmAlterColumnCale& tool) {
        tick(tool, QStringLiteral("11110029"), QStringLiteral("TScaleA"));
        tick(tool, QStringLiteral("11110029"), QStringLiteral("TScaleB"));
        // numeric(18,2) is a valid type, so the refusal can come only from the fixture's block on
        // TScaleB, not from the number.
        setScale(tool, QStringLiteral("2"));
        script.answer(ui::Answer::Ok, QStringLiteral("保存数据失败!原因:"));
        tool.btnOK->click();
    });
    EXPECT_TRUE(script.allUsed());
    // At scale 2 this value would read 1.23.
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TScaleA")).toDouble(), 1.23456);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Cast(b.xscale As varchar) From sysobjects a Left Join SysColumns b On a.id=b.id "
                                            "Where a.Name='TScaleA' And b.xusertype=108")).toString(), QStringLiteral("6"));
    // A later write tests the column itself: at scale 2 the new value would be stored as 9.88.
    account.exec(QStringLiteral("Insert Into TScaleA Values(2,9.87654)"));
    EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Qty From TScaleA Where Id=2")).toDouble(), 9.87654);
}
