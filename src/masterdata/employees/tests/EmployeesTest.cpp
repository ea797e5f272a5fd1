// The employee list and editor on a real account: a new employee's defaults
// and department, code numbering, the shop assistant's checks with their
// texts, the counter groups of the chosen shop, and the department picked in
// the tree handed over once.

#include "common/ProcessValues.h"
#include "forms/CategoryTree.h"
#include "forms/TypeBase.h"
#include "masterdata/employees/EmployeeEdit.h"
#include "masterdata/employees/EmployeeInfo.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "masterdata/lookups/RecordChoice.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <utility>

using employees::TfrmEmployeeEdit;
using employees::TfrmEmployeeInfo;
using testing_support::FormFixture;
using testing_support::settle;
using testing_support::typeInto;

namespace {

// Opens the employee list over a small set of departments, shops and counter groups. The rows are
// inserted before the list is created, so they are there when it first loads.
struct EmployeesFixture : FormFixture {
    TfrmEmployeeInfo* list = nullptr;

    void SetUp() override
    {
        FormFixture::SetUp();
        // 一车间 lies under 生产部 through ParentNo, and its AutoCode is the parent's followed by its
        // own number. The other two have parent 0 and so appear directly below the top node.
        for (const char* row : {"('111100001','01','生产部','0','111100001')",
                                "('111100002','0101','一车间','111100001','111100001111100002')",
                                "('111100003','02','销售部','0','111100003')"})
            account.exec(QStringLiteral("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName,ParentNo,AutoCode) "
                                        "Values") + QString::fromUtf8(row));
        // S1 gets one counter group and S2 two, so a list narrowed to S2 differs from both the
        // full three and the list for S1.
        account.exec(QStringLiteral("Insert Into QTShop(ShopNo,ShopCode,ShopNAme) Values('S1','01','一号店')"));
        account.exec(QStringLiteral("Insert Into QTShop(ShopNo,ShopCode,ShopNAme) Values('S2','02','二号店')"));
        account.exec(QStringLiteral("Insert Into QTShopTem(ShopTemNo,ShopTemCode,ShopTemName,ShopNo) Values('T1','01','化妆品柜','S1')"));
        account.exec(QStringLiteral("Insert Into QTShopTem(ShopTemNo,ShopTemCode,ShopTemName,ShopNo) Values('T2','02','服装柜','S2')"));
        account.exec(QStringLiteral("Insert Into QTShopTem(ShopTemNo,ShopTemCode,ShopTemName,ShopNo) Values('T3','03','鞋柜','S2')"));
        // Employee 007 is flagged as a shop assistant but has no shop or counter group, so saving
        // him unchanged must be refused. His code also fixes the next free number at 008.
        account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,DepartmentNo,QTEmployeeFlag) "
                                    "Values('111100001','007','王导购','111100003',1)"));
        list = new TfrmEmployeeInfo;
        list->Open();
    }

    // The cast holds because the list's editor is a TfrmEmployeeEdit. Call it only while the
    // editor is open, as runEditor does.
    TfrmEmployeeEdit& editor() { return *static_cast<TfrmEmployeeEdit*>(list->EditForm); }
    // The messages the body expects, in order, are queued once the editor shows.
    QStringList expected;
    // The script is registered first and open is called last, because opening a modal editor does
    // not return until it closes. The body therefore runs from inside that call.
    void runEditor(const std::function<void(TfrmEmployeeEdit&)>& body, const std::function<void()>& open)
    {
        script.modal([&](QDialog& frame) {
            // The exchange empties expected while reading it, so a second run in the same test
            // does not queue old messages again.
            for (const QString& text : std::exchange(expected, {}))
                script.answer(ui::Answer::Ok, text);
            frame.show();
            // Keyboard focus goes to widgets of the active window, so the frame is activated
            // before the body types or sets focus.
            QApplication::setActiveWindow(&frame);
            body(editor());
            return frame.result();
        });
        open();
    }
    static QStringList items(QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(EmployeesFixture, NewEmployeesAreSalesmenInAttendanceInTheDepartmentClickedLastAndNumbered)
{
    ui::subWindowOf(list)->setGeometry(0, 0, 900, 460);
    QTreeWidgetItem* top = list->tvType->topLevelItem(0);
    ASSERT_EQ(top->text(0), QStringLiteral("部门"));
    // Only 生产部 and 销售部 sit at this level; a third child would mean the workshop was not placed
    // under its parent.
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->child(0)->text(0), QStringLiteral("一车间"));
    EXPECT_TRUE(top->child(0)->isExpanded());
    // Nobody works in the workshop, as 007 belongs to 销售部, so the list is empty. The click also
    // makes it the preset for new employees.
    list->TypeTreeClick(top->child(0)->child(0));
    EXPECT_TRUE(list->dtsBaseData->isEmpty());
    // Lists everyone, here just 007, and must leave the workshop as the preset; the editor below
    // is expected to show it.
    list->TypeTreeClick(top);
    EXPECT_EQ(list->dtsBaseData->recordCount(), 1);
    testing_support::saveScreenshot(list, QStringLiteral("frmEmployeeInfo"));

    // The first save is refused for the missing name, the second succeeds. Messages must be queued
    // in the order they appear.
    expected << QStringLiteral("员工姓名不能为空");
    expected << QStringLiteral("保存成功");
    runEditor([&](TfrmEmployeeEdit& e) {
        EXPECT_TRUE(e.chkCounterman->isChecked());
        EXPECT_TRUE(e.chkKq->isChecked());
        EXPECT_FALSE(e.chkQTEmployee->isVisible());
        EXPECT_FALSE(e.cbxShop->isVisible());
        EXPECT_EQ(e.edtDepartment->text(), QStringLiteral("一车间"));
        EXPECT_EQ(e.cbxShopTem->count(), 3) << "every counter group at opening";
        testing_support::saveScreenshot(&e, QStringLiteral("frmEmployeeEdit"));
        // Saved with the name still blank. The code is blank too but draws no message, because
        // CheckInputs numbers it first.
        e.suibtSave->click();
        typeInto(e.edtName, QStringLiteral("李四"));
        e.cbxSex->setCurrentText(QStringLiteral("女"));
        e.cbxDiploma->setCurrentText(QStringLiteral("大专"));
        e.suibtSave->click();
    }, [this] { list->bAddClick(); });
    // The final 110 reads salesman 1, attendance 1, stopped 0; the last comes from FillDefaults,
    // as the test never touches that box. The parts are joined with +, where a null would normally
    // make the whole result null, so the match also shows that each part was stored.
    EXPECT_EQ(account.column(QStringLiteral("Select EmployeeCode+'|'+EmployeeName+'|'+DepartmentNo+'|'+Sex+'|'+Diploma+'|'+"
                                            "Cast(Cast(CountermanFlag As int) As varchar)+Cast(Cast(IsKq As int) As varchar)+"
                                            "Cast(Cast(StopFlag As int) As varchar) From JBEmployee Where EmployeeName='李四'")),
              QStringList{QStringLiteral("008|李四|111100002|女|大专|110")})
        << "the next three-digit code after 007";
}

