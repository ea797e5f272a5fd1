// The column settings dialog on a real account: an administrator changes the
// client captions, widths and visibility of a template and saves them;
// defaults come back on request; unsaved changes are asked about when another
// template is chosen.

#include "support/Text.h"
#include "forms/RootForm.h"
#include "forms/SetColumns.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using forms::TfrmSetColumns;

namespace {

using testing_support::u;

// The tests look templates up by these keys, and AWindowsTemplateIsFoundByItsWholeKey depends on
// this one being the beginning of a longer key.
const QString Demo = QStringLiteral("SQLColumnsDemo");
const QString Other = QStringLiteral("SQLColumnsOther");

// Column indexes of the dialog's grid.
enum { DefaultCaption, DefaultWidth, DefaultVisible, ClientCaption, ClientWidth, ClientVisible };

// Prepares three templates and helpers that drive the dialog through its tree and grid model, then
// compare with the stored rows. A test sets GivenDataNo or leaves it empty, queues its steps with
// whenShown, calls ShowModal and reads the result with stored().
class SetColumns : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ClientUseFlag, the last value, is what separates the templates: 1 for this one and the
        // next, 0 for the third, which the dialog must not offer.
        account.exec(u("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) "
                       "Values('SQLColumnsDemo','列设置演示','基本资料','Select * From JBUser Where %s',1)"));
        account.exec(u("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) "
                       "Values('SQLColumnsOther','列设置另一模板','基本资料','Select * From JBUser Where %s',1)"));
        account.exec(u("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) "
                       "Values('SQLColumnsHidden','不设置的模板','基本资料','Select * From JBUser Where %s',0)"));
        // The first column of the demo template is fixed, so the dialog offers three of its four
        // and grid row n is SerialNo n + 2: row 0 is UserCode. UserCode has no client caption, and
        // Memo is hidden by default. In the other template UserNo is not fixed, so there row 0 is
        // SerialNo 1.
        const char* columns[] = {
            // DataNo, SerialNo, field, default caption, width, ReadFlag, VisibleFlag, FixFlag, KeyFlag, client caption, width, visible
            "'SQLColumnsDemo',1,'UserNo','序号',80,1,1,1,1,'序号',80,1",
            "'SQLColumnsDemo',2,'UserCode','操作员编号',100,1,1,0,0,Null,100,1",
            "'SQLColumnsDemo',3,'UserName','操作员名称',120,1,1,0,0,'操作员名称',120,1",
            "'SQLColumnsDemo',4,'Memo','备注',160,1,0,0,0,'备注',160,0",
            "'SQLColumnsOther',1,'UserNo','序号',80,1,1,0,1,'序号',80,1",
            "'SQLColumnsHidden',1,'UserNo','序号',80,1,1,0,1,'序号',80,1",
        };
        for (const char* row : columns)
            insertColumnRow(row);
    }

    // One XTSqlField row, its values in the order of the table above.
    void insertColumnRow(const char* values)
    {
        // The values are pasted into the statement as they are, so a caller must pass exactly
        // twelve, with texts quoted and missing ones written as Null.
        account.exec(u("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                       "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) Values(")
                     + u(values) + u(")"));
    }

    // CClientName|ClientWidth|ClientVisibleFlag of a stored column row.
    QString stored(const QString& dataNo, int serialNo)
    {
        // Joins the three values into one text so that a single comparison covers them, such as
        // 备注|160|0. In SQL a Null in any part makes the whole text Null, so a value never filled
        // in shows up as a mismatch.
        return account
            .scalar(QStringLiteral("Select CClientName+'|'+Cast(ClientWidth As varchar(10))+'|'+"
                                   "Cast(ClientVisibleFlag As varchar(1)) From XTSqlField Where DataNo='%1' And SerialNo=%2")
                        .arg(dataNo)
                        .arg(serialNo))
            .toString();
    }

    // The next modal run shows the dialog and hands it to body.
    static void whenShown(testing_support::ScriptedDialogs& script, std::function<void(TfrmSetColumns&)> body)
    {
        // The body is copied, because the callback runs later, inside ShowModal, when whenShown
        // has long returned. What the body itself captures by reference belongs to the test and is
        // still alive then.
        script.modal([body](QDialog& frame) {
            frame.show();
            auto* form = frame.findChild<TfrmSetColumns*>();
            // The lambda returns a value, so an ASSERT is not possible; the if keeps the body from
            // running on a null form.
            EXPECT_NE(form, nullptr);
            if (form)
                body(*form);
            return frame.result();
        });
    }

    // Walks the whole tree and compares the stored key, not the visible text. Returns null when no
    // item carries the key, which one test uses to show that a template is not offered.
    static QTreeWidgetItem* node(TfrmSetColumns& form, const QString& dataNo)
    {
        for (QTreeWidgetItemIterator it(form.tvModules); *it; ++it)
            if ((*it)->data(0, TfrmSetColumns::DataNoRole).toString() == dataNo)
                return *it;
        return nullptr;
    }

    // Reads through the model, so it gives what the grid would show. The row counts the offered
    // columns, without the fixed ones.
    static QVariant cell(TfrmSetColumns& form, int row, int column, int role = Qt::DisplayRole)
    {
        return form.grdColumns->model()->index(row, column).data(role);
    }

    // Writes through the model as an editor in the grid would, so the form notices the change. A
    // check box needs the check-state role instead of the default. A refused value fails the test,
    // but the ASSERT leaves only this helper.
    static void setCell(TfrmSetColumns& form, int row, int column, const QVariant& value, int role = Qt::EditRole)
    {
        QAbstractItemModel* model = form.grdColumns->model();
        ASSERT_TRUE(model->setData(model->index(row, column), value, role));
    }

    // Belongs to the fixture, so each test starts from a fresh account with just the rows inserted
    // in SetUp.
    testing_support::AccountFixture account;
};

