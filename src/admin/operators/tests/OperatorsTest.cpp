// The operators' list, editor and password change on a real account: adding
// with continued entry, editing, viewing, deleting with the operator's
// rights, the administrator's row, unique codes and names, and the log lines.

#include "admin/operators/ChangePasswoed.h"
#include "admin/operators/OperatorRightsLink.h"
#include "admin/operators/UserEdit.h"
#include "admin/operators/UserInfo.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

using operators::TfrmChangePasswoed;
using operators::TfrmUserEdit;
using operators::TfrmUserInfo;
using testing_support::FormFixture;
using testing_support::settle;
using testing_support::typeInto;

namespace {

// Starts each test with operator 002, stopped and not an administrator, who holds two rights rows.
// The helpers open the list, drive its editor and read JBUser and the log back as strings, so a
// test can compare whole rows at once.
struct OperatorsFixture : FormFixture {
    void SetUp() override
    {
        FormFixture::SetUp();
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('002','op2','张三','Pw2',1,0)"));
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000220','001')"));
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000220','003')"));
        // Empties the log after the setup, so the lines a test reads come from its own actions.
        account.exec(QStringLiteral("Delete From XTUserLog"));
    }

    TfrmUserInfo* openList()
    {
        auto* list = new TfrmUserInfo;
        list->Open();
        return list;
    }
    // The cast holds because the constructor of TfrmUserInfo puts a TfrmUserEdit into EditForm.
    static TfrmUserEdit& editorOf(TfrmUserInfo* list) { return *static_cast<TfrmUserEdit*>(list->EditForm); }
    // Moves the list's current row, which the edit, delete and rights handlers then work on. It
    // gives false when the code is not found, so callers assert it before going on.
    static bool toRow(TfrmUserInfo* list, const QString& code)
    {
        return list->dtsBaseData->locate(QStringLiteral("UserCode"), db::Value(code));
    }

    // Runs the editor as the list opens it; body drives the shown editor.
    void runEditor(TfrmUserInfo* list, const std::function<void(TfrmUserEdit&)>& body, const std::function<void()>& open)
    {
        // The handler is queued before open() runs, because open() does not return until the modal
        // editor has closed. That is also why body may be captured by reference.
        script.modal([&, list](QDialog& frame) {
            frame.show();
            // The focus checks read QApplication::focusWidget(), which needs an active window.
            QApplication::setActiveWindow(&frame);
            body(editorOf(list));
            return frame.result();
        });
        open();
    }

    // Gives one string per operator: number, code, name, password, StopFlag and SystemFlag. A null
    // password reads <null>, which keeps it apart from an empty one. The rows are ordered by
    // UserNo as text, so 002 comes before 1111000001.
    QStringList users()
    {
        return account.column(QStringLiteral("Select UserNo+'|'+UserCode+'|'+UserName+'|'+IsNull(Password,'<null>')+'|'+"
                                             "Cast(Cast(StopFlag As int) As varchar)+'|'+Cast(Cast(SystemFlag As int) As varchar) "
                                             "From JBUser Order By UserNo"));
    }
    // Leaves out the lines ending in 模块, which are written when a window is entered or left, and
    // keeps the rest in the order they were logged.
    QStringList actionLines()
    {
        return account.column(QStringLiteral("Select ActionContent From XTUserLog Where ActionContent Not Like '%模块' "
                                             "Order By LogID"));
    }
};

} // namespace

