// The rights editor and its procedures on a real account: the rights an
// administrator grants reach the operator's menu at his next login; the tick
// rules; the report groups; only administrators may open the editor.

#include "admin/operators/OperatorRightsLink.h"
#include "admin/rights/RightsProcedures.h"
#include "admin/rights/UserRightEdit.h"
#include "common/ProcessValues.h"
#include "forms/CategoryTree.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMouseEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

using rights::TfrmUserRightEdit;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// Searches depth first by GroupNo, not by AutoCode, and returns nullptr when the group is not in
// the tree. Nodes without group data are passed over, but their children are still searched.
QTreeWidgetItem* findGroup(QTreeWidgetItem* node, const QString& groupNo)
{
    if (forms::hasNodeData(node) && forms::nodeData(node).id == groupNo)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem* found = findGroup(node->child(i), groupNo))
            return found;
    return nullptr;
}

// Holds the account, the scripted answers and the helpers that drive the editor. GoogleTest builds
// a new fixture for each test, so answers scripted in one test do not reach the next.
struct RightsFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    void SetUp() override
    {
        // The operator under test is no administrator: his rights come from XTOPRight, and the
        // editor turns him away when he opens it himself.
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('002','op2','张三','',0,0)"));
        // Rights he holds before: the operator list (open, edit) and the log.
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000220','001')"));
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000220','003')"));
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000229','001')"));
    }

    // Runs the editor for the operator; body drives it while it is shown.
    void runEditor(const QString& userNo, const QString& userCode, const std::function<void(TfrmUserRightEdit&)>& body)
    {
        // The script is registered before ShowModal, which hands it the dialog's frame. Pending
        // events are processed first, so an editor that closes itself on opening is no longer
        // visible and body is skipped. The Edit fields must be set before ShowModal, because
        // InitForm reads them.
        TfrmUserRightEdit editor;
        editor.EditUserNo = userNo;
        editor.EditUserCode = userCode;
        editor.EditUserName = QStringLiteral("张三");
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            if (frame.isVisible())
                body(editor);
            return frame.result();
        });
        editor.ShowModal();
    }

    // Calls the click handler directly, without a mouse event. A failed ASSERT leaves this helper
    // but not the calling test, which goes on with the group shown before.
    static void clickGroup(TfrmUserRightEdit& editor, const QString& groupNo)
    {
        QTreeWidgetItem* node = findGroup(forms::topNode(editor.tvGroup), groupNo);
        ASSERT_NE(node, nullptr) << groupNo.toStdString();
        editor.GroupNodeClick(node);
    }
    // Moving the cursor runs ModuleRowChanged, so this loads the module's rights and, when Changed
    // is set, raises the save question. The result is false when the group shown has no such
    // module, which the tests use to check the module list.
    static bool toModule(TfrmUserRightEdit& editor, const QString& moduleId)
    {
        return editor.dtsModule->locate(QStringLiteral("ModuleId"), db::Value(moduleId));
    }
    // Ticks the module through the data set instead of the grid. Modules have to be ticked before
    // rights are clicked: moving to another module with Changed set asks the question and clears
    // the ticks.
    static void tickModule(TfrmUserRightEdit& editor, const QString& moduleId)
    {
        ASSERT_TRUE(toModule(editor, moduleId));
        editor.dtsModule->edit();
        editor.dtsModule->fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
        editor.dtsModule->post();
    }
    // Turns a right number into the row RightCellClick expects. A missing right gives -1, which
    // RightCellClick ignores, so the checks after the click have to notice it.
    static int rightRow(TfrmUserRightEdit& editor, const QString& rightTypeNo)
    {
        const int column = editor.dtsGroupRight->fieldIndex(QStringLiteral("RightTypeNo"));
        for (int row = 0; row < editor.dtsGroupRight->rowCount(); ++row)
            if (editor.dtsGroupRight->value(row, column).toString() == rightTypeNo)
                return row;
        return -1;
    }
    // The rights shown, as "RightTypeNo" for each "Y", in order.
    static QStringList shownRights(TfrmUserRightEdit& editor)
    {
        // Each row is also checked for agreement between SelectStr, which a save goes by, and
        // SelectFlag, which the grid shows.
        QStringList shown;
        db::DataSet& rows = *editor.dtsGroupRight;
        for (int row = 0; row < rows.rowCount(); ++row) {
            const bool y = rows.value(row, rows.fieldIndex(QStringLiteral("SelectStr"))).toString() == QLatin1String("Y");
            EXPECT_EQ(y, rows.value(row, rows.fieldIndex(QStringLiteral("SelectFlag"))).toBool());
            if (y)
                shown << rows.value(row, rows.fieldIndex(QStringLiteral("RightTypeNo"))).toString();
        }
        return shown;
    }
    QStringList grants(const QString& userNo)
    {
        // One string for each stored right, such as 1111000220:001, sorted so that whole lists can
        // be compared.
        return account.column(QStringLiteral("Select ModuleID+':'+RightTypeNo From XTOPRight Where UserNo='%1' "
                                             "Order By ModuleID,RightTypeNo").arg(userNo));
    }
    // The menu items an operator sees after logging in: every module's menu
    // item except those the main window's login hides for him.
    QStringList visibleMenus(const QString& userNo)
    {
        // The innermost query finds the modules where the operator holds a right with SysFlag 1;
        // the menus of all other modules are hidden, and what is left is visible. Right 003 alone
        // would therefore show nothing. A menu name shared by several modules is hidden as soon as
        // one of them is not granted. Null names are filtered out because NOT IN against a list
        // containing a null matches no row.
        return account.column(QStringLiteral(
            "Select MenuName From XTModule Where IsNull(MenuName,'')<>'' And MenuName Not In (Select MenuName From "
            "(select MenuName from XTModule  where ModuleId not in(select ModuleId  from XTOPRight a  left join  "
            "XTsysRight b on a.rightTypeNo=b.rightTypeNo  Where a.UserNo='%1'  and ISNull(b.SysFlag,0)=1)) d "
            "Where MenuName Is Not Null) Order By MenuName").arg(userNo));
    }
};

} // namespace

