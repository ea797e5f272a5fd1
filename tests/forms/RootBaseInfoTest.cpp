// The list base on a real account, through a supplier list with a category
// tree: the tree narrows the rows, deletes refuse shipped and used rows, the
// advanced query starts from the base condition each time, the grid's
// layout menu is for administrators.

#include "BaseDemoForms.h"
#include "forms/FilterCondition.h"
#include "forms/SetColumns.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using forms_test::TfrmDemoSupplierInfo;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using testing_support::settle;

namespace {

// Gives each test an account with a small category tree and one supplier per category, and a
// visible MDI area in which the lists open. The rows are placed so that a category, its subtree
// and the whole list each give a different result.
struct ListFixture : ::testing::Test {
    AccountFixture account;
    QMdiArea area;

    void SetUp() override
    {
        // The area is shown for real because isVisible() on a child such as pnlLeft is true only
        // when its parents are visible too.
        area.resize(1000, 700);
        area.show();
        ui::setMdiArea(&area);
        // The last value is the path from the top, eight characters a level: '1111000111110002' is
        // 11110001 followed by 11110002, so 16 characters put 钢材 on the second level under 原料供应商.
        const char* types[] = {
            "'11110001','001','原料供应商','0','11110001'",
            "'11110002','002','钢材','11110001','1111000111110002'",
            "'11110003','003','外协厂商','0','11110003'",
        };
        for (const char* t : types)
            account.exec(QStringLiteral("Insert Into JBSupplierType(SupplierTypeNo,SupplierTypeCode,SupplierTypeName,ParentNo,AutoCode) "
                                        "Values(%1)").arg(QString::fromUtf8(t)));
        // S01 belongs to the nested category 钢材, S02 to its parent and S03 to the other top
        // category. Selecting the parent must therefore find two rows, not just S02.
        const char* suppliers[] = {
            "'1111000001','S01','华东钢材','11110002'",
            "'1111000002','S02','原料总汇','11110001'",
            "'1111000003','S03','恒通五金','11110003'",
        };
        for (const char* s : suppliers)
            account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,SupplierTypeNo) Values(%1)")
                             .arg(QString::fromUtf8(s)));
        // Comes last, so that whatever the setup logged is gone and actionLines() returns only
        // what the test itself caused.
        account.exec(QStringLiteral("Delete From XTUserLog"));
    }
    void TearDown() override
    {
        // Closing the windows is the only cleanup the lists get, as the tests never delete them.
        // It has to happen while the area is still set and the account still open.
        area.closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

    // Creates a list and opens it in the area. The pointer is borrowed: the window belongs to the
    // area's handling and is closed in TearDown.
    template <class List = TfrmDemoSupplierInfo>
    List* open()
    {
        auto* list = new List;
        list->Open();
        return list;
    }

    // Reads the supplier codes in list order by row number, so the result does not depend on the
    // record the cursor stands on.
    static QStringList codes(forms::TfrmRootBaseInfo* list)
    {
        QStringList out;
        db::DataSet* rows = list->dtsBaseData;
        for (int r = 0; r < rows->recordCount(); ++r)
            out << rows->displayText(r, rows->fieldIndex(QStringLiteral("SupplierCode")));
        return out;
    }
    // The operator log in the order it was written, without the entries ending in 模块, so that
    // opening a window does not disturb the comparison.
    QStringList actionLines()
    {
        return account.column(QStringLiteral("Select ActionContent From XTUserLog Where ActionContent Not Like '%模块' Order By LogID"));
    }
};

} // namespace

TEST_F(ListFixture, OpensWithColumnsFromTheTemplateAndATreeThatNarrowsTheRows)
{
    TfrmDemoSupplierInfo* list = open();
    EXPECT_EQ(list->KeyField, QStringLiteral("SupplierNo")) << "the template's key";
    EXPECT_EQ(codes(list), (QStringList{"S01", "S02", "S03"}));
    EXPECT_EQ(list->dbgBaseInfo->frozenColumns(), 2);
    EXPECT_TRUE(list->pnlLeft->isVisible());
    EXPECT_TRUE(list->bAdd->isEnabled());
    EXPECT_FALSE(list->bReport->isVisible()) << "the report drop-down stays hidden";
    // A fixed size keeps the screenshot the same from run to run.
    ui::subWindowOf(list)->setGeometry(0, 0, 900, 420);
    testing_support::saveScreenshot(list, QStringLiteral("frmSupplierInfo-list"));

    // The single top item is the caption of the whole tree, not a category; the two categories
    // with parent '0' hang below it.
    QTreeWidgetItem* top = list->tvType->topLevelItem(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(0), QStringLiteral("供应商类别"));
    ASSERT_EQ(top->childCount(), 2);
    QTreeWidgetItem* raw = top->child(0);
    EXPECT_EQ(raw->text(0), QStringLiteral("原料供应商"));
    ASSERT_EQ(raw->childCount(), 1);
    EXPECT_EQ(raw->child(0)->text(0), QStringLiteral("钢材")) << "placed by the length of its path";

    // The path of S01's category begins with 11110001, so S01 comes along with S02. S03 lies under
    // 11110003 and drops out.
    list->TypeTreeClick(raw);
    EXPECT_EQ(codes(list), (QStringList{"S01", "S02"})) << "the node and the nodes below it";
    EXPECT_EQ(list->SelectedTypeNo, QStringLiteral("11110001"));
    EXPECT_EQ(list->SelectedTypeName, QStringLiteral("原料供应商"));
    list->TypeTreeClick(raw->child(0));
    EXPECT_EQ(codes(list), QStringList{"S01"});
    // The caption node lifts the narrowing and brings back all three rows.
    list->TypeTreeClick(top);
    EXPECT_EQ(codes(list), (QStringList{"S01", "S02", "S03"}));
}

