// The navigation form on a real account: groups hidden without rights, a
// hidden menu module opened, unaudited documents and notices of the date
// range counted per the operator's rights, stock alarms gated on their
// modules, counts following documents added by another program, and the
// drills into the reports and the notice board.

#include "common/ProcessValues.h"
#include "forms/RootForm.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "shell/office/AfficheInfo.h"
#include "shell/office/GuidForm.h"
#include "shell/office/OfficeModule.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using office::TfrmGuidForm;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using testing_support::settle;

namespace {

// Returns the lines in display order, headings included, so a comparison checks the order of the
// list as well as its content.
QStringList texts(QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Flattens the two levels of the bar into one list, with children indented by two blanks. A hidden
// group is skipped together with its children, whatever their own state.
QStringList visibleBar(QTreeWidget* bar)
{
    QStringList shown;
    for (int i = 0; i < bar->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = bar->topLevelItem(i);
        if (group->isHidden())
            continue;
        shown << group->text(0);
        for (int j = 0; j < group->childCount(); ++j)
            if (!group->child(j)->isHidden())
                shown << QStringLiteral("  ") + group->child(j)->text(0);
    }
    return shown;
}

// Matches the beginning of the line because the count follows the name: "短缺商品" finds "短缺商品  (1)个".
// Returns the first match, or null if there is none.
QListWidgetItem* entryNamed(QListWidget* list, const QString& start)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(start))
            return list->item(i);
    return nullptr;
}

// Gives each test its own account, main window and work area. Members are destroyed in reverse
// order, so the main window, which owns the area once it is the central widget, goes before the
// account whose connection the forms use.
struct GuidFixture : ::testing::Test {
    AccountFixture account;
    QMainWindow main;
    QMdiArea* area = new QMdiArea;
    ScriptedDialogs script;

    void SetUp() override
    {
        main.setObjectName(QStringLiteral("frmMain"));
        main.setCentralWidget(area);
        main.resize(1100, 700);
        main.show();
        // Must be set before a guide is opened, since openGuide() expects to find a sub-window
        // around the form.
        ui::setMdiArea(area);
        office::registerModule();
        // The second operator has SystemFlag 0 and no rights yet; tests add them with grant() and
        // then log in as op2.
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                                    "Values('002','op2','张三','',0,0)"));
        // Server clock: 2024-03-05. Documents inside and outside the last 15 days.
        for (const auto& [no, date, check] : std::vector<std::tuple<const char*, const char*, int>>{
                 {"RK001", "2024-03-01", 0}, {"RK002", "2024-03-05", 0}, {"RK003", "2024-02-01", 0}, {"RK004", "2024-03-02", 1}})
            account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,CheckFlag,InOutTypeNo) Values('%1','%2',%3,1)")
                             .arg(QLatin1String(no), QLatin1String(date))
                             .arg(check));
        // The single waiting expense document, so that a second document type appears with a count
        // of its own.
        account.exec(QStringLiteral("Insert Into JHExpense(OrderNo,OrderDate,CheckFlag) Values('CF001','2024-03-03',0)"));
        // Dated one day before the server date, so it belongs on the board; the next notice, two
        // months old, must stay off it.
        account.exec(QStringLiteral("Insert Into FZAffiche(AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) "
                                    "Values('000001','2024-03-04 09:00','张三','放假通知','三八节放假半天')"));
        account.exec(QStringLiteral("Insert Into FZAffiche(AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) "
                                    "Values('000002','2024-01-04 09:00','张三','旧通知','早已过期')"));
        // A minimum of 10 with no stock entered makes this the one article the shortage alarm
        // reports.
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,MinStorage,StopFlag) "
                                    "Values('G1','G1','螺丝',10,0)"));
    }
    // Closes the windows while the account is still there, lets the closing finish, and then
    // clears the global area pointer, which would otherwise outlive the area deleted with the main
    // window.
    void TearDown() override
    {
        area->closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

    // Writes the right straight into the table for user 002. A guide that is already open shows
    // its effect only after a refresh.
    void grant(const QString& moduleId, const QString& rightType = QStringLiteral("001"))
    {
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','%1','%2')")
                         .arg(moduleId, rightType));
    }

    // Returns a bare pointer: the form lives in its sub-window, and TearDown() closes that.
    TfrmGuidForm* openGuide()
    {
        auto* guide = new TfrmGuidForm;
        guide->Open();
        ui::subWindowOf(guide)->showMaximized();
        settle();
        return guide;
    }
};

} // namespace

