// The wage items' list and editor as a user drives them: a typed item and a
// calculated one added (its formula written with the buttons, tested, its
// columns and calculation order stored), a formula edited after its test
// tested again at the save, the fixed items refused, an item used by a
// formula refused and a free one deleted with its columns.
#include "payroll/wages/tests/WagesFixture.h"

#include "payroll/wages/WageEntry.h"
#include "payroll/wages/WageItems.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/Screenshots.h"
#include "support/SecondProgram.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <utility>

using namespace wages;
using wages_test::WagesFixture;

namespace {

const char* StatementVariable = "KORVEX_WAGEITEMS_CHILD_SQL";

// The other program: its save of a wage document, in one transaction.
TEST(WageItemsChild, SavesAWageDocument)
{
    testing_support::changeAsSecondProgram(StatementVariable);
}

// Answers as the script does, and runs `meanwhile` once when the message
// holding `text` shows: what another program does while the user reads it.
struct Meanwhile : ui::DialogProvider {
    Meanwhile(ui::DialogProvider& script, QString text, std::function<void()> work)
        : script(script), text(std::move(text)), work(std::move(work)), previous(ui::setDialogProvider(this))
    {
    }
    ~Meanwhile() override { ui::setDialogProvider(previous); }
    ui::Answer message(const ui::MessageRequest& request) override
    {
        if (work && request.text.contains(text))
            std::exchange(work, {})();
        return script.message(request);
    }
    int runModal(QDialog& dialog) override { return script.runModal(dialog); }
    QString chooseFile(const ui::FileRequest& request) override { return script.chooseFile(request); }
    bool openExternal(const QString& target) override { return script.openExternal(target); }

    ui::DialogProvider& script;
    QString text;
    std::function<void()> work;
    ui::DialogProvider* previous;
};

struct WageItemsTest : WagesFixture {
    TfrmGZWageItem* list = nullptr;
    QStringList expected;