TEST_F(EmployeesFixture, ShopAssistantsNeedTheirShopAndCounterGroupOfThatShop)
{
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("EmployeeCode"), db::Value(QStringLiteral("007"))));
    // Each save gets one step further: no shop, then a shop without a group, then both.
    expected << QStringLiteral("导购员所属店不能为空");
    expected << QStringLiteral("导购员所属柜组不能为空");
    expected << QStringLiteral("保存成功");
    runEditor([&](TfrmEmployeeEdit& e) {
        e.suibtSave->click();
        // Changing the index in code emits the same signal as a user's choice, so cbxShopChange
        // runs here and narrows the groups before the next line reads them.
        e.cbxShop->setCurrentIndex(e.cbxShop->findText(QStringLiteral("二号店")));
        EXPECT_EQ(items(e.cbxShopTem), (QStringList{QStringLiteral("服装柜"), QStringLiteral("鞋柜")}));
        // The reload left no group selected, so this save passes the shop check and stops at the
        // counter group.
        e.suibtSave->click();
        e.cbxShopTem->setCurrentIndex(e.cbxShopTem->findText(QStringLiteral("鞋柜")));
        e.suibtSave->click();
    }, [this] { list->bEditClick(); });
    EXPECT_EQ(script.messageTexts().size(), 3);
    // The stored values are the numbers S2 and T3, though the choices were made by name.
    EXPECT_EQ(account.column(QStringLiteral("Select ShopNo+'|'+ShopTemNo From JBEmployee Where EmployeeCode='007'")),
              QStringList{QStringLiteral("S2|T3")});
}

TEST_F(EmployeesFixture, PickedDepartmentIsTaken)
{
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("EmployeeCode"), db::Value(QStringLiteral("007"))));
    script.modal([&](QDialog& frame) {
        frame.show();
        auto& e = editor();
        // Nested inside the outer script because the department dialog opens on top of the editor.
        // It has to be registered before the button is clicked, since that click blocks until the
        // dialog closes.
        script.modal([&](QDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            auto* tree = dialog.findChild<forms::TfrmTypeBase*>();
            QTreeWidgetItem* production = forms::topNode(tree->suitreeBase)->child(0);
            EXPECT_EQ(production->text(0), QStringLiteral("生产部"));
            // Double-clicking 一车间, the only child of 生产部, is the pick; the editor then receives
            // its number and name.
            tree->TreeDblClick(production->child(0));
            return QDialog::Accepted;
        });
        e.btnDepartment->click();
        EXPECT_EQ(e.edtDepartment->text(), QStringLiteral("一车间"));
        // 007 is a shop assistant, so without a shop and group the save would be refused. The shop
        // must be set first, because changing it reloads the groups.
        e.cbxShop->setCurrentIndex(0);
        e.cbxShopTem->setCurrentIndex(0);
        script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
        e.suibtSave->click();
        return frame.result();
    });
    list->bEditClick();
    // The employee started in 111100003, so this value can only come from the pick.
    EXPECT_EQ(account.scalar(QStringLiteral("Select DepartmentNo From JBEmployee Where EmployeeCode='007'")).toString(),
              QStringLiteral("111100002"));
}