TEST_F(RightsFixture, ProceduresReturnTheGroupsRightsAndModules)
{
    // Runs a statement and returns one column of its rows as text, in result order.
    auto rows = [&](const QString& sql, const QString& column) {
        db::DataSet query(&account.connection());
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(sql);
        query.open();
        QStringList values;
        for (query.first(); !query.eof(); query.next())
            values << query.fieldByName(column).asString();
        return values;
    };
    // The rights of a group, none chosen, the open right marked.
    db::DataSet rightsOf(&account.connection());
    rightsOf.setCommandText(QStringLiteral("Exec P_GroupRight '11110029'"));
    rightsOf.open();
    // The checks below read the row the set stands on after opening, which is the open right 001.
    ASSERT_EQ(rightsOf.recordCount(), 6);
    EXPECT_EQ(rightsOf.fieldByName(QStringLiteral("RightTypeNo")).asString(), QStringLiteral("001"));
    EXPECT_EQ(rightsOf.fieldByName(QStringLiteral("RightTypeName")).asString(), QStringLiteral("打开"));
    EXPECT_EQ(rightsOf.fieldByName(QStringLiteral("AsRightName")).asString(), QStringLiteral("bOpen"));
    EXPECT_TRUE(rightsOf.fieldByName(QStringLiteral("SysFlag")).asBoolean());
    EXPECT_EQ(rightsOf.fieldByName(QStringLiteral("SelectStr")).asString(), QStringLiteral("N"));
    EXPECT_EQ(rightsOf.fieldByName(QStringLiteral("GroupNo")).asString(), QStringLiteral("11110029"));

    // Modules of a group: its sub-groups' too, without the report groups
    // unless the report group itself is asked for.
    const QString purchase = QStringLiteral("Exec P_IniModuleName ' AutoCode like ''1111000711110008%''And GropName<>''单据报表'' ','002'");
    // The quotes are doubled because the condition is itself a string literal in the statement.
    // The procedure receives the same form of text that ModuleConditionText builds, with no space
    // before And.
    const QStringList purchaseModules = rows(purchase, QStringLiteral("ModuleNo"));
    EXPECT_TRUE(purchaseModules.contains(QStringLiteral("frmBuyOrder")));
    EXPECT_FALSE(purchaseModules.contains(QStringLiteral("frmQryJHOrderTotal")));
    // This path is the one above, 1111000711110008, followed by 11110060. The order form belongs
    // to the upper group and the total report to the lower, so each list must hold one and lack
    // the other.
    const QStringList reportModules =
        rows(QStringLiteral("Exec P_IniModuleName ' AutoCode like ''111100071111000811110060%''','002'"), QStringLiteral("ModuleNo"));
    EXPECT_TRUE(reportModules.contains(QStringLiteral("frmQryJHOrderTotal")));
    EXPECT_FALSE(reportModules.contains(QStringLiteral("frmBuyOrder")));

    db::DataSet modules(&account.connection());
    modules.setCommandText(purchase);
    modules.open();
    EXPECT_EQ(modules.fieldByName(QStringLiteral("SelectFlag")).type(), db::FieldType::Boolean);
    EXPECT_FALSE(modules.fieldByName(QStringLiteral("SelectFlag")).asBoolean());

    // Anything but a group condition is refused, so no text reaches the query.
    for (const QString condition : {QStringLiteral(" 1=1 "), QStringLiteral(" AutoCode like '%'"),
                                    QStringLiteral(" AutoCode like '1111%' Or 1=1"),
                                    QStringLiteral(" AutoCode like '11''; Delete From XTModule--%'")}) {
        // The condition is bound as a parameter, as the editor does it. The four texts are one
        // with no group path, one with an empty path, one with a further Or, and one whose quote
        // ends the literal early to add a second statement.
        db::Parameters params;
        params.set(QStringLiteral("Condition"), condition);
        EXPECT_THROW(account.connection().execute(QStringLiteral("Exec P_IniModuleName :Condition,'002'"), &params),
                     db::Error)
            << condition.toStdString();
    }
    // The last condition carried a Delete on this table, so its rows are counted to show that the
    // statement did not run.
    EXPECT_GT(account.scalar(QStringLiteral("Select Count(*) From XTModule")).toInt(), 200);
    // Pins the exact text, spaces included, that the editor passes for a group other than the
    // report group.
    EXPECT_EQ(rights::ModuleConditionText(QStringLiteral("11110029"), true),
              QStringLiteral(" AutoCode like '11110029%'And GropName<>'单据报表' "));
}

