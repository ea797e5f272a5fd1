// Modules, module groups and advanced-query fields on a real account: the
// module order moved up and down and kept; the module editor's required
// inputs, its group from the group dialog and a refused save told by its
// cause; a filter field added here offered by its module's filter dialog.

#include "admin/modules/ModuleEdit.h"
#include "admin/modules/ModuleGroup.h"
#include "admin/modules/ModuleInfo.h"
#include "admin/modules/XTFCondition.h"
#include "common/ProcessValues.h"
#include "forms/CategoryTree.h"
#include "forms/FilterCondition.h"
#include "forms/RootDialog.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "support/FilterDialog.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace modules;
using testing_support::findNode;
using testing_support::FormFixture;
using testing_support::settle;
using testing_support::typeInto;

namespace {

struct ModulesFixture : FormFixture {
    // The list is created without a parent and returned as a raw pointer; the tests drive it but
    // do not delete it.
    template <class List>
    List* openList()
    {
        auto* list = new List;
        list->Open();
        return list;
    }
    // Calls the click handler directly instead of sending a mouse event. ASSERT_NE needs a
    // function returning void, and when it fails it leaves only this helper, not the test that
    // called it.
    static void clickGroup(forms::TfrmRootBaseInfo* list, const QString& groupNo)
    {
        QTreeWidgetItem* node = findNode(forms::topNode(list->tvType), groupNo);
        ASSERT_NE(node, nullptr);
        list->TypeTreeClick(node);
    }
    // Reads the rows by index and leaves the cursor alone, so a test can compare the order first
    // and then still check which record is current.
    static QStringList shownModules(forms::TfrmRootBaseInfo* list)
    {
        QStringList shown;
        db::DataSet& rows = *list->dtsBaseData;
        for (int row = 0; row < rows.rowCount(); ++row)
            shown << rows.value(row, rows.fieldIndex(QStringLiteral("ModuleNo"))).toString();
        return shown;
    }
    // Runs the list's editor; body drives it while it is shown.
    void runEditor(const std::function<void()>& body, const std::function<void()>& open)
    {
        // The handler has to be queued before open() runs, because the editor is modal and open()
        // does not return until it closes. Returning frame.result() passes on whatever result the
        // editor itself set while body was driving it.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::setActiveWindow(&frame);
            QApplication::processEvents();
            body();
            return frame.result();
        });
        open();
    }
};

} // namespace

TEST_F(ModulesFixture, ModulesMoveUpAndDownAndKeepTheirOrder)
{
    auto* list = openList<TfrmModuleInfo>();
    testing_support::saveScreenshot(list, QStringLiteral("frmModuleInfo"));
    // Only a click on a real group opens the rows in SerialNo order, which the comparisons below
    // depend on.
    clickGroup(list, QStringLiteral("11110059"));   // 开发制作
    const QStringList before = shownModules(list);
    // Four rows are the least that work. With three, moving the second down would make it the
    // last, and the final check against before.back() would look at the wrong module.
    ASSERT_GE(before.size(), 4);
    EXPECT_EQ(before.front(), QStringLiteral("frmSQLMade"));

    // 向上 on the first row and 向下 on the last change nothing.
    list->dtsBaseData->first();
    // MoveModule returns early here because moveBy finds no row, so neither an update nor a
    // requery takes place.
    list->bUp->trigger();
    list->dtsBaseData->last();
    list->bDown->trigger();
    EXPECT_EQ(shownModules(list), before);

    // 向下 on the second: it changes place with the third, and stays chosen.
    list->dtsBaseData->setRecNo(2);
    list->bDown->trigger();
    QStringList expected = before;
    // Record numbers count from 1 and list indexes from 0: record 2 is index 1, and it changes
    // place with index 2.
    expected.swapItemsAt(1, 2);
    EXPECT_EQ(shownModules(list), expected);
    // The cursor has followed the module from record 2 to record 3, which shows that locate ran
    // after the requery.
    EXPECT_EQ(list->dtsBaseData->recNo(), 3);
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("ModuleNo")).asString(), before[1]);
    // 向上 on the last: it changes place with the one above it.
    list->dtsBaseData->last();
    list->bUp->trigger();
    // The expected order builds on the first swap, so both moves have to hold together.
    expected.swapItemsAt(expected.size() - 2, expected.size() - 1);
    EXPECT_EQ(shownModules(list), expected);
    EXPECT_EQ(list->dtsBaseData->fieldByName(QStringLiteral("ModuleNo")).asString(), before.back());

    // A list opened afresh shows the same order.
    area.closeAllSubWindows();
    // The first list is closed and pending events are handled before a second one is made, so the
    // order compared below comes from the table and not from the old window.
    settle();
    auto* again = openList<TfrmModuleInfo>();
    clickGroup(again, QStringLiteral("11110059"));
    EXPECT_EQ(shownModules(again), expected);
}