    void SetUp() override
    {
        WagesFixture::SetUp();
        list = open<TfrmGZWageItem>();
    }
    TfrmGZWageItemEdit& editor() { return *static_cast<TfrmGZWageItemEdit*>(list->EditForm); }
    void runEditor(const std::function<void(TfrmGZWageItemEdit&)>& body, const std::function<void()>& open)
    {
        script.modal([&](QDialog& frame) {
            for (const QString& text : std::exchange(expected, {}))
                script.answer(ui::Answer::Ok, text);
            frame.show();
            QApplication::setActiveWindow(&frame);
            body(editor());
            return frame.result();
        });
        open();
    }
    void type(TfrmGZWageItemEdit& e, const char* object, const QString& text)
    {
        testing_support::typeInto(e.pnlBody->findChild<ui::DBEdit*>(QString::fromLatin1(object)), text);
    }
    void tickCalc(TfrmGZWageItemEdit& e) { e.pnlBody->findChild<ui::DBCheckBox*>(QStringLiteral("suidbIsCalc"))->click(); }
    QPushButton* button(TfrmGZWageItemEdit& e, const QString& caption)
    {
        for (QPushButton* b : e.tsFormula->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        return nullptr;
    }
    bool goTo(int id)
    {
        return list->dtsBaseData->locate(QStringLiteral("WageItemId"), db::Value(std::int64_t(id)));
    }
};

} // namespace

TEST_F(WageItemsTest, ItemsAreAddedWithTheirColumnsAndFormulasAndDeletedWithThem)
{
    expected << QStringLiteral("保存成功");
    runEditor([&](TfrmGZWageItemEdit& e) {
        EXPECT_FALSE(e.pcMain->isTabVisible(1)) << "no formula page for a typed item";
        type(e, "suidbWageCode", QStringLiteral("J1"));
        type(e, "suidbWageName", QStringLiteral("奖金"));
        // Continued entry would copy the item's key and column into the next one.
        e.suichkContinue->setChecked(true);
        testing_support::saveScreenshot(&e, QStringLiteral("frmGZWageItemEdit"));
        e.suibtSave->click();
        EXPECT_FALSE(e.isVisible()) << "the editor closes after its save, the box ticked or not";
    }, [&] { list->bAddClick(); });
    EXPECT_EQ(text("Select SFieldName+':'+Convert(varchar(5),WageItemId) From GZWageItem Where WageName='奖金'"), QStringLiteral("User1:100"));
    EXPECT_EQ(number("Select Count(*) From dbo.syscolumns Where id=object_id(N'[dbo].[GZWageOrderDetail]') And [name]='User1'"), 1);
    runTimeColumns.emplace();   // from here the statements name the new column

    // A calculated item: 如果 奖金>100 则 奖金*2 否则 奖金 结束, written with the buttons.
    expected << QStringLiteral("公式错误：请以 User2= 开始") << QStringLiteral("公式正确") << QStringLiteral("保存成功");
    runEditor([&](TfrmGZWageItemEdit& e) {
        type(e, "suidbWageCode", QStringLiteral("J2"));
        type(e, "suidbWageName", QStringLiteral("加班费"));
        tickCalc(e);
        ASSERT_TRUE(e.pcMain->isTabVisible(1));
        e.pcMain->setCurrentIndex(1);
        EXPECT_EQ(e.txtSql->toPlainText(), QStringLiteral("加班费="));
        e.txtSql->setPlainText(QStringLiteral("奖金=1"));
        button(e, QStringLiteral("检测"))->click();   // another item's column
        e.txtSql->setPlainText(QStringLiteral("加班费="));
        e.txtSql->moveCursor(QTextCursor::End);
        button(e, QStringLiteral("如果...否则..."))->click();
        EXPECT_EQ(e.txtSql->toPlainText(), QStringLiteral("加班费=如果    则  \n \n否则 \n \n结束"));
        e.txtSql->setPlainText(QStringLiteral("加班费=如果 奖金>100 则 奖金*2 否则 奖金 结束"));
        testing_support::saveScreenshot(&e, QStringLiteral("frmGZWageItemEdit_formula"));
        button(e, QStringLiteral("检测"))->click();
        e.txtSql->setPlainText(QStringLiteral("加班费=如果 奖金>100 则 奖金*3 否则 奖金 结束"));   // edited after the test
        e.suibtSave->click();
    }, [&] { list->bAddClick(); });
    EXPECT_EQ(text("Select EXPR From GZWageItem Where WageName='加班费'"),
              QStringLiteral("User2= CASE WHEN  User1>100  THEN  User1*3  ELSE  User1  END ")) << "tested again at the save";
    EXPECT_EQ(number("Select CALCID From GZWageItem Where WageName='加班费'"), 1);
    EXPECT_EQ(number("Select Count(*) From dbo.syscolumns Where id=object_id(N'[dbo].[TextGX]') And [name]='User2'"), 1);

    ASSERT_TRUE(goTo(1));
    expected.clear();
    script.answer(ui::Answer::Ok, QStringLiteral("固定工资项目,不能修改"));
    list->bEditClick();
    script.answer(ui::Answer::Ok, QStringLiteral("固定工资项目,不能删除"));
    list->bDeleteOrderClick();
    ASSERT_TRUE(goTo(100));
    script.answer(ui::Answer::Ok, QStringLiteral("该工资项目已经被(加班费)公式引用,不能删除"));
    list->bDeleteOrderClick();

    ASSERT_TRUE(goTo(101));
    script.answer(ui::Answer::No, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(number("Select Count(*) From GZWageItem Where WageItemId=101"), 1) << "No keeps it";
    ASSERT_TRUE(goTo(101));
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(number("Select Count(*) From GZWageItem Where WageItemId=101"), 0);
    EXPECT_EQ(number("Select Count(*) From dbo.syscolumns Where id=object_id(N'[dbo].[GZWageOrderDetail]') And [name]='User2'"), 0);
    EXPECT_EQ(number("Select Count(*) From dbo.syscolumns Where id=object_id(N'[dbo].[TextGX]') And [name]='User2'"), 0);
    testing_support::saveScreenshot(list, QStringLiteral("frmGZWageItem"));
    EXPECT_TRUE(script.allUsed());
}

// An item made while the program runs has its column in the wage entry
// opened next, though the entry ran its statements before the item was made.
TEST_F(WageItemsTest, TheWageEntryOpenedAfterAnItemWasMadeShowsItsColumn)
{
    const auto opened = [&] {
        auto* entry = openByName<TfrmGZInert>(QStringLiteral("TfrmGZInert"));
        EXPECT_NE(entry, nullptr);
        if (entry)
            entry->bAdd->trigger();
        return entry;
    };
    const auto shows = [](TfrmGZInert* entry, const QString& title) {
        for (const ui::GridColumn& column : entry->dbgDetail->columnsInViewOrder())
            if (column.visible && column.title == title)
                return entry->dtsDetail->fieldIndex(column.fieldName) >= 0;
        return false;
    };
    TfrmGZInert* before = opened();
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(shows(before, QStringLiteral("奖金")));
    delete ui::subWindowOf(before);
    testing_support::settle();

    expected << QStringLiteral("保存成功");
    runEditor([&](TfrmGZWageItemEdit& e) {
        type(e, "suidbWageCode", QStringLiteral("J1"));
        type(e, "suidbWageName", QStringLiteral("奖金"));
        e.suibtSave->click();
    }, [&] { list->bAddClick(); });
    runTimeColumns.emplace();   // from here the statements name the new column

    TfrmGZInert* after = opened();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(shows(after, QStringLiteral("奖金"))) << "the column and its field";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WageItemsTest, AWageDocumentSavedWhileTheDeleteIsAskedKeepsTheItem)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("奖金"), 0);
    list->OpenList(list->ListCondition);
    ASSERT_TRUE(goTo(100));
    // Nothing holds the item when the delete reads its refusals; another
    // program saves a wage document with a value in it before the answer.
    Meanwhile otherProgram(script, QStringLiteral("确实要删除该资料吗？"), [&] {
        testing_support::SecondProgram child(
            account, "WageItemsChild.SavesAWageDocument",
            {{StatementVariable, QStringLiteral("Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,RePayName,Amount) "
                                                "Values('GZ9','2024-03-05','A1','现金',150);"
                                                "Insert Into GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,User1,Truepayamt) "
                                                "Values('GZ9',1,'E1',150,150)")}});
        ASSERT_TRUE(child.finished(60000));
    });
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    script.answer(ui::Answer::Ok, QStringLiteral("该工资项目已经引用,不能删除"));
    list->bDeleteOrderClick();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(number("Select Count(*) From GZWageItem Where WageItemId=100"), 1);
    EXPECT_EQ(number("Select User1 From GZWageOrderDetail Where OrderNo='GZ9'"), 150) << "the document keeps its value";
}
