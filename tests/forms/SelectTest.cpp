// The picker base on a real account, through a supplier picker: presets and
// searches (typed text bound, % and _ keeping their meaning), the lower-case
// "where" rule, the category tree, choosing, and add and edit under the
// edited list's rights.

#include "BaseDemoForms.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using forms_test::TfrmDemoSelectSupplier;
using forms_test::TfrmDemoSupplierEdit;
using forms_test::typeInto;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// Supplies four suppliers in two categories, chosen so that a search by code, by name or by
// category gives a different set. The tests set a picker's fields first, then call show(), whose
// body acts as the user; what was chosen is read from the picker afterwards.
struct PickerFixture : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        // Both categories have parent '0', so they appear side by side under the tree's single top
        // item, 001 first and 002 second.
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('11110001','001','原料','0','11110001')"));
        account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                    "Values('11110002','002','外协','0','11110002')"));
        // Each row has its purpose. S02 carries a quote in its name, doubled only for SQL. K_1 has
        // an underscore in its code and "S0" in its name, so it is found by name but not by code.
        // S04 is stopped. The keys end at 1111000004, which the test that adds a supplier counts
        // on.
        const char* suppliers[] = {
            "'1111000001','S01','华东钢材','11110001',0",
            "'1111000002','S02','O''Brien 五金','11110002',0",
            "'1111000003','K_1','钢S0件','11110002',0",
            "'1111000004','S04','停用的供应商','11110001',1",
        };
        // The whole list of values goes in as ready-made SQL, so quotes within a text have to be
        // doubled in the table above.
        for (const char* s : suppliers)
            account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo,StopFlag) "
                                        "Values(%1)").arg(QString::fromUtf8(s)));
    }

    // Gives the supplier codes now in the picker's list, sorted so that a comparison does not
    // depend on the order the query returns. A list that was not opened gives an empty result, the
    // same as one without rows.
    static QStringList codes(TfrmDemoSelectSupplier& picker)
    {
        QStringList out;
        db::DataSet* rows = picker.dtsSelect;
        if (!rows->isOpen())
            return out;
        for (int r = 0; r < rows->recordCount(); ++r)
            out << rows->displayText(r, rows->fieldIndex(QStringLiteral("SupplierCode")));
        out.sort();
        return out;
    }

    // Shows the picker modally; body runs while it is shown.
    void show(TfrmDemoSelectSupplier& picker, ScriptedDialogs& script,
              const std::function<void(QDialog&)>& body = [](QDialog&) {})
    {
        // Capturing by reference works because ShowModal below runs the callback before it
        // returns, while body and the picker still exist.
        script.modal([&](QDialog& frame) {
            frame.show();
            // Keyboard focus is reported only inside the active window, so hasFocus() in the tests
            // needs this.
            QApplication::setActiveWindow(&frame);
            body(frame);
            // Hands back whatever the body's clicks have set; a body that closes nothing ends as
            // rejected.
            return frame.result();
        });
        picker.ShowModal();
    }
};

} // namespace

// Runs a table of presets, each with a picker of its own, and compares the list, the search box
// and the kind of search with what a user should find on opening.
TEST_F(PickerFixture, PresetTextsNarrowTheFirstList)
{
    struct Case {
        const char* code;
        const char* name;
        QStringList expected;
        const char* box;
        const char* kind;
    };
    // With both texts given, a row matches on either one: "S0" finds S01 and S02 by code and K_1
    // by its name. The box shows the code text when there is one and the name text otherwise, and
    // the kind follows the same choice; with both empty it is the search by code. "O'B" matches no
    // code and finds S02 through its name.
    const Case cases[] = {
        {"S0", "", {"S01", "S02"}, "S0", "按编号查询"},
        {"", "钢", {"K_1", "S01"}, "钢", "按名称查询"},
        {"S0", "S0", {"K_1", "S01", "S02"}, "S0", "按编号查询"},   // code or name
        {"", "", {"K_1", "S01", "S02"}, "", "按编号查询"},         // stopped suppliers are not offered
        {"O'B", "O'B", {"S02"}, "O'B", "按编号查询"},              // a quote is text, not SQL
        {"K_", "", {"K_1"}, "K_", "按编号查询"},                   // _ stands for any one character
        {"S%1", "", {"S01"}, "S%1", "按编号查询"},                 // % for any run of them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.name);
        TfrmDemoSelectSupplier picker;
        // The presets are read when the picker opens, so they are set before show().
        picker.CodeText = QString::fromUtf8(c.code);
        picker.NameText = QString::fromUtf8(c.name);
        ScriptedDialogs script;
        show(picker, script, [&](QDialog&) {
            EXPECT_EQ(codes(picker), c.expected);
            EXPECT_EQ(picker.edtKey->text(), QString::fromUtf8(c.box));
            EXPECT_EQ(picker.cbxKind->currentText(), QString::fromUtf8(c.kind));
            // The focus starts in the list, so the arrow keys and Enter work at once without a
            // click.
            EXPECT_TRUE(picker.dbgSelect->hasFocus());
        });
        // Closing without a choice must leave the outcome empty, or a caller could take over a
        // supplier nobody picked.
        EXPECT_FALSE(picker.Selected);
        EXPECT_TRUE(picker.SelectedKey.isEmpty() && picker.SelectedCode.isEmpty() && picker.SelectedName.isEmpty());
    }
}