TEST_F(ListFixture, DeletingUsedShippedAndFreeRows)
{
    // This order makes S02, the second row, the one in use.
    account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,SupplierNo) Values('JH001','1111000002')"));
    TfrmDemoSupplierInfo* list = open();
    ScriptedDialogs script;

    // A row another table uses: refused, nothing changes, the cursor stays.
    list->dtsBaseData->setRecNo(2);
    // Answers are used up in the order in which the dialogs appear, first the question and then
    // the refusal, and must be queued before the click.
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"))
        .answer(ui::Answer::Ok, QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    list->bDeleteOrderClick();
    EXPECT_EQ(codes(list), (QStringList{"S01", "S02", "S03"}));
    EXPECT_EQ(list->CurrentKey(), QStringLiteral("1111000002"));
    EXPECT_EQ(actionLines(), QStringList{"删除供应商资料1111000002"}) << "the line written before the attempt stays";
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(script.shown()[0].buttons, ui::MessageButtons::YesNo);

    // No keeps the row.
    list->dtsBaseData->setRecNo(1);
    // The cursor is on S01 now. Answering No ends the matter, so no second dialog is queued.
    script.answer(ui::Answer::No, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(codes(list).size(), 3);

    // A free row goes; the cursor then stands on the last row.
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(codes(list), (QStringList{"S02", "S03"}));
    // The position matters for the next deletions: they start from S03, not from the row that took
    // S01's place.
    EXPECT_EQ(list->CurrentKey(), QStringLiteral("1111000003"));

    // Without the order S02 is free as well, so the two remaining rows can go one after the other,
    // S03 first and then S02.
    account.exec(QStringLiteral("Delete From CKJHCheck"));
    for (int i = 0; i < 2; ++i) {
        script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
        list->bDeleteOrderClick();
    }
    EXPECT_TRUE(list->dtsBaseData->isEmpty()) << "the last row deleted leaves an empty list";
    // With no answer queued, a question asked here would be an unexpected dialog.
    list->bDeleteOrderClick();   // nothing to delete: no question
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBSupplier")).toInt(), 0);
}

TEST_F(ListFixture, AShippedRowIsNotDeleted)
{
    // The %s in the statement is where the list puts its condition, here the 1=1 set below.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) "
                                "Values('SQLDemoAccount','结算账户','基本资料','Select * From JBAccountDetail Where %s')"));
    // The one described column carries KeyFlag 1, which makes AccSubjectNo the key that the delete
    // goes by.
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                "Values('SQLDemoAccount',1,'AccSubjectNo','编号',80,1,1,0,1,'编号',80,1)"));
    // The shipped rows 001 and 002 carry SysFlag 1.
    account.exec(QStringLiteral("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,SysFlag) Values('003','银行',0)"));
    // The list base is used directly, with its settings given by hand. They must all be in place
    // before Open(), which reads the template and fetches the rows.
    auto* list = new forms::TfrmRootBaseInfo(QStringLiteral("frmAccountDemo"));
    list->DataNo = QStringLiteral("SQLDemoAccount");
    list->MainTable = QStringLiteral("JBAccountDetail");
    list->ListCondition = QStringLiteral("1=1");
    list->Open();
    ScriptedDialogs script;
    // The cursor starts on a shipped row, and the refusal is the only dialog: the question whether
    // to delete is never reached.
    script.answer(ui::Answer::Ok, QStringLiteral("系统默认，不能删除"));
    list->bDeleteOrderClick();
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("错误！"));
    // 003 is the last row and the only one with SysFlag 0, so from here the normal question
    // appears.
    list->dtsBaseData->last();
    script.answer(ui::Answer::Yes, QStringLiteral("确实要删除该资料吗？"));
    list->bDeleteOrderClick();
    EXPECT_EQ(account.column(QStringLiteral("Select AccSubjectNo From JBAccountDetail Order By AccSubjectNo")),
              (QStringList{"001", "002"}))
        << "the key '003' matched as text";
}