TEST_F(ModulesFixture, TheModuleEditorRequiresItsInputsAndTakesTheGroupFromTheGroupDialog)
{
    auto* list = openList<TfrmModuleInfo>();
    clickGroup(list, QStringLiteral("11110059"));
    // The list's own editor is driven, so the cast relies on the TfrmModuleInfo constructor having
    // set EditForm to a TfrmModuleEdit.
    auto& editor = *static_cast<TfrmModuleEdit*>(list->EditForm);
    runEditor(
        [&] {
            // Adding from a clicked group presets that group.
            EXPECT_EQ(editor.edtGroup->text(), QStringLiteral("开发制作"));
            // The rows stand in the order in which the editor complains, since each save reports
            // one missing input that is then filled. A null field marks the group, which is picked
            // in a dialog and not typed.
            const struct { const char* field; const char* message; } required[] = {
                {"ModuleNo", "模块名称不能为空"}, {"ModuleName", "模块中文不能为空"}, {nullptr, "模块组不能为空"},
                {"MenuName", "模块菜单名不能为空"}};
            // The preset group is removed so that its own message is reached as well.
            editor.edtGroup->clear();
            // A key typed by hand must not be stored; the last check of the test looks for this
            // text at the start of the saved row.
            typeInto(editor.edtModuleId, QStringLiteral("ignored"));
            for (const auto& r : required) {
                // The answer is queued before the click because the message box appears during the
                // click.
                script.answer(ui::Answer::Ok, QString::fromUtf8(r.message));
                editor.suibtSave->click();
                if (r.field)
                    typeInto(editor.findChild<ui::DBEdit*>(QStringLiteral("edt") + QString::fromLatin1(r.field)),
                             QStringLiteral("frmTestModule").left(r.field == QLatin1String("ModuleNo") ? 13 : 6));
                else {
                    // The group comes from the group dialog, picked by a double click.
                    script.modal([](QDialog& frame) {
                        frame.show();
                        QApplication::processEvents();
                        auto* groups = frame.findChild<TfrmModuleGroup*>();
                        groups->TreeDblClick(findNode(forms::topNode(groups->suitreeBase), QStringLiteral("11110029")));
                        return 1;
                    });
                    editor.btnGroup->click();
                    EXPECT_EQ(editor.edtGroup->text(), QStringLiteral("系统管理"));
                }
            }
            // All four inputs are filled by now, so this fifth save is the first one expected to
            // succeed.
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        },
        [&] { list->bAdd->trigger(); });
    EXPECT_TRUE(script.allUsed());
    const auto saved = account.column(QStringLiteral("Select ModuleId+'|'+ModuleNo+'|'+ModuleName+'|'+MenuName+'|'+GroupNo "
                                                     "From XTModule Where ModuleNo='frmTestModule'"));
    ASSERT_EQ(saved.size(), 1);
    // ModuleId comes first and its value is not known in advance, so only the rest of the joined
    // row is compared.
    EXPECT_TRUE(saved.front().endsWith(QStringLiteral("|frmTestModule|frmTes|frmTes|11110029"))) << saved.front().toStdString();
    EXPECT_FALSE(saved.front().startsWith(QStringLiteral("ignored")));
}

