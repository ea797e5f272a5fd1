// The root form on a real account: entry and leave lines of the user log,
// the rights check, grid layout from the column rows and saving it back, the
// shared keys.

#include "DemoForms.h"
#include "forms/RootDialog.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

using forms::TfrmRoot;
using forms_test::TfrmRootDemo;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using testing_support::settle;

namespace {

// Message text scripted where an operator without the open right opens the form, kept apart from
// AdminOnly, which belongs to saving a grid layout.
const QString Refused = QStringLiteral("对不起！您没有权限使用该功能，请与系统管理员联系!");
const QString AdminOnly = QStringLiteral("对不起，只有系统管理员才拥有这个权限！");

// Members are destroyed in reverse order, so the MDI area goes before the account whose connection
// the forms and data sets use.
struct RootFormFixture : ::testing::Test {
    AccountFixture account;
    QMdiArea area;

    void SetUp() override
    {
        area.resize(900, 700);
        area.show();
        ui::setMdiArea(&area);
        // Tests compare the whole log with an expected list, so lines written while the account
        // was prepared must go first.
        account.exec(QStringLiteral("Delete From XTUserLog"));
        // ModuleNo matches the form's name, ModuleName is what the log lines print, and ModuleId
        // 9001 is the default that grant() ties a right to.
        account.exec(QStringLiteral(
            "Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) Values('9001','frmRootDemo','演示模块',1)"));
        // Tests log in with the UserCode op2, while right rows refer to the same operator by
        // UserNo 002. No right row is added here, so a test starts with this operator holding
        // nothing on module 9001.
        account.exec(QStringLiteral(
            "Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) Values('002','op2','张三','',0,0)"));
    }
    void TearDown() override
    {
        // Closing only starts the release of the forms; settle() lets it finish while the area and
        // the account still exist. The area is unregistered last, so no form closes without it and
        // no pointer to it outlives the fixture.
        area.closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

    // Each call adds one row, so rights pile up within a test: 001 followed by 002, 004 and 009
    // leaves the operator with all four.
    void grant(const QString& rightTypeNo, const QString& moduleId = QStringLiteral("9001"))
    {
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','%1','%2')")
                         .arg(moduleId, rightTypeNo));
    }

    // The user log, oldest first: "user|computer|date|content".
    QStringList logLines()
    {
        // A line is the UserNo column, a bar and ActionContent. That column holds the operator's
        // name, and the content starts with a blank, which gives "张三| 进入演示模块 模块".
        db::DataSet log(&account.connection());
        log.setCommandText(QStringLiteral("Select * From XTUserLog Order By LogID"));
        log.open();
        QStringList lines;
        for (log.first(); !log.eof(); log.next())
            lines << log.fieldByName("UserNo").asString() + "|" + log.fieldByName("ActionContent").asString();
        return lines;
    }

    // Creates and opens a form that the caller must not delete: once closed, it frees itself. A
    // test that looks at it after closing therefore holds it in a QPointer.
    TfrmRootDemo* open(const QString& name = QStringLiteral("frmRootDemo"), bool writesEntryAndLeave = true,
                       bool checksRights = true)
    {
        auto* form = new TfrmRootDemo(name);
        // Both switches must be set before Open(), because the rights check and the entry line
        // happen while the form is opening.
        form->WritesEntryAndLeave = writesEntryAndLeave;
        form->ChecksRights = checksRights;
        form->Open();
        return form;
    }
};

} // namespace