// One session in a single picker: search, browse the tree, try to choose from an empty list, then
// choose. The order matters, since each step starts from the list the previous one left.
TEST_F(PickerFixture, SearchingTheTreeAndChoosing)
{
    TfrmDemoSelectSupplier picker;
    ScriptedDialogs script;
    show(picker, script, [&](QDialog& frame) {
        testing_support::saveScreenshot(&frame, QStringLiteral("frmSelectSupplier"));
        typeInto(picker.edtKey, QStringLiteral("钢"));
        // Index 1 is the search by name and index 0 the search by code.
        picker.cbxKind->setCurrentIndex(1);
        // sendEvent delivers at once and does not take ownership, so one event on the stack serves
        // here for the box and later for the grid.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(picker.edtKey, &enter);
        EXPECT_EQ(codes(picker), (QStringList{"K_1", "S01"})) << "Enter in the box searches";

        QTreeWidgetItem* top = picker.tvType->topLevelItem(0);
        // In a lambda without a return value a failed ASSERT leaves only the lambda; the checks
        // after show() still run.
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->childCount(), 2);
        // Item 1 is category 11110002, with S02 and K_1. S02 does not contain the text searched
        // for before, so its presence shows that the search was dropped.
        picker.TypeTreeClick(top->child(1));
        EXPECT_EQ(codes(picker), (QStringList{"K_1", "S02"})) << "the whole category, not its intersection with the search";
        picker.TypeTreeClick(top);
        // The top item stands for every category: the three suppliers in use, without the stopped
        // one.
        EXPECT_EQ(codes(picker).size(), 3);

        // A text that matches nothing empties the list for the click on choose that follows.
        typeInto(picker.edtKey, QStringLiteral("nothing-like-this"));
        picker.btnQuery->click();
        picker.btnSelect->click();
        EXPECT_TRUE(frame.isVisible()) << "choosing on an empty list keeps the picker open";

        typeInto(picker.edtKey, QStringLiteral("S02"));
        picker.cbxKind->setCurrentIndex(0);
        picker.btnQuery->click();
        picker.dbgSelect->setFocus();
        // The search has left S02 as the only row, so Enter in the grid chooses it and closes the
        // picker.
        QApplication::sendEvent(picker.dbgSelect, &enter);
    });
    EXPECT_TRUE(picker.Selected);
    EXPECT_EQ(picker.SelectedKey, QStringLiteral("1111000002"));
    EXPECT_EQ(picker.SelectedCode, QStringLiteral("S02"));
    // The quote comes back single: it was doubled only in the SQL that stored it.
    EXPECT_EQ(picker.SelectedName, QStringLiteral("O'Brien 五金"));
}

TEST_F(PickerFixture, TheLowerCaseWhereRule)
{
    // A template whose "%s" stands in a lower-case where of a derived table
    // gets an outer " where 1=1 " for the search to attach to.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLSelectDerived','派生','资料选择',"
                                "'Select * From (Select SupplierNo,SupplierCode,SupplierName From JBSupplier where %s) t')"));
    // One field row is enough here, marking SupplierNo as the key; the codes are read from the
    // data set and not from the grid's columns.
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                "Values('SQLSelectDerived',1,'SupplierNo','序号',80,1,1,0,1,'序号',80,1)"));
    TfrmDemoSelectSupplier picker;
    picker.DataNo = QStringLiteral("SQLSelectDerived");
    // Without a category table the picker works without its tree, which this derived table could
    // not serve, as it has no category column.
    picker.TypeTable.clear();
    picker.CodeText = QStringLiteral("S0");
    // Combined with the preset: "S0" fits S01, S02 and S04, and this condition takes out S01. The
    // stopped S04 stays, as this template does not deliver StopFlag.
    picker.ExtraWhere = QStringLiteral("SupplierNo<>'1111000001'");
    ScriptedDialogs script;
    show(picker, script, [&](QDialog&) { EXPECT_EQ(codes(picker), (QStringList{"S02", "S04"})); });
    // The condition that is true for any row lets the search be attached as a further condition,
    // outside the derived table.
    EXPECT_TRUE(picker.SelectSql.endsWith(QStringLiteral(" where 1=1 ")));
    EXPECT_FALSE(picker.tvType->isVisible());
}