// Follows a setting from the dialog to its use: three edits are saved, compared in the table, and
// then found in the layout of a grid loaded afterwards.
TEST_F(SetColumns, AdministratorChangesCaptionsWidthsAndVisibilityFromAWindow)
{
    TfrmSetColumns dialog;
    dialog.GivenDataNo = Demo;
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& dialogForm) {
        TfrmSetColumns* form = &dialogForm;
        EXPECT_EQ(form->window()->windowTitle(), u("设置列"));
        ASSERT_NE(form->tvModules->currentItem(), nullptr);
        // The template's own item is selected, below a group named after its DataType.
        EXPECT_EQ(form->tvModules->currentItem()->data(0, TfrmSetColumns::DataNoRole).toString(), Demo);
        EXPECT_EQ(form->tvModules->currentItem()->parent()->text(0), u("基本资料"));
        EXPECT_EQ(node(*form, QStringLiteral("SQLColumnsHidden")), nullptr) << "not marked for client settings";

        // The fixed column is not offered; a caption never set shows the default.
        ASSERT_EQ(form->grdColumns->model()->rowCount(), 3);
        EXPECT_EQ(cell(*form, 0, DefaultCaption).toString(), u("操作员编号"));
        EXPECT_EQ(cell(*form, 0, ClientCaption).toString(), u("操作员编号"));
        // Showing the default in place of the missing caption must not count as a change, or the
        // user would be asked to save without having edited anything.
        EXPECT_FALSE(form->Changed);

        // One edit in each of the three columns offered, each of a different kind, so that a value
        // written to the wrong row or field would show below.
        setCell(*form, 0, ClientCaption, u("工号"));
        setCell(*form, 1, ClientWidth, 200);
        setCell(*form, 2, ClientVisible, Qt::Checked, Qt::CheckStateRole);
        EXPECT_TRUE(form->Changed);
        form->btnSave->click();
        EXPECT_FALSE(form->isVisible()) << "saving closes a dialog opened for a window";
    });
    dialog.ShowModal();
    // Tells the window that opened the dialog that there are new settings to load.
    EXPECT_TRUE(dialog.Saved);
    // The given key is used up by the run, so showing the same dialog again would not start at
    // this template.
    EXPECT_TRUE(dialog.GivenDataNo.isEmpty());

    EXPECT_EQ(stored(Demo, 2), u("工号|100|1"));
    // Only the edited part differs from the seeded row, the width 200 instead of 120; caption and
    // visibility keep their values.
    EXPECT_EQ(stored(Demo, 3), u("操作员名称|200|1"));
    EXPECT_EQ(stored(Demo, 4), u("备注|160|1"));
    // The fixed column was not offered and must come through the save untouched.
    EXPECT_EQ(stored(Demo, 1), u("序号|80|1"));

    // A window opened afterwards lays out its grid with them.
    forms::TfrmRoot window(QStringLiteral("frmColumnsWindow"));
    ui::DataGrid grid;
    window.LoadGridLayout(&grid, Demo);
    const std::vector<ui::GridColumn> laidOut = grid.columnsInViewOrder();
    // The layout includes the fixed column, so there are four and the edited grid rows 0, 1 and 2
    // are found here at 1, 2 and 3.
    ASSERT_EQ(laidOut.size(), 4u);
    EXPECT_EQ(laidOut[1].title, u("工号"));
    EXPECT_EQ(laidOut[2].width, 200);
    EXPECT_TRUE(laidOut[3].visible);
}