TEST_F(RootFormFixture, EntryAndLeaveLinesNameTheModule)
{
    // An operator with the open right on the demo module only: the operator
    // login form has a module row too, so it opens only because it skips the
    // rights check.
    account.exec(QStringLiteral(
        "Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) Values('9003','frmOpertorLogin','操作员登录',1)"));
    // From here on the forms are opened by an operator rather than by the administrator, so the
    // rights check has something to decide.
    account.login(QStringLiteral("op2"));
    grant(QStringLiteral("001"));
    // The defaults equal those of open(), so a row spells out the switches only where a form
    // differs from an ordinary one.
    struct Case {
        QString formName;
        QStringList expected;
        bool writesEntryAndLeave = true;
        bool checksRights = true;
    };
    // The windows that run before the login, and the main window, say so in
    // their setup; the operator login skips the rights check only.
    const std::vector<Case> cases = {
        {"frmRootDemo", {"张三| 进入演示模块 模块", "张三| 退出演示模块 模块"}},
        {"frmNoModuleRow", {"张三| 进入演示窗口 模块", "张三| 退出演示窗口 模块"}},
        {"frmOpertorLogin", {"张三| 进入操作员登录 模块", "张三| 退出操作员登录 模块"}, true, false},
        {"frmCreateAccount", {}, false, false},
        {"frmUseAccount", {}, false, false},
        {"frmMain", {}, false, false},
        {"frmGuidForm", {}, false, false},
    };
    // frmNoModuleRow has no row in XTModule, so it opens without a right and its lines carry 演示窗口
    // instead of a module name.
    for (const Case& c : cases) {
        // Clearing per case makes the expected list the complete log of one open and close, so an
        // extra line fails the comparison as surely as a missing one.
        account.exec(QStringLiteral("Delete From XTUserLog"));
        // QPointer turns null when the form is destroyed, which is how the test sees that the form
        // freed itself.
        QPointer<TfrmRootDemo> form = open(c.formName, c.writesEntryAndLeave, c.checksRights);
        EXPECT_EQ(form->initRuns, 1) << c.formName.toStdString();
        EXPECT_FALSE(form->NoRight) << c.formName.toStdString();
        form->Close();
        settle();
        EXPECT_TRUE(form.isNull()) << "an MDI form frees itself";
        EXPECT_EQ(logLines(), c.expected) << c.formName.toStdString();
    }

    // The last case writes no lines, so the log is empty here and the scalar is null. The open()
    // that follows then adds the single row whose date is compared, and that query needs no
    // ordering.
    db::Value when = account.scalar(QStringLiteral("Select Top 1 ActionDate From XTUserLog"));
    EXPECT_TRUE(when.isNull());
    open();
    EXPECT_EQ(account.scalar(QStringLiteral("Select ActionDate From XTUserLog")).toDateTime(),
              account.options().clock) << "the server's clock";
}

// What the window lets a user do while the refusal is up: each input of
// the open windows that takes a click or a key.
struct RefusalWatch : ScriptedDialogs {
    // Must be set before a form opens, since message() follows it without a null check.
    QMdiArea* area = nullptr;
    QStringList liveBehind;
    // Runs at the moment the message would be on screen, records what is still live, then leaves
    // the answer to the scripted base class.
    ui::Answer message(const ui::MessageRequest& request) override
    {
        // isEnabled() is also false when a parent is disabled, so disabling the form as a whole
        // counts for its inputs. The focus policy test drops labels and plain containers, which
        // accept no focus.
        for (QMdiSubWindow* sub : area->subWindowList())
            for (QWidget* input : sub->widget()->findChildren<QWidget*>())
                if (input->isEnabled() && input->focusPolicy() != Qt::NoFocus)
                    liveBehind << input->metaObject()->className();
        return ScriptedDialogs::message(request);
    }
};

TEST_F(RootFormFixture, ARefusedFormInitsLogsItsEntryAndClosesWithoutALeaveLine)
{
    // No grant() precedes the opening, so the module row exists but the right to open it does not.
    account.login(QStringLiteral("op2"));
    RefusalWatch script;
    script.area = &area;
    // The answer has to be queued before open(), because the refusal is shown while the form is
    // still opening.
    script.answer(ui::Answer::Ok, Refused);
    QPointer<TfrmRootDemo> form = open();
    // The refusal does not skip the init hook: NoRight is set and the hook has still run exactly
    // once.
    EXPECT_TRUE(form->NoRight);
    EXPECT_EQ(form->initRuns, 1);
    EXPECT_TRUE(form->isVisible()) << "the close waits until the show has finished";
    EXPECT_EQ(script.liveBehind, QStringList()) << "nothing answers behind the refusal";
    EXPECT_FALSE(form->first->isEnabled()) << "nor after it, until the window is gone";
    // Two rounds are run because the close itself is deferred, and the freeing of the form is
    // deferred again by that close.
    settle();
    settle();
    EXPECT_TRUE(form.isNull());
    // One line remains although the form was both opened and closed: a refused form writes its
    // entry but no leave line.
    EXPECT_EQ(logLines(), QStringList{"张三| 进入演示模块 模块"});
}