// A user without rights is refused on both buttons; then the add right is granted while the picker
// is still open, and the same button opens the editor.
TEST_F(PickerFixture, AddAndEditAskTheEditedListsRights)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    // Logs in as the new user before the picker is made, so its right checks concern op2.
    account.login(QStringLiteral("op2"));
    TfrmDemoSelectSupplier picker;
    ScriptedDialogs script;
    show(picker, script, [&](QDialog&) {
        // The buttons stay enabled without the right; the refusal comes on the click.
        EXPECT_TRUE(picker.btnAdd->isEnabled());
        EXPECT_TRUE(picker.btnEdit->isEnabled());
        // The answer must be waiting before the click, because the message box opens inside
        // click(). The text given is the one the box has to show.
        script.answer(ui::Answer::Ok, QStringLiteral("对不起，你没有权限使用该功能！"));
        picker.btnAdd->click();
        script.answer(ui::Answer::Ok, QStringLiteral("对不起，你没有权限使用该功能！"));
        picker.btnEdit->click();

        // With the add right the editor opens in add mode on the edited list's template.
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000002','002')"));
        // The right was inserted just above with the picker open, so the next click must look it
        // up afresh instead of using what was known at opening.
        script.modal([&](QDialog& frame) {
            frame.show();
            // The cast relies on the demo picker making this type of editor; EditForm itself is
            // declared more generally.
            auto& editor = *static_cast<TfrmDemoSupplierEdit*>(picker.EditForm);
            EXPECT_EQ(editor.EditMode, forms::TfrmRootSet::AddMode);
            EXPECT_EQ(editor.RecordTable, QStringLiteral("jbsupplier"));
            typeInto(editor.edtCode, QStringLiteral("S09"));
            typeInto(editor.edtName, QStringLiteral("从选择窗新增"));
            // Queued from within the running callback, as the message appears while the editor is
            // still open.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
            return frame.result();
        });
        picker.btnAdd->click();
        // The three suppliers in use plus the new S09.
        EXPECT_EQ(codes(picker).size(), 4) << "the list is read again";
    });
    // The key is the one after the highest seeded key, 1111000004.
    EXPECT_EQ(account.column(QStringLiteral("Select SupplierNo From JBSupplier Where SupplierCode='S09'")),
              QStringList{"1111000005"});
}

// Uses a template over another table to show two things: an empty key field is taken from the
// template, and a row marked by SysFlag cannot be edited.
TEST_F(PickerFixture, AShippedRowIsNotChanged)
{
    // SysFlag has to be among the selected fields, since the picker judges the row by what the
    // template delivers.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLSelectAccount','账户','资料选择',"
                                "'Select AccSubjectNo,AccSubjectCode,AccSubjectName,SysFlag From JBAccountDetail Where %s')"));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                "Values('SQLSelectAccount',1,'AccSubjectNo','序号',80,1,1,0,1,'序号',80,1)"));
    TfrmDemoSelectSupplier picker;
    picker.DataNo = QStringLiteral("SQLSelectAccount");
    picker.EditDataNo.clear();
    // Left empty on purpose, so the picker has to take the field marked with KeyFlag 1 in the row
    // inserted above, AccSubjectNo.
    picker.KeyField.clear();
    picker.CodeField = QStringLiteral("AccSubjectCode");
    picker.NameField = QStringLiteral("AccSubjectName");
    picker.TypeTable.clear();
    ScriptedDialogs script;
    show(picker, script, [&](QDialog&) {
        EXPECT_EQ(picker.KeyField, QStringLiteral("AccSubjectNo")) << "the template's key";
        script.answer(ui::Answer::Ok, QStringLiteral("系统默认，不能修改"));
        // No row is chosen first, so the click acts on the row the list stands on after opening.
        picker.btnEdit->click();
    });
}