TEST_F(RightsFixture, GrantedModulesAreExactlyTheMenuTheOperatorSeesAtHisNextLogin)
{
    // He holds the open right 001 in two modules, which gives two menus. His right 003 adds none.
    EXPECT_EQ(visibleMenus(QStringLiteral("002")), (QStringList{"NXTLog", "NXTUser"}));
    runEditor(QStringLiteral("002"), QStringLiteral("op2"), [&](TfrmUserRightEdit& editor) {
        EXPECT_EQ(editor.lblUser->text(), QStringLiteral("张三"));
        clickGroup(editor, QStringLiteral("11110029"));
        // The operator list shows what he holds there.
        ASSERT_TRUE(toModule(editor, QStringLiteral("1111000220")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "003"}));
        // View mode: nothing can be ticked.
        editor.RightCellClick(rightRow(editor, QStringLiteral("002")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "003"}));
        EXPECT_FALSE(editor.btnSave->isVisibleTo(&editor));

        editor.btnGrant->click();
        EXPECT_EQ(editor.btnGrant->text(), QStringLiteral("查 看"));
        EXPECT_EQ(editor.lblStatus->text(), QStringLiteral("当前状态为授权状态"));
        EXPECT_TRUE(editor.btnSave->isVisibleTo(&editor));
        testing_support::saveScreenshot(&editor, QStringLiteral("frmUserRightEdit"));

        // Two modules ticked; the rights shown are open and print.
        tickModule(editor, QStringLiteral("1111000221"));
        tickModule(editor, QStringLiteral("1111000220"));
        editor.RightCellClick(rightRow(editor, QStringLiteral("003")));   // edit off
        editor.RightCellClick(rightRow(editor, QStringLiteral("005")));   // print on
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "005"}));
        EXPECT_TRUE(editor.Changed);
        editor.btnSave->click();
        EXPECT_FALSE(editor.Changed);
        // The save has cleared Changed, so this closes the dialog without a question. The check
        // for an empty message list after the run depends on that.
        editor.btnCancel->click();
    });
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join('|').toStdString();
    // Both ticked modules hold exactly the rights shown; the log keeps his.
    EXPECT_EQ(grants(QStringLiteral("002")),
              (QStringList{"1111000220:001", "1111000220:005", "1111000221:001", "1111000221:005", "1111000229:001"}));
    account.login(QStringLiteral("op2"));
    // The third menu comes from module 1111000221, which received the open right 001 in the save.
    // The log's menu remains because that module was not ticked.
    EXPECT_EQ(visibleMenus(common::CurrentUserNo), (QStringList{"NXTChangePSW", "NXTLog", "NXTUser"}));
}