TEST_F(RootFormFixture, ActionsFollowTheOperatorsRights)
{
    // Returns the names of the enabled actions in the order of rightsActions(), so the comparisons
    // below depend on that order. On the way it checks that each action's tag agrees with its
    // state, 1 for enabled and 0 for disabled.
    auto enabledActions = [](TfrmRoot* form) {
        QStringList names;
        for (QAction* a : form->rightsActions()) {
            EXPECT_EQ(TfrmRoot::actionTag(a), a->isEnabled() ? 1 : 0) << a->objectName().toStdString();
            if (a->isEnabled())
                names << a->objectName();
        }
        return names;
    };
    const QStringList all = {"bAdd", "bEdit", "bDeleteOrder", "bPrint", "bExcel", "bCheck", "bRed", "bUnCheck"};

    // No login has been made in this test yet, so the form opens under the account's initial user,
    // the administrator.
    EXPECT_EQ(enabledActions(open()), all) << "the administrator holds every right";

    account.login(QStringLiteral("op2"));
    EXPECT_EQ(enabledActions(open(QStringLiteral("frmNoModuleRow"))), all) << "a form without a module row is open to all";

    grant(QStringLiteral("001"));
    EXPECT_TRUE(enabledActions(open()).isEmpty()) << "the open right alone";

    // The windows opened under the earlier rights are closed first, and the states checked below
    // are read from a form opened after the new grants.
    area.closeAllSubWindows();
    settle();
    grant(QStringLiteral("002"));
    grant(QStringLiteral("004"));
    grant(QStringLiteral("009"));
    TfrmRootDemo* form = open();
    EXPECT_FALSE(form->NoRight);
    EXPECT_EQ(enabledActions(form), (QStringList{"bAdd", "bDeleteOrder", "bRed"}));
}

TEST_F(RootFormFixture, AFailingInitHookEndsTheShowAndIsReportedOnce)
{
    QStringList caught;
    // The handler captures a local list by reference, so it is replaced by an empty one right
    // after Open(), before that list can go out of scope.
    ui::Application::setExceptionHandler(
        [&](std::exception_ptr error) { caught << ui::Application::exceptionText(error); });
    // Open() returns normally although the hook fails: the exception goes to the handler instead
    // of the caller. The form stays visible, and TearDown closes it.
    auto* form = new TfrmRootDemo();
    form->initError = QStringLiteral("打开数据失败");
    form->Open();
    ui::Application::setExceptionHandler({});
    EXPECT_EQ(caught, QStringList{"打开数据失败"});
    EXPECT_TRUE(logLines().isEmpty()) << "the show ended before its entry line";
    EXPECT_TRUE(form->isVisible());
}

TEST_F(RootFormFixture, AUserLogLineThatCannotBeWrittenIsShownAndTheCallerGoesOn)
{
    // Without the table both the entry and the leave line fail. One answer is queued before each,
    // the first before open() and the second before Close().
    account.exec(QStringLiteral("Drop Table XTUserLog"));
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    QPointer<TfrmRootDemo> form = open();
    EXPECT_EQ(form->initRuns, 1);
    EXPECT_TRUE(form->isVisible());
    script.answer(ui::Answer::Ok, QStringLiteral("日志写入错误，连接服务器失败或日志已满！"));
    form->Close();
    settle();
    EXPECT_TRUE(form.isNull()) << "the leave line failed, the close did not";
}