TEST_F(ModulesFixture, ARefusedModuleSaveIsToldByItsCause)
{
    // The group chosen is deleted by someone else before the save.
    account.exec(QStringLiteral("Insert Into XTModuleGroup(GroupNo,GropName,ParentNo,AutoCode) Values('11119999','临时组','0','11119999')"));
    auto* list = openList<TfrmModuleInfo>();
    // The click presets the temporary group in the new module, so the editor holds a group that is
    // about to disappear.
    clickGroup(list, QStringLiteral("11119999"));
    auto& editor = *static_cast<TfrmModuleEdit*>(list->EditForm);
    runEditor(
        [&] {
            typeInto(editor.edtModuleNo, QStringLiteral("frmGone"));
            typeInto(editor.edtModuleName, QStringLiteral("临时"));
            typeInto(editor.edtMenuName, QStringLiteral("NGone"));
            // The row goes while the editor is open, so its group number was valid when chosen and
            // is missing at the moment of saving.
            account.exec(QStringLiteral("Delete From XTModuleGroup Where GroupNo='11119999'"));
            // No text is expected here, so the failure message is only recorded; the checks after
            // the editor closes look at its wording.
            script.answer(ui::Answer::Ok);
            editor.suibtSave->click();
            // The refused save leaves the record unsaved, so cancelling asks a question first, and
            // Yes lets the editor close.
            script.answer(ui::Answer::Yes, QStringLiteral("基本资料未保存"));
            editor.suibtCancel->click();
        },
        [&] { list->bAdd->trigger(); });
    // One message for the refused save and one for the cancel question; a failed assert here also
    // keeps front() from being called on an empty list.
    ASSERT_EQ(script.messageTexts().size(), 2);
    // The cause is a missing group, so the message must not blame a duplicate number.
    EXPECT_FALSE(script.messageTexts().front().contains(QStringLiteral("已存在相同编号"))) << script.messageTexts().front().toStdString();
    EXPECT_TRUE(script.messageTexts().front().startsWith(QStringLiteral("保存失败")));
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTModule Where ModuleNo='frmGone'")).toInt(), 0);
}

TEST_F(ModulesFixture, AFieldAddedHereIsOfferedByItsModulesFilterDialog)
{
    auto* list = openList<TfrmXTFConditionInfo>();
    testing_support::saveScreenshot(list, QStringLiteral("frmXTFConditionInfo"));
    auto& editor = *static_cast<TfrmXTFConditionEdit*>(list->EditForm);
    runEditor(
        [&] {
            // Part of a key opens the picker preset with it; closing it empties the module.
            typeInto(editor.edtModule, QStringLiteral("frmUser"));
            // Returning 0 closes the picker without a choice. btnModuleClick then passes an empty
            // number to setModule, which is why the box is empty afterwards.
            script.modal([](QDialog& frame) {
                frame.show();
                QApplication::processEvents();
                auto* picker = frame.findChild<TfrmSelectModuleInfo*>();
                EXPECT_EQ(picker->edtKey->text(), QStringLiteral("frmUser"));
                EXPECT_GE(picker->dtsSelect->recordCount(), 1);
                return 0;
            });
            editor.btnModule->click();
            EXPECT_TRUE(editor.edtModule->text().isEmpty());
            // Typed text is only ever a value: a quote finds nothing and breaks nothing.
            typeInto(editor.edtModule, QStringLiteral("x' Or '1'='1"));
            // The picker opens because the exact lookup found no module, and its own search has to
            // treat the quotes as plain text too. No rows means the Or part was not read as a
            // condition.
            script.modal([](QDialog& frame) {
                frame.show();
                QApplication::processEvents();
                EXPECT_EQ(frame.findChild<TfrmSelectModuleInfo*>()->dtsSelect->recordCount(), 0);
                return 0;
            });
            editor.btnModule->click();
            // The exact key is taken without the picker.
            typeInto(editor.edtModule, QStringLiteral("frmUserInfo"));
            // No dialog is queued for this click, since an exact match must not open the picker.
            editor.btnModule->click();
            EXPECT_EQ(editor.edtModule->text(), QStringLiteral("frmUserInfo"));

            // Same scheme as in CheckInputs: the messages come in the order of these rows, and
            // each input is filled only after its message has been seen. "Memo" passes the later
            // check as a plain column name.
            const struct { ui::DBEdit* input; const char* value; const char* message; } required[] = {
                {editor.edtFieldsName, "Memo", "字段名称不能为空"}, {editor.edtCFieldName, "备注", "字段中文名不能为空"},
                {editor.edtDataType, "1", "数据类型不能为空"}, {editor.edtTypeValue, "1", "数据类型值不能为空"}};
            for (const auto& r : required) {
                script.answer(ui::Answer::Ok, QString::fromUtf8(r.message));
                editor.suibtSave->click();
                typeInto(r.input, QString::fromUtf8(r.value));
            }
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        },
        [&] { list->bAdd->trigger(); });
    EXPECT_TRUE(script.allUsed());

    // A bare dialog is enough here: it carries the name of the module chosen above, and the filter
    // dialog offers that module's fields.
    forms::TfrmRootDialog operatorList(QStringLiteral("frmUserInfo"));
    QStringList offered;
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        // The choices are copied out while the dialog is still alive and are checked after it has
        // closed.
        auto* dialog = frame.findChild<forms::TfrmFilterCondition*>();
        for (int i = 0; i < dialog->cmbFieldName->count(); ++i)
            offered << dialog->cmbFieldName->itemText(i);
        return 0;
    });
    forms::AskFilterCondition(operatorList);
    EXPECT_TRUE(offered.contains(QStringLiteral("备注"))) << offered.join('|').toStdString();
    // A field that this test did not add must still be offered beside the new one.
    EXPECT_TRUE(offered.contains(QStringLiteral("操作员名称")));
}