TEST_F(ListFixture, EachQueryStartsFromTheListCondition)
{
    // Offers the supplier name as a condition of this module; the query step below finds it by its
    // caption 供应商名称.
    account.exec(QStringLiteral("Insert Into XTFCondition(FilterID,ModuleNo,FieldsName,CFieldName,DataType,TypeValue,DemandFlag) "
                                "Values('D1','frmSupplierInfo','SupplierName','供应商名称',1,1,0)"));
    TfrmDemoSupplierInfo* list = open();
    ScriptedDialogs script;
    // Runs one complete advanced query. The dialog's step is queued first, then bQueryClick opens
    // the dialog and returns once it is closed and the list has been read again.
    auto query = [&](const QString& text) {
        script.modal([&](QDialog& frame) {
            frame.show();
            auto* form = frame.findChild<forms::TfrmFilterCondition*>();
            // Empties the dialog's own condition list, so a result that still depends on the
            // previous query could only come from the list window.
            form->suitbClearClick();
            form->cmbFieldName->setCurrentIndex(form->cmbFieldName->findText(QStringLiteral("供应商名称")));
            form->cmbOperator->setCurrentIndex(form->cmbOperator->findText(QStringLiteral("包含")));
            form->edtValue->setText(text);
            // Adding moves the chosen field, operator and value into the condition list; saving
            // then closes the dialog, whose result is passed back to the caller.
            form->suitbAdd->click();
            form->suitbSave->click();
            return frame.result();
        });
        list->bQueryClick();
    };
    // 钢 occurs only in 华东钢材.
    query(QStringLiteral("钢"));
    EXPECT_EQ(codes(list), QStringList{"S01"});
    // No supplier name contains both 钢 and 五金, so a query combined with the one before would
    // return no row instead of S03.
    query(QStringLiteral("五金"));
    EXPECT_EQ(codes(list), QStringList{"S03"}) << "the second query does not combine with the first";
    EXPECT_EQ(list->ListCondition, QStringLiteral("1=1"));
}

TEST_F(ListFixture, ColumnSettingsAreForAdministratorsAndReportsAreForFullLists)
{
    // SystemFlag 0 makes this an ordinary operator, whose only right is the single row added next.
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000002','001')"));
    // The login has to come before the list opens, since opening is when the toolbar takes on the
    // operator's rights.
    account.login(QStringLiteral("op2"));
    TfrmDemoSupplierInfo* list = open();
    EXPECT_FALSE(list->bAdd->isEnabled()) << "the operator's rights switch the toolbar";
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, QStringLiteral("对不起，只有系统管理才有该权限！"));
    list->popGrid->findChild<QAction*>(QStringLiteral("pmModuleColumns"))->trigger();
    // The refusal is the only thing shown, so the column settings never opened.
    EXPECT_EQ(script.shown().size(), 1u) << "no dialog for a non-administrator";

    EXPECT_TRUE(list->CanPrint());
    account.exec(QStringLiteral("Delete From JBSupplier"));
    // Deleting in the database does not touch the rows already fetched. The list has to be read
    // again before CanPrint can find it empty.
    list->OpenList(list->ListCondition);
    script.answer(ui::Answer::Ok, QStringLiteral("没有可打印的数据！"));
    EXPECT_FALSE(list->CanPrint());
}

TEST_F(ListFixture, AnInvalidTemplateIsToldAndLeavesTheListEmpty)
{
    // A table the account does not hold is no reading of its own data: the
    // template is refused where the list fetches it.
    account.exec(QStringLiteral("Update XTSqlData Set DataSql='Select * From NoSuchTable Where %s' Where DataNo='SQLSupplier'"));
    // The answer is queued before open() because the error appears while the list is still
    // opening.
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
    TfrmDemoSupplierInfo* list = open();
    // The data set was never opened, which is more than having no rows; the window itself exists
    // and its buttons must cope.
    EXPECT_FALSE(list->dtsBaseData->isOpen());
    EXPECT_EQ(script.shown()[0].icon, ui::MessageIcon::Error);
    list->bEditClick();   // no row: nothing happens
}

TEST_F(ListFixture, ExportWritesTheGridUnderTheChosenNamePlusXls)
{
    TfrmDemoSupplierInfo* list = open();
    QTemporaryDir dir;
    ScriptedDialogs script;
    // The chosen name has no extension; the export appends .xls to it, giving 供应商.xls.
    script.file(dir.filePath(QStringLiteral("供应商")));
    list->bExcel->trigger();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("供应商.xls"))));
    // An empty file name stands for a cancelled file dialog.
    script.file(QString());
    list->bExcel->trigger();   // cancelled: nothing
}