TEST_F(RootFormFixture, EscClosesAndEnterMovesOnExceptInTheMemo)
{
    QPointer<TfrmRootDemo> form = open();
    // Gives the widget the focus, sends it one key and returns whichever widget has the focus
    // afterwards. The window is activated first because Qt reports a focus widget only for the
    // active window, and sendEvent() delivers at once, so no settling is needed.
    auto press = [&](QWidget* into, int key) {
        QApplication::setActiveWindow(&area);
        ui::activateForm(form);
        into->setFocus();
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(into, &event);
        return QApplication::focusWidget();
    };
    // Enter moves from the first edit to the memo, but inside the memo it stays and inserts a line
    // break, hence the text "\n".
    EXPECT_EQ(press(form->first, Qt::Key_Return), form->memo);
    EXPECT_EQ(press(form->memo, Qt::Key_Return), form->memo);
    EXPECT_EQ(form->memo->toPlainText(), QStringLiteral("\n"));

    // The grid refers to this data set, which must therefore outlive the form. It does, because
    // Escape closes and frees the form before the test ends.
    db::DataSet users(&account.connection());
    users.setCommandText(QStringLiteral("Select * From JBUser"));
    users.open();
    form->grid->setDataSet(&users);
    // The table holds at least the administrator and op2, so from the last record Up still has a
    // row to go to.
    users.last();
    EXPECT_EQ(press(form->grid, Qt::Key_Up), form->grid) << "the grid moves its record";
    users.first();
    EXPECT_EQ(press(form->grid, Qt::Key_Up), form->memo) << "on its first record Up leaves the grid";

    // The returned focus widget is of no use here, since the form is closing. Escape is sent to
    // another control than before to show that the form handles it, not the grid.
    press(form->last, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(logLines().size(), 2) << "entry and leave lines";
}

TEST_F(RootFormFixture, ADialogFormRunsModallyThroughTheSeam)
{
    account.exec(QStringLiteral(
        "Insert Into XTModule(ModuleId,ModuleNo,ModuleName,IsMain) Values('9002','frmDialogDemo','演示对话框',1)"));
    QWidget opener;   // in a corner: the dialog still opens in the middle of the desktop
    opener.setGeometry(0, 0, 200, 150);
    opener.show();
    // Unlike the MDI forms, this one lives on the stack and is still there after it closes, so it
    // is not watched through a QPointer.
    forms::TfrmRootDialog dialog(QStringLiteral("frmDialogDemo"), &opener);
    ScriptedDialogs script;
    // The callback stands in for the modal loop: it has to show the frame, drive it and return its
    // result. Setting the modal result to 1 makes frame.result() 1, which ShowModal() then
    // returns.
    script.modal([&](QDialog& frame) {
        frame.show();
        // Measured against the available area, without task bars. Two pixels are allowed for
        // rounding when halving odd sizes.
        const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
        EXPECT_LE((frame.frameGeometry().center() - middle).manhattanLength(), 2) << "centred on the desktop";
        EXPECT_EQ(logLines(), QStringList{"系统管理员| 进入演示对话框 模块"});
        dialog.setModalResult(1);
        return frame.result();
    });
    EXPECT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(logLines().size(), 2);
    EXPECT_EQ(logLines().value(1), QStringLiteral("系统管理员| 退出演示对话框 模块"));
}

TEST_F(RootFormFixture, ClearInputsEmptiesTheInputControls)
{
    TfrmRootDemo* form = open();
    // The controls are made children of the open form, so ClearInputs() finds them and the form
    // frees them. For both, the items themselves are removed, not just the selection.
    auto* combo = new QComboBox(form);
    combo->addItems({"甲", "乙"});
    auto* list = new QListWidget(form);
    list->addItems({"x", "y"});
    form->first->setText(QStringLiteral("abc"));
    form->memo->setPlainText(QStringLiteral("line"));
    form->ClearInputs();
    EXPECT_TRUE(form->first->text().isEmpty());
    EXPECT_TRUE(form->memo->toPlainText().isEmpty());
    EXPECT_EQ(combo->count(), 0);
    EXPECT_EQ(list->count(), 0);
}

// ---- Grid layout ---------------------------------------------------------------------

namespace {

struct LayoutFixture : RootFormFixture {
    // Being a member of the derived fixture, it is destroyed before the account, and TearDown has
    // closed the grids that show it by then.
    std::unique_ptr<db::DataSet> rows;

    void SetUp() override
    {
        RootFormFixture::SetUp();
        account.exec(QStringLiteral(
            "Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLRootDemo','演示','列表','Select * From JBUser Where %s')"));
        // Values follow the column list of the insert below. The first row is SerialNo 1, field
        // UserNo, FieldWidth 80, ClientName 用户编号, ClientWidth 0 and ClientVisibleFlag 1; the
        // fourth has ClientVisibleFlag 0.
        const char* fields[] = {
            "'SQLRootDemo',1,'UserNo','编号',80,1,1,0,1,'用户编号',0,1",
            "'SQLRootDemo',2,'UserCode','代码',80,0,1,0,0,'用户代码',120,1",
            "'SQLRootDemo',3,'UserName','名称',80,0,1,0,0,'用户名称',150,1",
            "'SQLRootDemo',4,'Memo','备注',80,0,1,0,0,'备注',60,0",
        };
        for (const char* f : fields)
            account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,"
                                        "ReadFlag,VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                        "Values(%1)").arg(QString::fromUtf8(f)));
        rows = std::make_unique<db::DataSet>(&account.connection());
        rows->setCommandText(QStringLiteral("Select * From JBUser"));
        rows->open();
    }

    // "SerialNo:SqFieldName:CClientName:ClientWidth:ClientVisibleFlag" per stored row.
    QStringList storedRows()
    {
        // Reads the table again through a data set of its own, so the result shows what was saved
        // and not what a grid currently displays.
        db::DataSet f(&account.connection());
        f.setCommandText(QStringLiteral("Select * From XTSqlField Where DataNo='SQLRootDemo' Order By SerialNo"));
        f.open();
        QStringList out;
        for (f.first(); !f.eof(); f.next())
            out << QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(f.fieldByName("SerialNo").asInteger())
                       .arg(f.fieldByName("SqFieldName").asString(), f.fieldByName("CClientName").asString())
                       .arg(f.fieldByName("ClientWidth").asInteger())
                       .arg(f.fieldByName("ClientVisibleFlag").asBoolean() ? 1 : 0);
        return out;
    }
};

} // namespace

TEST_F(LayoutFixture, ColumnsComeFromTheColumnRows)
{
    TfrmRootDemo* form = open();
    form->grid->setDataSet(rows.get());
    form->LoadGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    const auto& columns = form->grid->dataModel()->columns();
    // An ASSERT, because the lines below index into the columns. The hidden fourth column is
    // counted too: it is loaded and then hidden, not left out.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].title, QStringLiteral("用户编号"));
    // The tag carries the SerialNo of the stored row, 1 for UserNo, and links a grid column to its
    // row when the layout is saved.
    EXPECT_EQ(columns[0].tag, 1);
    EXPECT_EQ(form->grid->columnWidth(0), 90) << "ClientWidth 0 gives the default width";
    EXPECT_EQ(form->grid->columnWidth(2), 150);
    EXPECT_TRUE(columns[0].readOnly);
    EXPECT_FALSE(columns[1].readOnly);
    EXPECT_TRUE(form->grid->isColumnHidden(3));
    EXPECT_EQ(form->grid->model()->index(0, 2).data().toString(), QStringLiteral("系统管理员"));
}

TEST_F(LayoutFixture, WithoutColumnRowsTheGridKeepsItsColumns)
{
    TfrmRootDemo* form = open();
    form->grid->setDataSet(rows.get());
    ui::GridColumn designed;
    designed.fieldName = QStringLiteral("UserName");
    designed.title = QStringLiteral("设计列");
    // The designed column stands for what the form had before loading. A failed lookup must leave
    // it alone, even though a message is shown.
    form->grid->setColumns({designed});
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, QStringLiteral("该模块没有SQL语句！"));
    form->LoadGridLayout(form->grid, QStringLiteral("SQLNoSuchTemplate"));
    ASSERT_EQ(form->grid->dataModel()->columns().size(), 1u);
    EXPECT_EQ(form->grid->dataModel()->columns()[0].title, QStringLiteral("设计列"));
}