// A field name is pasted into a list's condition: one that ends the
// condition and starts a statement runs nothing, whether it is typed into
// the field editor or was stored before it refused such names.
TEST_F(ModulesFixture, AFieldNameThatIsNoReadingExpressionRunsNothing)
{
    // The text closes the condition it is pasted into, adds an update, and leaves a parenthesis
    // open so that the rest of the condition would still fit behind it. Had it run, the log rows
    // would carry the marker counted below.
    const QString hostile = QStringLiteral(
        "a.ModuleName='') update XTUserLog set ActionContent='HACKED' where (1=1 or ActionContent");
    // The update needs a row to change; with an empty log the count would be 0 even if the
    // statement had run.
    account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionDate,Computer,ActionContent) Values('甲','2024-03-04 09:00','PC1','登录')"));
    const auto untouched = [&] {
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED'")).toInt(), 0);
    };

    // Stored: the list's 高级查询 refuses the condition and the list stays as it was.
    account.exec(QStringLiteral("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag) "
                                "Values('1111009999','frmModuleInfo','%1','恶意',1,1,0)").arg(QString(hostile).replace(QLatin1Char('\''), QStringLiteral("''"))));
    auto* modulesList = openList<TfrmModuleInfo>();
    const QStringList before = shownModules(modulesList);
    // The filter answers are queued before the refusal, in the order in which the two dialogs
    // appear once the query button is pressed.
    testing_support::answerFilter(script, {{"恶意", "包含", "x"}});
    script.answer(ui::Answer::Ok, QStringLiteral("不是只读的列名或表达式"));
    modulesList->bQuery->trigger();
    EXPECT_TRUE(script.allUsed());
    untouched();
    // The same rows before and after show that the refused condition did not reach the list.
    EXPECT_EQ(shownModules(modulesList), before);

    // Typed: the editor refuses to save it; a function of columns is taken.
    auto* list = openList<TfrmXTFConditionInfo>();
    auto& editor = *static_cast<TfrmXTFConditionEdit*>(list->EditForm);
    runEditor(
        [&] {
            typeInto(editor.edtModule, QStringLiteral("frmModuleInfo"));
            // The exact number is taken without a picker, so the module is set before the name is
            // tried.
            editor.btnModule->click();
            typeInto(editor.edtFieldsName, hostile);
            typeInto(editor.edtCFieldName, QStringLiteral("恶意二"));
            typeInto(editor.edtDataType, QStringLiteral("1"));
            typeInto(editor.edtTypeValue, QStringLiteral("1"));
            // The refusal quotes both the caption and the rejected name, so the expected text is
            // built from the same two values that were typed.
            script.answer(ui::Answer::Ok, QStringLiteral("查询条件“恶意二”的字段名“") + hostile + QStringLiteral("”不是只读的列名或表达式！"));
            editor.suibtSave->click();
            // Only the name is replaced after the refusal, so the successful save shows that the
            // name alone had been the obstacle.
            typeInto(editor.edtFieldsName, QStringLiteral("datediff(dd,a.ModuleNo,Getdate())"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        },
        [&] { list->bAdd->trigger(); });
    EXPECT_TRUE(script.allUsed());
    // Exactly one row is expected: the accepted expression, stored as typed, with no trace of the
    // first attempt.
    EXPECT_EQ(account.column(QStringLiteral("Select FieldsName From XTFCondition Where CFieldName='恶意二'")),
              QStringList{QStringLiteral("datediff(dd,a.ModuleNo,Getdate())")});
    untouched();
}

TEST_F(ModulesFixture, GroupsAreAddedUnderTheChosenGroupAndKeepTheirNumber)
{
    // Hidden groups still show in the group dialog.
    account.exec(QStringLiteral("Update XTModuleGroup Set VisableFlag=1 Where GroupNo='11110003'"));
    // The dialog lives on the stack and appears only at ShowModal below, so the handler can refer
    // to it directly.
    TfrmModuleGroup groups;
    script.modal([&](QDialog& frame) {
        frame.show();
        QApplication::processEvents();
        QTreeWidgetItem* parent = findNode(forms::topNode(groups.suitreeBase), QStringLiteral("11110029"));
        EXPECT_NE(findNode(forms::topNode(groups.suitreeBase), QStringLiteral("11110003")), nullptr);
        // The current node decides the parent of a new group, so it has to be set before the add
        // button is clicked.
        groups.suitreeBase->setCurrentItem(parent);
        script.modal([](QDialog& editorFrame) {
            editorFrame.show();
            QApplication::processEvents();
            auto* editor = editorFrame.findChild<TfrmMouleGroupEdit*>();
            // A group being added has no record yet, so InitForm leaves the number open.
            EXPECT_FALSE(editor->edtCode->isReadOnly());
            typeInto(editor->edtName, QStringLiteral("新组"));
            editor->btnSave->click();
            return 1;
        });
        groups.btnAdd->click();
        // The new group is expected as the last child of the chosen one; parent is still used
        // after the add, so the test relies on that node surviving it.
        QTreeWidgetItem* added = parent->child(parent->childCount() - 1);
        EXPECT_EQ(added->text(0), QStringLiteral("新组"));
        groups.suitreeBase->setCurrentItem(added);
        script.modal([](QDialog& editorFrame) {
            editorFrame.show();
            QApplication::processEvents();
            // The same editor now opens on a saved group, and its number is locked.
            EXPECT_TRUE(editorFrame.findChild<TfrmMouleGroupEdit*>()->edtCode->isReadOnly());
            return 0;
        });
        groups.btnEdit->click();
        return 0;
    });
    groups.ShowModal();
    EXPECT_TRUE(script.allUsed());
    // The first eight characters of the new path equal the parent's number, so the path was built
    // below 系统管理 and not at the top level.
    EXPECT_EQ(account.column(QStringLiteral("Select ParentNo+'|'+Left(AutoCode,8) From XTModuleGroup Where GropName='新组'")),
              QStringList{QStringLiteral("11110029|11110029")});
}

TEST_F(ModulesFixture, WhoMayAddModulesPicksTheirGroupFromATreeThatFollowsTheParents)
{
    // 张三 may open the module list and add to it; the group dialog is not his.
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    for (const char* right : {"001", "002"})
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000233','%1')")
                         .arg(QLatin1String(right)));
    // Its path says top level; its parent is 系统管理.
    account.exec(QStringLiteral("Insert Into XTModuleGroup(GroupNo,GropName,ParentNo,AutoCode) "
                                "Values('11119998','子组','11110029','11119998')"));
    // The rows above are inserted before the login, so the user and his rights exist when his
    // session starts.
    account.login(QStringLiteral("op2"));
    auto* list = openList<TfrmModuleInfo>();
    auto& editor = *static_cast<TfrmModuleEdit*>(list->EditForm);
    runEditor(
        [&] {
            script.modal([](QDialog& frame) {
                frame.show();
                QApplication::processEvents();
                auto* groups = frame.findChild<TfrmModuleGroup*>();
                QTreeWidgetItem* parent = findNode(forms::topNode(groups->suitreeBase), QStringLiteral("11110029"));
                QTreeWidgetItem* child = findNode(forms::topNode(groups->suitreeBase), QStringLiteral("11119998"));
                // ASSERT macros cannot be used in a lambda that returns a value, so the failure is
                // recorded by hand and the dialog is closed before a null node is used.
                if (!parent || !child) {
                    ADD_FAILURE() << "groups missing";
                    return 0;
                }
                // The path 11119998 does not begin with 11110029, so a tree built from paths would
                // not put the group here; only ParentNo leads to this place.
                EXPECT_EQ(child->parent(), parent);
                groups->TreeDblClick(child);
                return 1;
            });
            editor.btnGroup->click();
            EXPECT_EQ(editor.edtGroup->text(), QStringLiteral("子组"));
            typeInto(editor.edtModuleNo, QStringLiteral("frmSubModule"));
            typeInto(editor.edtModuleName, QStringLiteral("子模块"));
            typeInto(editor.edtMenuName, QStringLiteral("NSub"));
            script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
            editor.suibtSave->click();
        },
        [&] { list->bAdd->trigger(); });
    EXPECT_TRUE(script.allUsed());
    // The stored number is that of the group double-clicked in the dialog, so the choice reached
    // the table and not just the box.
    EXPECT_EQ(account.column(QStringLiteral("Select GroupNo From XTModule Where ModuleNo='frmSubModule'")),
              QStringList{"11119998"});
}