TEST_F(ListFixture, AnAdministratorChangesTheListsColumnsThroughTheGridMenu)
{
    // No login here: the fixture's default user is an administrator, so the same menu item that
    // refused op2 opens the settings.
    TfrmDemoSupplierInfo* list = open();
    ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        frame.show();
        auto* settings = frame.findChild<forms::TfrmSetColumns*>();
        // The settings dialog must be handed the template this list was built from, or it would
        // save the columns of another one.
        EXPECT_EQ(settings->GivenDataNo, QStringLiteral("SQLSupplier"));
        settings->btnSave->click();
        return frame.result();
    });
    // Queued behind the dialog's step because it appears after saving. As the message says, the
    // open list keeps its columns until the window is opened again.
    script.answer(ui::Answer::Ok, QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！"));
    list->popGrid->findChild<QAction*>(QStringLiteral("pmModuleColumns"))->trigger();
}

// The operator's client filter: the client-progress list applies it when it
// opens, the client list on each query.
TEST_F(ListFixture, TheClientListsApplyTheOperatorsClientFilter)
{
    // The alias a is needed by the account's own client condition, which refers to a.ClientName.
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) "
                                "Values('SQLDemoClient','客户','基本资料','Select * From JBClient a Where %s')"));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                "Values('SQLDemoClient',1,'ClientNo','序号',80,1,1,0,1,'序号',80,1)"));
    // The client list's 客户名称 condition (a.ClientName) comes with the account.
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) Values('C1','C1','共享客户',Null)"));
    // OperatorRight decides who sees a client: Null leaves C1 to everyone, P002P gives C2 to user
    // 002, who logs in below, and P003P keeps C3 for someone else.
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) Values('C2','C2','我的客户','P002P')"));
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,OperatorRight) Values('C3','C3','别人的客户','P003P')"));
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                "Values('002','op2','张三','',0,0)"));
    // The operator gets the same right type on two modules, as two different client windows are
    // opened below.
    for (const char* module : {"1111000003", "1111000173"})
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','%1','001')")
                         .arg(QString::fromLatin1(module)));
    account.login(QStringLiteral("op2"));
    // Returns the client numbers sorted, because the template has no Order By and the row order is
    // not what is being tested.
    auto clients = [](forms::TfrmRootBaseInfo* list) {
        QStringList out;
        db::DataSet* rows = list->dtsBaseData;
        for (int r = 0; r < rows->recordCount(); ++r)
            out << rows->displayText(r, rows->fieldIndex(QStringLiteral("ClientNo")));
        out.sort();
        return out;
    };
    // The client-progress list filters on opening, the client list on each query.
    auto openClients = [](const QString& name) {
        // Both lists are the same class on the same template and differ only in their name and in
        // when the filter applies. That setting must precede Open(), where OnOpen takes effect.
        auto* list = new forms::TfrmRootBaseInfo(name);
        list->AppliesClientFilter = name == QLatin1String("frmClientManage") ? forms::ClientFilter::OnOpen
                                                                             : forms::ClientFilter::OnEachQuery;
        list->DataNo = QStringLiteral("SQLDemoClient");
        list->MainTable = QStringLiteral("JBClient");
        list->ListCondition = QStringLiteral("1=1");
        list->Open();
        return list;
    };
    // Filtered on opening: C3 is missing without any query having been made.
    EXPECT_EQ(clients(openClients(QStringLiteral("frmClientManage"))), (QStringList{"C1", "C2"}));

    forms::TfrmRootBaseInfo* clientList = openClients(QStringLiteral("frmClientInfo"));
    // This list opens unfiltered and shows all three clients, including the one meant for another
    // operator.
    EXPECT_EQ(clients(clientList), (QStringList{"C1", "C2", "C3"}));
    ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        frame.show();
        auto* form = frame.findChild<forms::TfrmFilterCondition*>();
        form->cmbFieldName->setCurrentIndex(form->cmbFieldName->findText(QStringLiteral("客户名称")));
        form->cmbOperator->setCurrentIndex(form->cmbOperator->findText(QStringLiteral("包含")));
        // All three names contain 客户, so the condition itself excludes nobody. If C3 is gone
        // afterwards, the operator's filter removed it.
        form->edtValue->setText(QStringLiteral("客户"));
        form->suitbAdd->click();
        form->suitbSave->click();
        return frame.result();
    });
    clientList->bQueryClick();
    EXPECT_EQ(clients(clientList), (QStringList{"C1", "C2"}));
}