TEST_F(GuidFixture, AnAdministratorSeesEveryGroupAndEveryCount)
{
    TfrmGuidForm* guide = openGuide();
    // The range starts 15 days before the server date: 5 March 2024 less 15 days is 19 February,
    // as that February had 29 days.
    EXPECT_EQ(guide->dtpBegin->date(), QDate(2024, 2, 19));
    EXPECT_EQ(guide->dtpEnd->date(), QDate(2024, 3, 5));
    // visibleBar() counts top-level groups and their children alike, so 42 lines are expected with
    // nothing hidden.
    EXPECT_EQ(visibleBar(guide->dxNavBar1).size(), 1 + 11 + 30);
    EXPECT_EQ(guide->pnlRight->currentWidget(), guide->pnlWorkSpace);
    // The heading is the first entry of the list, so the documents start at the second. RK001 and
    // RK002 make the 2, CF001 makes the 1.
    EXPECT_EQ(texts(guide->suiListWSPLeft),
              (QStringList{"       待审核信息：", "采购收货入库单  (2)张", "采购费用单  (1)张"}));
    EXPECT_EQ(texts(guide->suiListWSPRight), (QStringList{"       公告栏：", "短缺商品  (1)个", "张三  放假通知"}));
    testing_support::saveScreenshot(guide, QStringLiteral("frmGuidForm"));
}

// Goes through three states of one operator: rights on documents alone, then also on the notice
// board and the shortage report, and last without the view right on stock-in. The guide stays open
// throughout, so the later states also prove that a refresh reads the rights again.
TEST_F(GuidFixture, AnOperatorSeesOnlyWhatHisRightsCover)
{
    grant(QStringLiteral("1111000039"));   // frmCKJHOrder, 进货管理
    // Two modules of one name (采购费用单 under 进货管理 and under 财务管理): counted once.
    grant(QStringLiteral("1111000040"));
    grant(QStringLiteral("1111000190"));
    // The login must come before the guide is opened, because the form builds its bar and counts
    // for the current user.
    account.login(QStringLiteral("op2"));
    TfrmGuidForm* guide = openGuide();
    // A group appears only with a child the operator may use: the three rights lie under two
    // children, so two groups remain beside the workbench.
    EXPECT_EQ(visibleBar(guide->dxNavBar1),
              (QStringList{"我的工作台", "进销存管理", "  进货管理", "财务管理", "  其它收入支出管理"}));
    EXPECT_EQ(texts(guide->suiListWSPLeft),
              (QStringList{"       待审核信息：", "采购收货入库单  (2)张", "采购费用单  (1)张"}));
    EXPECT_EQ(texts(guide->suiListWSPRight), QStringList{"       公告栏："})
        << "no right on the notice board or the alarm reports";

    // Rights on the notice board and the shortage report (by their module names).
    grant(QStringLiteral("1111000225"));
    grant(QStringLiteral("1111000263"));
    guide->btnRefresh->click();
    EXPECT_EQ(texts(guide->suiListWSPRight), (QStringList{"       公告栏：", "短缺商品  (1)个", "张三  放假通知"}));

    // Without the view right on the stock-in module, its documents are not counted.
    account.exec(QStringLiteral("Update XTOPRight Set RightTypeNo='002' Where UserNo='002' And ModuleID='1111000039'"));
    guide->btnRefresh->click();
    // Only the right on module 1111000039 was changed, so the expense line, which rests on the
    // other two modules, keeps its count.
    EXPECT_EQ(texts(guide->suiListWSPLeft), (QStringList{"       待审核信息：", "采购费用单  (1)张"}));
}