// Opens the dialog without a given template, as from the menu, finds one by name and restores it,
// once refused and once confirmed.
TEST_F(SetColumns, RestoringDefaultsBringsTheStoredDefaultsBack)
{
    // Changes all four columns, the fixed one included, so the test can see that restoring also
    // reaches a column the dialog does not show.
    account.exec(u("Update XTSqlField Set CClientName='自定', ClientWidth=33, ClientVisibleFlag=0 "
                   "Where DataNo='SQLColumnsDemo'"));
    TfrmSetColumns dialog;
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& dialogForm) {
        TfrmSetColumns* form = &dialogForm;
        EXPECT_EQ(form->grdColumns->model()->rowCount(), 0) << "nothing chosen from the menu";
        // Enter in the name box finds, before the form's keys move the focus on.
        form->edtModuleName->setText(u("列设置演示"));
        form->edtModuleName->setFocus();
        // The event goes straight to the box and is handled before sendEvent returns, so the rows
        // can be counted on the next line.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form->edtModuleName, &enter);
        ASSERT_EQ(form->grdColumns->model()->rowCount(), 3);
        EXPECT_EQ(cell(*form, 0, ClientCaption).toString(), u("自定"));

        // With No the stored values must stay exactly as they were: 自定|33|0.
        script.answer(ui::Answer::No, u("确认要恢复默认值吗？"));
        form->btnDefault->click();
        EXPECT_EQ(stored(Demo, 2), u("自定|33|0"));

        script.answer(ui::Answer::Yes, u("确认要恢复默认值吗？"));
        form->btnDefault->click();
        // Caption, width and visibility come from the default fields of the same row: 操作员编号, 100
        // and 1. Memo goes back to hidden, as that is its default.
        EXPECT_EQ(stored(Demo, 2), u("操作员编号|100|1"));
        EXPECT_EQ(stored(Demo, 4), u("备注|160|0"));
        EXPECT_EQ(stored(Demo, 1), u("序号|80|1")) << "fixed columns too";
        EXPECT_EQ(cell(*form, 0, ClientCaption).toString(), u("自定")) << "the grid shows the old values until reloaded";

        // Choosing the current template again reads it anew. No question is queued, because
        // restoring is not an unsaved edit.
        form->TreeNodeClick(form->tvModules->currentItem());
        EXPECT_EQ(cell(*form, 0, ClientCaption).toString(), u("操作员编号"));
        EXPECT_EQ(cell(*form, 0, ClientWidth).toInt(), 100);

        // Saving from the menu keeps the dialog open.
        setCell(*form, 1, ClientCaption, u("姓名"));
        form->btnSave->click();
        EXPECT_TRUE(form->isVisible());
        // Saved stays false although the values were written, since no window is waiting for them;
        // it does not tell whether anything was saved from the menu.
        EXPECT_FALSE(form->Saved);
        form->btnCancel->click();
    });
    dialog.ShowModal();
    // Row 1 is SerialNo 3. Its width is the restored 120 and not the 33 set at the start, so the
    // save did not bring back old values.
    EXPECT_EQ(stored(Demo, 3), u("姓名|120|1"));
}

// Goes back and forth between two templates to cover the three ways out of an edit: discarded with
// No, saved with Yes, and dropped by closing.
TEST_F(SetColumns, UnsavedChangesAreAskedAboutWhenAnotherTemplateIsChosen)
{
    TfrmSetColumns dialog;
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& dialogForm) {
        TfrmSetColumns* form = &dialogForm;
        QTreeWidgetItem* demo = node(*form, Demo);
        QTreeWidgetItem* other = node(*form, Other);
        // Both items are needed for what follows, and a null would crash the first click.
        ASSERT_TRUE(demo && other);

        form->TreeNodeClick(demo);
        setCell(*form, 0, ClientCaption, u("丢弃的"));
        script.answer(ui::Answer::No, u("列设置已改变！要保存设置吗？"));
        form->TreeNodeClick(other);
        // Proves that the question was asked; a silent change of template would leave the answer
        // unused.
        EXPECT_TRUE(script.allUsed());
        // This row was inserted without a client caption, yet the default is stored now: loading
        // the template has filled it in, while the discarded text is not there.
        EXPECT_EQ(stored(Demo, 2), u("操作员编号|100|1")) << "No discards the edit";
        EXPECT_EQ(cell(*form, 0, DefaultCaption).toString(), u("序号"));

        form->TreeNodeClick(demo);   // nothing changed: no question
        EXPECT_EQ(cell(*form, 0, ClientCaption).toString(), u("操作员编号"));
        setCell(*form, 0, ClientCaption, u("保存的"));
        script.answer(ui::Answer::Yes, u("列设置已改变！要保存设置吗？"));
        form->TreeNodeClick(other);
        // The edit belongs to the template being left, so it must be written before the other
        // one's columns replace it in the grid.
        EXPECT_EQ(stored(Demo, 2), u("保存的|100|1")) << "Yes saves first";

        // Cancel drops what was not saved, without a question.
        form->TreeNodeClick(demo);
        setCell(*form, 0, ClientCaption, u("取消的"));
        form->btnCancel->click();
    });
    dialog.ShowModal();
    // Read after the dialog has closed: the last saved caption is still there, and the one typed
    // before Cancel is not.
    EXPECT_EQ(stored(Demo, 2), u("保存的|100|1"));
    EXPECT_FALSE(dialog.Saved);
}