TEST_F(RightsFixture, TickRulesTieEveryRightToTheOpenRight)
{
    runEditor(QStringLiteral("002"), QStringLiteral("op2"), [&](TfrmUserRightEdit& editor) {
        clickGroup(editor, QStringLiteral("11110029"));
        editor.btnGrant->click();
        ASSERT_TRUE(toModule(editor, QStringLiteral("1111000221")));
        // The module is not ticked: a right cannot be given.
        script.answer(ui::Answer::Ok, QStringLiteral("请选择授权模块名"));
        editor.RightCellClick(rightRow(editor, QStringLiteral("004")));
        EXPECT_TRUE(shownRights(editor).isEmpty());
        EXPECT_FALSE(editor.Changed);

        tickModule(editor, QStringLiteral("1111000221"));
        // The open right comes on with 004. Next 006 is added and 004 taken away, which leaves 001
        // and 006: switching off a right other than the open one affects no other row.
        editor.RightCellClick(rightRow(editor, QStringLiteral("004")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "004"}));
        editor.RightCellClick(rightRow(editor, QStringLiteral("006")));
        editor.RightCellClick(rightRow(editor, QStringLiteral("004")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "006"}));
        editor.RightCellClick(rightRow(editor, QStringLiteral("001")));   // open right off: all off
        EXPECT_TRUE(shownRights(editor).isEmpty());
        editor.RightCellClick(rightRow(editor, QStringLiteral("002")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "002"}));

        // Moving on asks; No keeps the database and clears every tick.
        script.answer(ui::Answer::No, QStringLiteral("权限设置已改变！要保存设置吗？"));
        ASSERT_TRUE(toModule(editor, QStringLiteral("1111000220")));
        EXPECT_FALSE(editor.Changed);
        for (int row = 0; row < editor.dtsModule->rowCount(); ++row)
            EXPECT_FALSE(editor.dtsModule->value(row, editor.dtsModule->fieldIndex(QStringLiteral("SelectFlag"))).toBool());
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "003"}));

        // 全  选 ticks every module; a change then 取  消 with Yes saves and stays.
        editor.btnSelectAll->click();
        // Module 1111000220 already shows 001 and 003, so 006 makes three rights, and the save
        // gives these three to each module of the group.
        editor.RightCellClick(rightRow(editor, QStringLiteral("006")));
        script.answer(ui::Answer::Yes, QStringLiteral("权限设置已改变！要保存设置吗？"));
        editor.btnCancel->click();
        EXPECT_TRUE(editor.isVisible());
        // Changed is false after the save, so the second click closes the dialog, and one scripted
        // answer is enough for both clicks.
        editor.btnCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    // Counts the modules of the group and its sub-groups by path. Three rights for each must be
    // his whole total, which also shows that rights held before were replaced and not stored
    // twice.
    const int modules = account.scalar(QStringLiteral("Select Count(*) From XTModule a Join XTModuleGroup b On a.GroupNo=b.GroupNo "
                                                      "Where b.AutoCode Like '11110029%'")).toInt();
    EXPECT_EQ(grants(QStringLiteral("002")).size(), modules * 3);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTOPRight Where UserNo='002' And ModuleID='1111000229' "
                                            "And RightTypeNo In ('001','003','006')")).toInt(), 3);
}