TEST_F(GuidFixture, ModulesOfAGroupOpenThroughTheMainMenuEvenWhenHidden)
{
    // Stands in for an entry of the main menu. The guide gets no pointer to it, so it has to find
    // it through the main window by its object name.
    auto* item = new QAction(QStringLiteral("采购费用单"), &main);
    item->setObjectName(QStringLiteral("NJHExpense"));
    item->setVisible(false);
    int opened = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++opened; });
    TfrmGuidForm* guide = openGuide();
    // The recursive flag is needed because this entry is a child, not a top-level group. If
    // nothing matches, value(0) gives null and the assertion stops the test before the pointer is
    // used.
    QTreeWidgetItem* purchase = guide->dxNavBar1->findItems(QStringLiteral("进货管理"), Qt::MatchRecursive).value(0);
    ASSERT_NE(purchase, nullptr);
    guide->ACgropItemExecute(purchase);
    EXPECT_EQ(guide->pnlRight->currentWidget(), guide->pnlModules);
    QListWidgetItem* expense = entryNamed(guide->lstLeftModules, QStringLiteral("采购费用单"));
    ASSERT_NE(expense, nullptr);
    guide->ModuleClick(expense);
    EXPECT_EQ(opened, 1);
    // Going back to the workbench uses the same method as opening a group; only the item passed
    // decides which page is shown.
    guide->ACgropItemExecute(guide->nbgWorkSpace);
    EXPECT_EQ(guide->pnlRight->currentWidget(), guide->pnlWorkSpace);
}

TEST_F(GuidFixture, CountsFollowDocumentsAddedByAnotherProgram)
{
    TfrmGuidForm* guide = openGuide();
    // A connection of its own, opened with the same connection string, plays the other program:
    // the guide is not told about these inserts and can learn of them only by querying.
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    other.execute(QStringLiteral("Insert Into JHExpense(OrderNo,OrderDate,CheckFlag) Values('CF002','2024-03-04',0)"));
    other.execute(QStringLiteral("Insert Into JHExpense(OrderNo,OrderDate,CheckFlag) Values('CF003','2024-03-04',0)"));
    guide->chkAutoRefresh->setChecked(true);
    EXPECT_TRUE(guide->Timer1->isActive());
    EXPECT_EQ(guide->Timer1->interval(), 1000);
    // Calls the timer's handler directly, so the test need not wait for the 1000 ms interval to
    // pass.
    guide->Timer1Timer();
    // CF002 and CF003 join CF001, giving 3. The expense line now stands above stock-in with its 2,
    // whereas with a count of 1 it stood below: the larger count comes first.
    EXPECT_EQ(texts(guide->suiListWSPLeft),
              (QStringList{"       待审核信息：", "采购费用单  (3)张", "采购收货入库单  (2)张"}));
    guide->chkAutoRefresh->setChecked(false);
    EXPECT_FALSE(guide->Timer1->isActive());
}