TEST_F(LayoutFixture, OnlyAnAdministratorSavesTheLayout)
{
    const QStringList before = storedRows();
    account.login(QStringLiteral("op2"));
    // Without the open right the form itself would be refused, and the test would never reach the
    // administrator check on saving.
    grant(QStringLiteral("001"));
    TfrmRootDemo* form = open();
    form->grid->setDataSet(rows.get());
    form->LoadGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    // A real change of order is needed: with an unmoved grid, unchanged rows would not prove that
    // the save was refused.
    form->grid->horizontalHeader()->moveSection(2, 0);
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, AdminOnly);
    form->SaveGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    EXPECT_EQ(storedRows(), before);
}

TEST_F(LayoutFixture, SavingStoresOrderAndWidthsAndLosesNoRow)
{
    TfrmRootDemo* form = open();
    form->grid->setDataSet(rows.get());
    form->LoadGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    // The order on screen becomes UserName, UserNo, UserCode, Memo. setColumnWidth() below takes
    // the logical index, so 1 still means UserCode after the move.
    form->grid->horizontalHeader()->moveSection(2, 0);   // UserName first
    form->grid->setColumnWidth(1, 133);                  // UserCode
    form->SaveGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    // SerialNo follows the order on screen. UserNo, stored with width 0 and shown at the default,
    // is written back as 90, and the hidden Memo keeps its 60 and its flag 0.
    EXPECT_EQ(storedRows(), (QStringList{"1:UserName:用户名称:150:1", "2:UserNo:用户编号:90:1",
                                         "3:UserCode:用户代码:133:1", "4:Memo:备注:60:0"}));

    // A grid holding a column without a stored row (tag 0) and missing a stored
    // column: the unknown column is skipped, the missing row is kept.
    ui::GridColumn extra;
    extra.fieldName = QStringLiteral("Password");
    extra.title = QStringLiteral("密码");
    // From UserName, UserNo, UserCode, Memo the insert makes UserName, Password, UserNo, UserCode,
    // Memo, and the erase at index 2 then removes UserNo.
    std::vector<ui::GridColumn> columns = form->grid->columnsInViewOrder();
    columns.insert(columns.begin() + 1, extra);
    columns.erase(columns.begin() + 2);   // UserNo, stored as SerialNo 2, is not shown
    form->grid->setColumns(columns);
    form->SaveGridLayout(form->grid, QStringLiteral("SQLRootDemo"));
    // The shown columns with a stored row are numbered 1 to 3 without a gap for Password, and the
    // row that was not shown follows as 4 with its values unchanged.
    EXPECT_EQ(storedRows(), (QStringList{"1:UserName:用户名称:150:1", "2:UserCode:用户代码:133:1",
                                         "3:Memo:备注:60:0", "4:UserNo:用户编号:90:1"}));
}

// The operator variable of the window's reports prints the operator's name as
// it is, quotes and all.
TEST(RootFormReports, TheOperatorVariablePrintsTheNameAsItIs)
{
    // The name is a global shared by the whole test program, so it is put back at the end. The
    // checks in the loop are EXPECTs, which let the function run on to that line.
    const QString savedName = common::CurrentUserName;
    for (const QString& name : {QStringLiteral("张三"), QStringLiteral("O'Brien"), QStringLiteral("''"),
                                QStringLiteral("a'[b]'")}) {
        common::CurrentUserName = name;
        // The form is never opened, so this test needs no account: setting the variable takes only
        // the global name.
        TfrmRootDemo form;
        print::ReportVariables variables;
        form.SetReportVariables(variables);
        print::ReportContext context;
        context.variables = &variables;
        QString printed;
        // A quote could end a string literal early, and square brackets mark a variable in report
        // text, so a name such as a'[b]' would throw or be expanded if it were treated as an
        // expression.
        EXPECT_NO_THROW(printed = print::expandText(QStringLiteral("制单：[操作员]"), context)) << name.toStdString();
        EXPECT_EQ(printed, QStringLiteral("制单：") + name);
    }
    common::CurrentUserName = savedName;
}