// Changing the group with unsaved ticks or unticks asks first and saves what
// was set under the group shown, whatever the answer does to the next.
TEST_F(RightsFixture, AnotherGroupClickedSavesTheChangesOfTheGroupShown)
{
    // Sends a real press and release to the tree's viewport, so the itemClicked connection is
    // covered as well, unlike clickGroup, which calls the handler itself.
    const auto clickInTree = [](TfrmUserRightEdit& editor, const QString& groupNo) {
        QTreeWidgetItem* node = findGroup(forms::topNode(editor.tvGroup), groupNo);
        ASSERT_NE(node, nullptr) << groupNo.toStdString();
        // visualItemRect gives viewport coordinates, so the node has to be scrolled into view for
        // its centre to be a point that can be clicked.
        editor.tvGroup->scrollToItem(node);
        const QPoint at = editor.tvGroup->visualItemRect(node).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, editor.tvGroup->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(editor.tvGroup->viewport(), &click);
        }
    };
    runEditor(QStringLiteral("002"), QStringLiteral("op2"), [&](TfrmUserRightEdit& editor) {
        clickInTree(editor, QStringLiteral("11110029"));
        ASSERT_TRUE(toModule(editor, QStringLiteral("1111000220")));
        editor.btnGrant->click();
        // Ticks: the operator list gets print; unticks: the log loses open.
        tickModule(editor, QStringLiteral("1111000220"));
        // Print is added to the stored 001 and 003. The open right is already on, so the list
        // grows by one.
        editor.RightCellClick(rightRow(editor, QStringLiteral("005")));
        EXPECT_EQ(shownRights(editor), (QStringList{"001", "003", "005"}));
        script.answer(ui::Answer::Yes, QStringLiteral("权限设置已改变！要保存设置吗？"));
        // GroupNodeClick asks before it reloads the lists, so Yes stores 001, 003 and 005 for the
        // module ticked in the group being left.
        clickInTree(editor, QStringLiteral("11110008"));
        EXPECT_FALSE(editor.Changed);
        EXPECT_TRUE(toModule(editor, QStringLiteral("1111000037"))) << "the other group is shown";

        // Nothing is pending, so no question is asked. Grant mode outlasts the change of group, so
        // btnGrant is not clicked again, but the reload has dropped the old ticks.
        clickInTree(editor, QStringLiteral("11110029"));
        tickModule(editor, QStringLiteral("1111000229"));
        // The log holds the open right alone. Switching it off leaves no right, so the save that
        // follows runs the delete for this module and no insert.
        editor.RightCellClick(rightRow(editor, QStringLiteral("001")));
        EXPECT_TRUE(shownRights(editor).isEmpty());
        script.answer(ui::Answer::Yes, QStringLiteral("权限设置已改变！要保存设置吗？"));
        clickInTree(editor, QStringLiteral("11110008"));
        editor.btnCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    // The three rights of the first save are all that is left; the log's row is gone.
    EXPECT_EQ(grants(QStringLiteral("002")), (QStringList{"1111000220:001", "1111000220:003", "1111000220:005"}));
}

TEST_F(RightsFixture, ReportGroupsUseTheReportRightsAndKeepTheirModulesApart)
{
    runEditor(QStringLiteral("002"), QStringLiteral("op2"), [&](TfrmUserRightEdit& editor) {
        // This group has the name the editor compares with ReportGroupName, so its right types
        // come from group 11110025 and not from the start of its own path.
        clickGroup(editor, QStringLiteral("11110060"));
        EXPECT_EQ(editor.dtsGroupRight->recordCount(), 3);   // the rights of group 11110025
        EXPECT_TRUE(toModule(editor, QStringLiteral("1111000042")));
        EXPECT_FALSE(toModule(editor, QStringLiteral("1111000037")));
        clickGroup(editor, QStringLiteral("11110008"));
        // The AutoCode of this group starts with 11110007, and those eight characters choose the
        // right types. Its module list leaves the report group's modules out, although their path
        // lies below it.
        EXPECT_EQ(editor.dtsGroupRight->recordCount(), 13);  // the rights of group 11110007
        EXPECT_TRUE(toModule(editor, QStringLiteral("1111000037")));
        EXPECT_FALSE(toModule(editor, QStringLiteral("1111000042")));
        // 查找 goes to the first module whose name holds the text, else the last.
        editor.edtFind->setText(QStringLiteral("退回"));
        editor.btnFind->click();
        EXPECT_TRUE(editor.dtsModule->fieldByName(QStringLiteral("ModuleName")).asString().contains(QStringLiteral("退回")));
        editor.edtFind->setText(QStringLiteral("没有这个模块"));
        editor.btnFind->click();
        // Record numbers start at 1, so the last record's number equals the record count.
        EXPECT_EQ(editor.dtsModule->recNo(), editor.dtsModule->recordCount());
        editor.btnCancel->click();
    });
}

TEST_F(RightsFixture, AdministratorsOnlyAndNeverForAnAdministrator)
{
    // An administrator being edited holds every right and cannot be granted.
    runEditor(QStringLiteral("001"), common::CurrentUserCode, [&](TfrmUserRightEdit& editor) {
        // All six rights of the group are shown as granted, because ModuleRowChanged does not
        // consult XTOPRight for an administrator.
        clickGroup(editor, QStringLiteral("11110029"));
        EXPECT_EQ(shownRights(editor).size(), 6);
        script.answer(ui::Answer::Ok, QStringLiteral("系统管理员拥有全部权限，不需要授权"));
        editor.btnGrant->click();
        EXPECT_EQ(editor.Mode, TfrmUserRightEdit::ViewMode);
        editor.btnCancel->click();
    });
    // An operator who is no administrator is turned away at once.
    account.login(QStringLiteral("op2"));
    // runEditor does not fit here: it skips its body when the dialog has closed itself, and this
    // test has to record that very state.
    TfrmUserRightEdit editor;
    editor.EditUserNo = QStringLiteral("002");
    editor.EditUserCode = QStringLiteral("op2");
    // Starts as true so that the test also fails if the scripted dialog is not run.
    bool stayed = true;
    script.modal([&](QDialog& frame) {
              frame.show();
              QApplication::processEvents();
              stayed = frame.isVisible();
              return frame.result();
          })
        .answer(ui::Answer::Ok, QStringLiteral("对不起，只有系统管理员有该权限！"));
    editor.ShowModal();
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(script.allUsed());
}

TEST_F(RightsFixture, TheOperatorListOpensTheEditor)
{
    // The frame is inspected without being shown, and returning 0 ends the modal call. EXPECT with
    // a null check is used because a fatal ASSERT cannot return from a lambda that yields an int.
    script.modal([&](QDialog& frame) {
        auto* editor = frame.findChild<TfrmUserRightEdit*>();
        EXPECT_NE(editor, nullptr);
        if (editor)
            EXPECT_EQ(editor->EditUserNo, QStringLiteral("002"));
        return 0;
    });
    operators::OpenRightsEditor(nullptr, {QStringLiteral("002"), QStringLiteral("op2"), QStringLiteral("张三")});
    // Had no dialog been opened, the checks in the lambda would not have run; the unused script
    // entry makes the test fail in that case.
    EXPECT_TRUE(script.allUsed());
}