// Checks the order of the two refusals and the name that counts: the user's right comes before the
// row's flag, and a column called SystemFlag does not protect a row.
TEST_F(PickerFixture, EditAsksTheRightFirstAndRefusesOnlyASysFlagRow)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    // Two templates of suppliers; S04 carries 1 in the flag column each names.
    for (const char* flag : {"SysFlag", "SystemFlag"}) {
        const QString dataNo = QStringLiteral("SQLSelect") + QLatin1String(flag);
        // arg() replaces only %1 and %2; the %s is left alone and stays in the stored template for
        // the picker. StopFlag is renamed to the flag under test, so S04 delivers 1 in it and the
        // other suppliers 0.
        account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('%1','供应商','资料选择',"
                                    "'Select a.SupplierNo,a.SupplierCode,a.SupplierName,a.StopFlag As %2 From JBSupplier a Where %s')")
                         .arg(dataNo, QLatin1String(flag)));
        // KeyFlag is 0 here, so the template names no key and the picker's own key field applies.
        account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                    "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                    "Values('%1',1,'SupplierCode','编号',80,1,1,0,0,'编号',80,1)")
                         .arg(dataNo));
    }
    // The first case meets both obstacles, no right and a flagged row, and must show the message
    // about the right. The second removes the first obstacle, and the third also the second, so
    // the editor opens.
    const struct {
        const char* dataNo;
        const char* userCode;   // "": the administrator
        const char* refusal;    // null: the editor opens on the row
    } cases[] = {
        {"SQLSelectSysFlag", "op2", "对不起，你没有权限使用该功能！"},
        {"SQLSelectSysFlag", "", "系统默认，不能修改"},
        {"SQLSelectSystemFlag", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dataNo) + " " + c.userCode);
        account.login(QString::fromLatin1(c.userCode));
        TfrmDemoSelectSupplier picker;
        picker.DataNo = QString::fromLatin1(c.dataNo);
        picker.TypeTable.clear();
        ScriptedDialogs script;
        show(picker, script, [&](QDialog&) {
            // Editing acts on the current row, so the flagged supplier is made current first.
            ASSERT_TRUE(picker.dtsSelect->locate(QStringLiteral("SupplierCode"), db::Value(QStringLiteral("S04"))));
            if (c.refusal)
                script.answer(ui::Answer::Ok, QString::fromUtf8(c.refusal));
            else
                script.modal([&](QDialog& frame) {
                    frame.show();
                    EXPECT_EQ(picker.EditForm->EditMode, forms::TfrmRootSet::ChangeMode);
                    EXPECT_EQ(picker.EditForm->KeyValue, QStringLiteral("1111000004"));
                    // Drops the editor's pending changes before it closes, so the supplier stays
                    // as stored.
                    picker.EditForm->dtsBaseInfo->cancelBatch();
                    return 0;
                });
            picker.btnEdit->click();
        });
        // Without this check a click that opened nothing at all would pass unnoticed.
        EXPECT_TRUE(script.allUsed());
    }
}

// The edited list's template is text an operator stored: one that would
// write is refused where the picker fetches it for 修 改, the editor reads the
// record through the picker's own template, and nothing is written.
TEST_F(PickerFixture, AnEditTemplateThatWritesIsRefusedAndWritesNothing)
{
    // Appends a second statement to the stored template. The quotes are doubled because the text
    // is itself inside an SQL string; once stored they are single.
    account.exec(QStringLiteral("Update XTSqlData Set DataSql=DataSql+'; Insert Into XTUserLog(UserNo,ActionContent) "
                                "Values(''x'',''HACKED-BY-TEMPLATE'')' Where DataNo='SQLSupplier'"));
    TfrmDemoSelectSupplier picker;
    ScriptedDialogs script;
    show(picker, script, [&](QDialog&) {
        ASSERT_TRUE(picker.dtsSelect->locate(QStringLiteral("SupplierCode"), db::Value(QStringLiteral("S01"))));
        // Both are queued before the click and used in this order: the refusal is answered first,
        // then the editor opens all the same.
        script.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
        script.modal([&](QDialog& frame) {
            frame.show();
            // The name shows that the editor did read the right record, even though the edited
            // list's template was refused.
            EXPECT_EQ(picker.EditForm->dtsBaseInfo->fieldByName(QStringLiteral("SupplierName")).asString(),
                      QStringLiteral("华东钢材"));
            picker.EditForm->dtsBaseInfo->cancelBatch();
            return 0;
        });
        picker.btnEdit->click();
    });
    EXPECT_TRUE(script.allUsed());
    // The appended insert would have left a row with this text in the log, so a count of 0 proves
    // that it did not run.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'")).toInt(), 0);
}