// Letters typed into a number box are refused by its caption once the clerk
// has finished, the value kept; dates are picked in a date edit, and a
// number its column cannot hold stops the save with the box's caption named:
// nothing is saved then, and the typed text stays to be corrected.
TEST_F(EmployeesFixture, BadInputIsRefusedAtTheBoxAndNothingIsSaved)
{
    ASSERT_TRUE(list->dtsBaseData->locate(QStringLiteral("EmployeeCode"), db::Value(QStringLiteral("007"))));
    // Clearing the flag keeps the shop checks out of this test, and the known age and wage are
    // what the refused entries must fall back to.
    account.exec(QStringLiteral("Update JBEmployee Set QTEmployeeFlag=0,Age=30,Wage=1000 Where EmployeeCode='007'"));
    // The first two messages come when a box is left, the next two from refused saves, and the
    // last from the save that succeeds.
    expected << QStringLiteral("“年龄”只能输入整数，“abc”不是整数。");
    expected << QStringLiteral("“工资”只能输入数字，“1000.00x5”不是数字。");
    expected << QStringLiteral("年龄的值“99999999999”无法保存，请重新输入！");
    expected << QStringLiteral("工资的值“12345678901234567890”无法保存，请重新输入！");
    expected << QStringLiteral("保存成功");
    runEditor([&](TfrmEmployeeEdit& e) {
        auto* age = e.findChild<ui::DBEdit*>(QStringLiteral("edtAge"));
        auto* wage = e.findChild<ui::DBEdit*>(QStringLiteral("edtWage"));
        auto* birthDay = e.findChild<ui::DBDateEdit*>(QStringLiteral("edtBirthDay"));
        ASSERT_TRUE(age && wage && birthDay);

        age->setFocus();
        // With everything selected, the letters replace the 30, which is why the message quotes
        // just abc.
        age->selectAll();
        testing_support::typeKeys(age, QStringLiteral("abc"));
        // Typing alone does not finish an edit, so the signal a user causes with Enter or by
        // leaving the box is sent by hand.
        emit age->editingFinished();
        EXPECT_EQ(age->text(), QStringLiteral("30")) << "letters are refused, the age kept";
        wage->setFocus();
        // The cursor goes to the end so that x5 is appended; the message quotes 1000.00x5, while
        // the text put back reads 1000.
        wage->setCursorPosition(wage->text().size());
        testing_support::typeKeys(wage, QStringLiteral("x5"));
        emit wage->editingFinished();
        EXPECT_EQ(wage->text(), QStringLiteral("1000")) << "the wage kept";

        e.edtName->setFocus();
        // All digits, so it passes as a whole number while typing, but it exceeds 2147483647, the
        // largest 32-bit integer, and is refused only on saving.
        typeInto(age, QStringLiteral("99999999999"));
        e.suibtSave->click();
        EXPECT_EQ(age->text(), QStringLiteral("99999999999")) << "the refused text stays to be corrected";
        age->clear();
        // The age is put right before the wage is spoiled, so the next save has exactly one value
        // to refuse.
        typeInto(age, QStringLiteral("31"));
        wage->clear();
        typeInto(wage, QStringLiteral("12345678901234567890"));
        e.suibtSave->click();
        wage->clear();
        typeInto(wage, QStringLiteral("2500.5"));

        birthDay->setDate(QDate(1990, 2, 28));
        testing_support::saveScreenshot(&e, QStringLiteral("frmEmployeeEdit-dates"));
        e.suibtSave->click();
    }, [this] { list->bEditClick(); });
    EXPECT_EQ(script.messageTexts().size(), 5);
    // Style 120 writes a date as year-month-day followed by the time, and varchar(10) keeps only
    // the date. The wage typed as 2500.5 comes back with two decimals, as 2500.50.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(Age As varchar)+'|'+Cast(Wage As varchar)+'|'+"
                                            "Convert(varchar(10),BirthDay,120) From JBEmployee Where EmployeeCode='007'")),
              QStringList{QStringLiteral("31|2500.50|1990-02-28")});
}