// Opens a template and cancels at once, so differences in the stored rows come from loading alone.
TEST_F(SetColumns, LoadingFillsOnlyClientValuesNeverSet)
{
    // Client values an administrator chose survive the loading of a template,
    // also where the template has no width of its own; values never set take
    // the template's defaults.
    const char* columns[] = {
        "'SQLColumnsOther',2,'UserName','操作员名称',0,1,1,0,0,'名字',150,0",
        "'SQLColumnsOther',3,'Password','密码',Null,1,0,0,0,'口令',70,1",
        "'SQLColumnsOther',4,'Memo','备注',110,1,1,0,0,Null,Null,Null",
    };
    // The first added row has a default width of 0 and the second none, both with client values to
    // keep. The third has three missing client values to fill.
    for (const char* row : columns)
        insertColumnRow(row);
    TfrmSetColumns dialog;
    dialog.GivenDataNo = Other;
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& form) {
        // The seeded column and the three added ones. None is fixed, so in this template grid row
        // n is SerialNo n + 1.
        ASSERT_EQ(form.grdColumns->model()->rowCount(), 4);
        // The chosen width 150 must not give way to the template's default of 0.
        EXPECT_EQ(cell(form, 1, ClientWidth).toInt(), 150);
        EXPECT_EQ(cell(form, 3, ClientCaption).toString(), u("备注"));
        form.btnCancel->click();
    });
    dialog.ShowModal();
    EXPECT_EQ(stored(Other, 2), u("名字|150|0"));
    EXPECT_EQ(stored(Other, 3), u("口令|70|1"));
    // Nothing was saved by hand, so the caption, the width 110 and the visibility were written to
    // the table when the template was loaded.
    EXPECT_EQ(stored(Other, 4), u("备注|110|1"));
}

TEST_F(SetColumns, AWindowsTemplateIsFoundByItsWholeKey)
{
    // A template whose key contains the window's key, listed earlier in the
    // tree (under 单据), must not be taken for the window's own template.
    account.exec(u("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ClientUseFlag) "
                   "Values('SQLColumnsDemoLines','演示明细','单据','Select * From JBUser Where %s',1)"));
    // A single column, where the right template offers three, so the count of rows below also
    // tells which of the two was loaded.
    insertColumnRow("'SQLColumnsDemoLines',1,'UserNo','序号',80,1,1,0,1,'序号',80,1");
    TfrmSetColumns dialog;
    dialog.GivenDataNo = Demo;
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& form) {
        ASSERT_NE(form.tvModules->currentItem(), nullptr);
        EXPECT_EQ(form.tvModules->currentItem()->data(0, TfrmSetColumns::DataNoRole).toString(), Demo);
        EXPECT_EQ(form.grdColumns->model()->rowCount(), 3);
        form.btnCancel->click();
    });
    dialog.ShowModal();
}

// Asks for a template that exists and has a column but is not marked for client settings. The
// dialog must open empty rather than show it or fall back to another one.
TEST_F(SetColumns, TemplateNotMarkedForClientSettingsIsNotFound)
{
    TfrmSetColumns dialog;
    dialog.GivenDataNo = QStringLiteral("SQLColumnsHidden");
    testing_support::ScriptedDialogs script;
    whenShown(script, [&](TfrmSetColumns& dialogForm) {
        TfrmSetColumns* form = &dialogForm;
        // SetUp gave this template one column that is not fixed, so a count of 0 comes from the
        // missing mark and not from a lack of columns.
        EXPECT_EQ(form->grdColumns->model()->rowCount(), 0);
    });
    dialog.ShowModal();
    // Nothing was loaded or saved, so the window that asked has nothing to read again.
    EXPECT_FALSE(dialog.Saved);
}

} // namespace