TEST_F(GuidFixture, LinesOpenTheirReportOrNotice)
{
    TfrmGuidForm* guide = openGuide();
    guide->WorkSpaceLeftClick(entryNamed(guide->suiListWSPLeft, QStringLiteral("采购收货入库单")));
    // The overview opens on the request, its type box showing the type.
    auto* first = qobject_cast<forms::TfrmRoot*>(ui::findMdiForm(QStringLiteral("frmQryAllOrderMsg")));
    ASSERT_NE(first, nullptr);
    // The clicked line travels as a condition: unaudited documents, with a null CheckFlag counted
    // as unaudited, of the clicked type only. The comparison is exact, including the leading
    // blank.
    EXPECT_EQ(first->request().drillCondition, QStringLiteral(" IsNull(CheckFlag,0)=0 And OrderType='采购收货入库单'"));
    auto* types = first->findChild<QComboBox*>(QStringLiteral("suicmbOrderType"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("采购收货入库单"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("单据汇总信息"));
    // The owner is what lets the guide close this window along with itself, which the end of the
    // test relies on for the others.
    EXPECT_EQ(ui::ownerOf(first), guide);
    // Clicking another line replaces the report window, so the pointer first must not be used from
    // here on.
    guide->WorkSpaceLeftClick(entryNamed(guide->suiListWSPLeft, QStringLiteral("采购费用单")));
    settle();
    int reports = 0;
    // findMdiForm() would return one window even if two were open, so the sub-windows are counted
    // by object name. A sub-window without a widget adds nothing.
    for (QMdiSubWindow* sub : area->subWindowList())
        reports += sub->widget() && sub->widget()->objectName() == QLatin1String("frmQryAllOrderMsg") ? 1 : 0;
    EXPECT_EQ(reports, 1) << "the first report window is closed";

    guide->WorkSpaceRightClick(entryNamed(guide->suiListWSPRight, QStringLiteral("短缺商品")));
    QWidget* lack = ui::findMdiForm(QStringLiteral("frmQryCKGoodsLack"));
    ASSERT_NE(lack, nullptr);
    // The alarm opens on all its rows with an empty explanation.
    auto* alarm = qobject_cast<framework::TfrmRootReport*>(lack);
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->UserCondition.trimmed(), QStringLiteral("1=1"));
    EXPECT_EQ(alarm->lblExplain->text(), QString());
    EXPECT_EQ(alarm->dtsReport->rowCount(), 1);
    // Unlike a document line, a second click on the same alarm must bring back the very window
    // opened before, hence the comparison of pointers.
    guide->WorkSpaceRightClick(entryNamed(guide->suiListWSPRight, QStringLiteral("短缺商品")));
    EXPECT_EQ(ui::findMdiForm(QStringLiteral("frmQryCKGoodsLack")), lack) << "opened once";

    guide->WorkSpaceRightClick(entryNamed(guide->suiListWSPRight, QStringLiteral("张三")));
    auto* board = qobject_cast<office::TfrmAfficheInfo*>(ui::findMdiForm(QStringLiteral("frmAfficheInfo")));
    ASSERT_NE(board, nullptr);
    // The board opens on the clicked notice alone: one record, number 000001, although the table
    // holds two.
    EXPECT_EQ(board->dtsBaseData->recordCount(), 1);
    EXPECT_EQ(board->CurrentKey(), QStringLiteral("000001"));

    // The windows the form opened close with it.
    guide->Close();
    // Closing may finish later through the event loop, so pending events are processed before the
    // windows are looked up.
    settle();
    EXPECT_EQ(ui::findMdiForm(QStringLiteral("frmAfficheInfo")), nullptr);
    EXPECT_EQ(ui::findMdiForm(QStringLiteral("frmQryCKGoodsLack")), nullptr);
}

// The alarm counts run the alarm reports' templates, text an operator
// stored: one that would write is refused where it is fetched, its count is
// not shown, and nothing is written.
TEST_F(GuidFixture, AnAlarmTemplateThatWritesIsRefusedAndWritesNothing)
{
    // Appends an insert to both stored templates. The quotes are doubled because the added text is
    // itself inside an SQL string; what is stored has single ones.
    account.exec(QStringLiteral("Update XTSqlData Set DataSql=DataSql+'; Insert Into XTUserLog(UserNo,ActionContent) "
                                "Values(''x'',''HACKED-BY-TEMPLATE'')' Where DataNo In ('SQLQryCKGoodsLack','SQLQryCKGoodsAlarm')"));
    // One answer for each of the two changed templates, set up before the guide opens because the
    // messages appear while it loads its counts.
    for (int i = 0; i < 2; ++i)
        script.answer(ui::Answer::Ok, QStringLiteral("该模块的SQL语句不是一条查询本账套数据的语句，不能执行！"));
    TfrmGuidForm* guide = openGuide();
    EXPECT_TRUE(script.allUsed());
    // Only the alarm line is missing; the notice is still listed, so a refused template does not
    // stop the rest of the board.
    EXPECT_EQ(texts(guide->suiListWSPRight), (QStringList{"       公告栏：", "张三  放假通知"}));
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='HACKED-BY-TEMPLATE'")).toInt(), 0);
}