// Runs an edit and two additions in one editor session, then a separate addition from an empty
// form. Starting on the administrator's row matters, because continued entry copies the saved row,
// SystemFlag included.
TEST_F(OperatorsFixture, OperatorsAreAddedWithContinuedEntryNeverAsAdministrators)
{
    TfrmUserInfo* list = openList();
    ui::subWindowOf(list)->setGeometry(0, 0, 760, 420);
    EXPECT_EQ(list->dbgBaseInfo->columnWidth(2), 120) << "columns after the frozen ones keep their widths";
    testing_support::saveScreenshot(list, QStringLiteral("frmUserInfo"));
    ASSERT_TRUE(toRow(list, QStringLiteral("system")));
    // The administrator edits his own row and goes on entering new ones: the
    // copies of his row are not administrators.
    runEditor(list,
              [&](TfrmUserEdit& e) {
                  testing_support::saveScreenshot(&e, QStringLiteral("frmUserEdit"));
                  EXPECT_EQ(e.edtUserCode->text(), QStringLiteral("system"));
                  EXPECT_TRUE(e.edtConfirm->text().isEmpty());
                  // With this box checked a successful save keeps the editor open on a new row, so
                  // the saves that follow belong to the same modal session.
                  e.suichkContinue->setChecked(true);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  // After the save the focus is back on the first box, ready for the next
                  // operator.
                  EXPECT_EQ(QApplication::focusWidget(), e.edtUserCode);
                  typeInto(e.edtUserCode, QStringLiteral("op3"));
                  typeInto(e.edtUserName, QStringLiteral("李四"));
                  typeInto(e.edtPassword, QStringLiteral("abc"));
                  // The password is abc while the confirmation is still empty, so CheckInputs
                  // stops the save and nothing is stored.
                  script.answer(ui::Answer::Ok, QStringLiteral("密码不一致"));
                  e.suibtSave->click();
                  typeInto(e.edtConfirm, QStringLiteral("abc"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
                  // AfterNewRecord did this; the box is unbound, so moving to a new row would not
                  // empty it.
                  EXPECT_TRUE(e.edtConfirm->text().isEmpty()) << "the confirmation starts empty again";
                  typeInto(e.edtUserCode, QStringLiteral("op4"));
                  typeInto(e.edtUserName, QStringLiteral("王五"));
                  // The password abc came over with the copied row of op3, so only the
                  // confirmation has to be typed.
                  typeInto(e.edtConfirm, QStringLiteral("abc"));
                  // The copied StopFlag is 0, so one click turns it to 1, the fifth value expected
                  // for op4 below.
                  e.chkStop->click();
                  // Ends continued entry, so the next save is the last one of this session.
                  e.suichkContinue->setChecked(false);
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bEditClick(); });
    // The last value is SystemFlag: 1 for 001 and 0 for both rows that descend from it by copying.
    EXPECT_EQ(users(), (QStringList{"001|system|系统管理员||0|1", "002|op2|张三|Pw2|1|0", "1111000001|op3|李四|abc|0|0",
                                    "1111000002|op4|王五|abc|1|0"}));
    // One line for the edit and one for each of the two additions; the save refused over the
    // password logged nothing.
    EXPECT_EQ(actionLines(), (QStringList{"修改完毕操作员编辑", "新增完毕操作员编辑", "新增完毕操作员编辑"}));
    // Two operators from the setup and two added ones: the list has taken up the new rows without
    // being reopened.
    EXPECT_EQ(list->dtsBaseData->recordCount(), 4);

    // A new operator from an empty form: no password typed is an empty one.
    runEditor(list,
              [&](TfrmUserEdit& e) {
                  // Opened through bAddClick the form starts blank, unlike the copies made by
                  // continued entry.
                  EXPECT_TRUE(e.edtUserCode->text().isEmpty());
                  // CheckInputs stops at the first failure, so the missing code is reported alone
                  // and the missing name only at the next save.
                  script.answer(ui::Answer::Ok, QStringLiteral("操作员编号不能为空"));
                  e.suibtSave->click();
                  typeInto(e.edtUserCode, QStringLiteral("op5"));
                  script.answer(ui::Answer::Ok, QStringLiteral("操作员称不能为空"));
                  e.suibtSave->click();
                  typeInto(e.edtUserName, QStringLiteral("赵六"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bAddClick(); });
    // The fourth value is empty rather than <null>, so the untouched password was stored as empty
    // text.
    EXPECT_EQ(users().last(), QStringLiteral("1111000003|op5|赵六||0|0"));
    // The login check accepts the operator with an empty password too.
    EXPECT_TRUE(common::CheckPassword(account.connection(), QStringLiteral("op5"), QString()));
}

// The two clashes are found in different places: the name by the query in CheckInputs, the code by
// the save that follows it.
TEST_F(OperatorsFixture, CodesAndNamesAreUnique)
{
    TfrmUserInfo* list = openList();
    runEditor(list,
              [&](TfrmUserEdit& e) {
                  typeInto(e.edtUserCode, QStringLiteral("OP2"));   // codes compare without case
                  typeInto(e.edtUserName, QStringLiteral("新人"));
                  // The name 新人 is still free, so CheckInputs passes and the refusal comes from
                  // the save itself.
                  script.answer(ui::Answer::Ok, QStringLiteral("保存失败，已存在相同编号"));
                  e.suibtSave->click();
                  EXPECT_EQ(QApplication::focusWidget(), e.edtUserCode);
                  typeInto(e.edtUserCode, QStringLiteral("op9"));
                  // Now the code is free but the name belongs to 002, so CheckInputs refuses
                  // before anything is written.
                  typeInto(e.edtUserName, QStringLiteral("张三"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存失败，已存在相同的操作员名称"));
                  e.suibtSave->click();
                  // A refusal leaves the editor open with its input, so correcting the one box is
                  // enough.
                  typeInto(e.edtUserName, QStringLiteral("新人"));
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bAddClick(); });
    EXPECT_EQ(script.shown()[1].caption, QStringLiteral("错误！"));
    // Exactly one row carries the name, with the last code typed: the refused attempts stored
    // nothing.
    EXPECT_EQ(account.column(QStringLiteral("Select UserCode From JBUser Where UserName='新人'")), QStringList{"op9"});
}

// Logged in as op2, who is not an administrator, the test tries the administrator's row first and
// then an ordinary one, his own.
TEST_F(OperatorsFixture, OnlyAnAdministratorChangesAnAdministrator)
{
    account.login(QStringLiteral("op2"));
    TfrmUserInfo* list = openList();
    EXPECT_FALSE(list->NoRight);
    ASSERT_TRUE(toRow(list, QStringLiteral("system")));
    // This message comes from MayChangeOperator, which bEditClick asks before it opens the editor.
    script.answer(ui::Answer::Ok, QStringLiteral("对不起，只有系统管理员才拥有这个权限！"));
    list->bEditClick();
    EXPECT_EQ(script.shown().size(), 1u) << "no editor";

    // A stopped operator stays in the list and can be edited.
    ASSERT_TRUE(toRow(list, QStringLiteral("op2")));
    runEditor(list,
              [&](TfrmUserEdit& e) {
                  EXPECT_TRUE(e.chkStop->isChecked());
                  // Pw2 is loaded into the password box while InitForm has emptied the
                  // confirmation, so the two differ although nothing was typed.
                  script.answer(ui::Answer::Ok, QStringLiteral("密码不一致"));
                  e.suibtSave->click();   // his password must be typed again
                  typeInto(e.edtConfirm, QStringLiteral("Pw2"));
                  // StopFlag was set to 1 by the fixture, so this click clears it; the row checked
                  // below ends in 0|0.
                  e.chkStop->click();
                  script.answer(ui::Answer::Ok, QStringLiteral("保存成功"));
                  e.suibtSave->click();
              },
              [&] { list->bEditClick(); });
    // The password is still Pw2, since retyping it only satisfied the confirmation.
    EXPECT_EQ(users()[1], QStringLiteral("002|op2|张三|Pw2|0|0"));
}

// Covers three outcomes: the administrator is refused at once, an operator still referred to
// elsewhere is refused after the question, and an operator without references is deleted with his
// rights.
TEST_F(OperatorsFixture, DeletingRemovesTheOperatorsRightsOrNothing)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('003','op3','李四','',0,0)"));
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('003','1111000220','001')"));
    // The foreign key makes the delete from JBUser fail for 002, after his rights have already
    // been deleted in the same transaction. Without this table the rollback in DeleteRecord would
    // not be exercised.
    account.exec(QStringLiteral("Create Table OperatorNotes (NoteNo int Not Null Primary Key, UserNo varchar(20) Null, "
                                "Constraint FK_OperatorNotes_JBUser Foreign Key (UserNo) References JBUser(UserNo))"));
    account.exec(QStringLiteral("Insert Into OperatorNotes Values(1,'002')"));
    TfrmUserInfo* list = openList();

    ASSERT_TRUE(toRow(list, QStringLiteral("system")));
    // The refusal is the only box expected here; the question whether to delete is not asked for
    // this row.
    script.answer(ui::Answer::Ok, QStringLiteral("系统默认，不能删除"));
    list->bDeleteOrderClick();

    ASSERT_TRUE(toRow(list, QStringLiteral("op2")));
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"))
        .answer(ui::Answer::Ok, QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    list->bDeleteOrderClick();
    // Both rows from the setup are back, which shows that the two deletes are undone together.
    EXPECT_EQ(account.column(QStringLiteral("Select RightTypeNo From XTOPRight Where UserNo='002' Order By RightTypeNo")),
              (QStringList{"001", "003"})) << "the refused delete keeps his rights";

    // No note refers to 003, so the same steps now go through.
    ASSERT_TRUE(toRow(list, QStringLiteral("op3")));
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(account.column(QStringLiteral("Select UserCode From JBUser Order By UserNo")), (QStringList{"system", "op2"}));
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTOPRight Where UserNo='003'")).toInt(), 0);
    // The log names 002 as well, although his delete was rolled back: a line here stands for an
    // attempt and does not prove that the operator is gone.
    EXPECT_EQ(actionLines(), (QStringList{"删除操作员及权限002", "删除操作员及权限003"}));
}

TEST_F(OperatorsFixture, ViewingAndTheRightsButtonWriteNothing)
{
    TfrmUserInfo* list = openList();
    ASSERT_TRUE(toRow(list, QStringLiteral("op2")));
    runEditor(list,
              [&](TfrmUserEdit& e) {
                  // A double click opens the editor for viewing: saving and the name box are
                  // disabled, which leaves Cancel as the way out.
                  EXPECT_FALSE(e.suibtSave->isEnabled());
                  EXPECT_FALSE(e.edtUserName->isEnabled());
                  e.suibtCancel->click();
              },
              [&] { list->dbgBaseInfoDblClick(); });

    EXPECT_TRUE(list->bReport->isVisible());
    EXPECT_EQ(list->bReport->text(), QStringLiteral("权限"));
    // The rights editor opens for the chosen operator.
    script.modal([](QDialog& frame) {
        // An opener has to be registered already at this point, or the button would show the
        // placeholder message instead of this dialog.
        EXPECT_EQ(frame.objectName(), QStringLiteral("frmUserRightEdit"));
        return 0;
    });
    list->bReport->trigger();

    operators::OperatorIdentity seen;
    // Replaces the real editor with a recorder, so the identity handed over by bRightsClick can be
    // checked field by field.
    operators::SetRightsEditorOpener([&](QWidget*, const operators::OperatorIdentity& user) { seen = user; });
    list->bReport->trigger();
    // The recorder refers to the local variable seen, and the registered function outlives this
    // test, so it must be removed before the test ends. Afterwards the placeholder is in force,
    // not the earlier editor.
    operators::SetRightsEditorOpener({});
    EXPECT_EQ(seen.userNo, QStringLiteral("002"));
    EXPECT_EQ(seen.userCode, QStringLiteral("op2"));
    EXPECT_EQ(seen.userName, QStringLiteral("张三"));
    EXPECT_TRUE(actionLines().isEmpty());
}

// The cases share one operator and run in order, each starting from the password the previous one
// left: Pw2, Pw2 again, it's, and finally an empty one. Reordering them would break the old
// passwords they give.
TEST_F(OperatorsFixture, ThePasswordChangeNeedsTheOldPasswordExactly)
{
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000221','001')"));
    account.login(QStringLiteral("op2"));
    struct Case {
        const char* oldPassword;
        const char* newPassword;
        const char* confirmation;
        // The text of the box that must appear, for a refusal as well as for a success.
        const char* message;
        // The password expected in JBUser afterwards; for a refused change it equals the one
        // before.
        const char* stored;
        bool byEnter;   // Enter in the last box instead of a click on 确定
    };
    const Case cases[] = {
        {"pw2", "x", "x", "旧密码输入有误！", "Pw2", false},            // case counts
        {"Pw2", "x", "y", "确认密码和新密码不一致！", "Pw2", true},
        {"Pw2", "it's", "it's", "修改成功！", "it's", true},          // a quote is text; Enter confirms
        {"it's", "", "", "修改成功！", "", false},                      // an empty password is allowed
    };
    for (const Case& c : cases) {
        // Names the case in a failure report by its expected message.
        SCOPED_TRACE(c.message);
        TfrmChangePasswoed dialog;
        // Queued before ShowModal below, which blocks until the dialog closes; the handler fills
        // the boxes and confirms from inside that call.
        script.modal([&](QDialog& frame) {
            frame.show();
            EXPECT_EQ(dialog.lblUser->text(), QStringLiteral("张三"));
            testing_support::saveScreenshot(&frame, QStringLiteral("frmChangePasswoed"));
            dialog.edtOld->setText(QString::fromUtf8(c.oldPassword));
            dialog.edtNew->setText(QString::fromUtf8(c.newPassword));
            dialog.edtConfirm->setText(QString::fromUtf8(c.confirmation));
            script.answer(ui::Answer::Ok, QString::fromUtf8(c.message));
            if (c.byEnter) {
                QApplication::setActiveWindow(&frame);
                dialog.edtConfirm->setFocus();
                // Sent straight to the confirmation box, so this path depends on the dialog's
                // handling of Enter and not on a click.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QApplication::sendEvent(dialog.edtConfirm, &enter);
            } else {
                dialog.btnOk->click();
            }
            // If the dialog is still up after the message, it has to be cancelled or ShowModal
            // would not return.
            if (frame.isVisible())
                dialog.btnCancel->click();
            return frame.result();
        });
        dialog.ShowModal();
        // Reads the table instead of trusting the message, so a success that stored nothing would
        // be noticed.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Password From JBUser Where UserCode='op2'")).toString(),
                  QString::fromUtf8(c.stored));
    }
    // The last case left an empty password, and the login check accepts it.
    EXPECT_TRUE(common::CheckPassword(account.connection(), QStringLiteral("op2"), QString()));
    EXPECT_TRUE(actionLines().isEmpty()) << "only the entry and leave lines";
}
