// Each kind of menu target opens as its item says: once (a second click shows
// the open window in normal state), modally (owned by the main window or by
// the application, released after), anew on every click, or as a window
// action. Forms not built yet open their stand-in, which shows the document
// number it was asked for; a registered form replaces it without a menu change.

#include "MainWindowFixture.h"

#include "admin/maintenance/BackUp.h"
#include "admin/maintenance/DataBaseRestore.h"
#include "admin/maintenance/SysTemReset.h"
#include "admin/maintenance/SystemLog.h"
#include "admin/operators/UserInfo.h"
#include "admin/upgrade/CreateUpgrade.h"
#include "common/OpenForms.h"
#include "forms/registry/FormRegistry.h"
#include "forms/SetColumns.h"
#include "forms/registry/NotBuiltForm.h"
#include "masterdata/employees/EmployeeInfo.h"
#include "masterdata/goods/GoodsInfo.h"
#include "masterdata/partners/ClientInfo.h"
#include "masterdata/partners/SupplierInfo.h"
#include "platform/ui/FormHost.h"
#include "shell/mainwindow/MainWindowModule.h"
#include "shell/mainwindow/FormOpening.h"
#include "shell/office/GuidForm.h"
#include "support/ScriptedDialogs.h"
#include "support/UnbuiltWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using namespace mainwindow_tests;
using testing_support::ScriptedDialogs;

namespace {

// Looks at the widget inside each MDI sub-window and matches it by object name. A form shown
// modally stands in a dialog of its own and is not found here; a form opened twice is returned
// twice, in the order the sub-windows were created.
QList<QWidget*> openForms(shell::TfrmMain& window, const QString& formName)
{
    QList<QWidget*> forms;
    // A sub-window can stand without a widget, so the pointer is tested before its name is read.
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == formName)
            forms << sub->widget();
    return forms;
}

// Google Test builds a new fixture object for each test, so every test starts with its own main
// window, and windows opened by one test are not counted in the next.
class MenuOpening : public ::testing::Test {
protected:
    void SetUp() override { fx.open(); }
    MainWindowFixture fx;
};

} // namespace

// Clicks the same item twice with the window minimised in between. The second click has to find
// the window already there, restore it and make it active, instead of making another.
TEST_F(MenuOpening, AnOpenOnceItemShowsTheOpenWindowAgainInNormalState)
{
    fx.click("NJHORder");
    const QList<QWidget*> first = openForms(*fx.window, "frmBuyOrder");
    // Stops the test here on a wrong count, because first[0] is read right after.
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0]->windowTitle(), QStringLiteral("进货订单"));
    // Without this step the window would be in its normal state anyway, and the check after the
    // second click would prove nothing.
    ui::subWindowOf(first[0])->showMinimized();

    fx.click("NJHORder");
    const QList<QWidget*> second = openForms(*fx.window, "frmBuyOrder");
    ASSERT_EQ(second.size(), 1);
    // Compares the pointers: a window closed and made anew would have the same name and count but
    // would not pass.
    EXPECT_EQ(second[0], first[0]);
    EXPECT_FALSE(ui::subWindowOf(second[0])->isMinimized());
    EXPECT_EQ(fx.window->mdiArea()->activeSubWindow(), ui::subWindowOf(second[0]));
}

// The open window is looked for by its form, not by the item that opened it. Two items lead to
// frmJHExpense and three to frmQrySCTakeDepGoodsTotal, and each group still leaves a count of 1.
TEST_F(MenuOpening, ItemsSharingATargetShowOneWindowHiddenItemsIncluded)
{
    for (const char* name : {"NJHExpense", "NCWJHExpense"})
        fx.click(name);
    EXPECT_EQ(openForms(*fx.window, "frmJHExpense").size(), 1);
    for (const char* name : {"N14", "N23", "N295"})
        fx.click(name);
    EXPECT_EQ(openForms(*fx.window, "frmQrySCTakeDepGoodsTotal").size(), 1);
    fx.click("NJBPayKind");
    EXPECT_EQ(openForms(*fx.window, "frmBalanceType").size(), 1) << "hidden and asked modal, it is an MDI window";
}

TEST_F(MenuOpening, NewEachClickItemsOpenOneMoreWindowEveryTime)
{
    // The count before the clicks is kept because this form is already open. Two rounds of clicks
    // take it from 1 to 3, while the other two forms start at none and end at 2.
    const int navigation = int(openForms(*fx.window, "frmGuidForm").size());
    EXPECT_EQ(navigation, 1) << "the navigation form opens with the main window";
    for (int i = 0; i < 2; ++i)
        for (const char* name : {"NXTUser", "NJBPayType", "N62"})
            fx.click(name);
    EXPECT_EQ(openForms(*fx.window, "frmUserInfo").size(), 2);
    // value(0) gives a null pointer for an empty list, so a window that did not open fails the
    // expectation instead of reading past the end of the list.
    EXPECT_NE(qobject_cast<operators::TfrmUserInfo*>(openForms(*fx.window, "frmUserInfo").value(0)), nullptr)
        << "the operators module registered its list";
    EXPECT_EQ(openForms(*fx.window, "frmRePayTypeInfo").size(), 2);
    EXPECT_EQ(openForms(*fx.window, "frmGuidForm").size(), navigation + 2);
}

TEST_F(MenuOpening, MasterDataListsOpenAsTheWindowsTheirModulesRegistered)
{
    fx.click("NJBSupplier");
    fx.click("NJBClient");
    fx.click("NJBGoods");
    fx.click("NJBEmployee");
    EXPECT_NE(qobject_cast<partners::TfrmSupplierInfo*>(openForms(*fx.window, "frmSupplierInfo").value(0)), nullptr);
    EXPECT_NE(qobject_cast<partners::TfrmClientInfo*>(openForms(*fx.window, "frmClientInfo").value(0)), nullptr);
    EXPECT_NE(qobject_cast<goods::TfrmGoodsInfo*>(openForms(*fx.window, "frmGoodsInfo").value(0)), nullptr);
    EXPECT_NE(qobject_cast<employees::TfrmEmployeeInfo*>(openForms(*fx.window, "frmEmployeeInfo").value(0)), nullptr);
}

TEST_F(MenuOpening, MaintenanceItemsOpenTheWindowsOfTheMaintenanceAndUpgradeModules)
{
    fx.click("NXTLog");
    EXPECT_NE(qobject_cast<maintenance::TfrmSystemLog*>(openForms(*fx.window, "frmSystemLog").value(0)), nullptr);

    // A modal form runs inside a frame dialog; the form is its child.
    struct Case {
        // The menu item's name. It is also printed when a check fails, since all cases run through
        // the same lines.
        const char* item;
        // The class looked for is a template argument, fixed at compile time, so each case brings
        // its own function instead of a class name.
        std::function<bool(QDialog&)> holdsRealWindow;
    };
    const Case cases[] = {
        {"NXTBackUp", [](QDialog& d) { return d.findChild<maintenance::TfrmBackUp*>() != nullptr; }},
        {"NXTRestore", [](QDialog& d) { return d.findChild<maintenance::TfrmDataBaseRestore*>() != nullptr; }},
        {"NXTClearData", [](QDialog& d) { return d.findChild<maintenance::TfrmSysTemReset*>() != nullptr; }},
        {"N298", [](QDialog& d) { return d.findChild<upgrade::TfrmCreateUpgrade*>() != nullptr; }},
    };
    for (const Case& c : cases) {
        // A new script for each item, so a step left over from one pass can't be taken by the
        // dialog of the next.
        ScriptedDialogs dialogs;
        // Starts as false, so that a click which brings up no dialog at all fails the check below.
        bool real = false;
        // Has to be queued before the click: a modal dialog holds up the click until it ends, so
        // the dialog can be looked at only from inside this handler.
        dialogs.modal([&](QDialog& dialog) {
            real = c.holdsRealWindow(dialog) && !dialog.findChild<forms::TfrmNotBuilt*>();
            return 0;
        });
        fx.click(c.item);
        EXPECT_TRUE(real) << c.item;
        // Objects given to deleteLater() go only when their deletion event is delivered.
        // Delivering it here clears the form of this pass before the next item is clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Follows one modal form through its life: it exists while its dialog runs, has the parent the
// item asks for, and is gone once the dialog has ended and the put-off deletions have run.
TEST_F(MenuOpening, ModalItemsRunTheirDialogOwnedAsTheItemSaysAndReleaseIt)
{
    struct Case {
        const char* item;
        const char* formName;
        // True expects the main window as the dialog's parent; false expects no parent at all,
        // which is how a dialog owned by the application shows.
        bool ownedByMainWindow;
    };
    for (const Case& c : {Case{"NJBGoodsType", "frmGoodsType", true}, Case{"N197", "frmMrpPareameters", true},
                          Case{"N73", "frmHRSysSet", false}, Case{"N35", "frmAdjCostPrice", false}}) {
        ScriptedDialogs dialogs;
        QString shownName;
        // A value that is neither null nor the main window. Had it started as null, the two cases
        // that expect no parent would pass even if the handler never ran. It is only compared,
        // never followed.
        QWidget* owner = reinterpret_cast<QWidget*>(1);
        dialogs.modal([&](QDialog& dialog) {
            shownName = dialog.objectName();
            owner = dialog.parentWidget();
            // Checked while the dialog is up. Only together with the opposite check after the
            // click does it show that the form was released, and not that it was unknown from the
            // start.
            EXPECT_TRUE(common::FormExists(QString::fromLatin1(c.formName)));
            return 0;
        });
        fx.click(c.item);
        EXPECT_EQ(shownName, c.formName) << c.item;
        EXPECT_EQ(owner, c.ownedByMainWindow ? fx.window.get() : nullptr) << c.item;
        // Without this the form could still be waiting for its deletion, and FormExists below
        // could still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(common::FormExists(QString::fromLatin1(c.formName))) << c.item << " released";
    }
}

// The exception to the open-once rule: a second click makes no second window, but it also leaves
// the minimised one minimised, where other open-once items restore theirs.
TEST_F(MenuOpening, TheUserReportDesignerKeepsItsWindowState)
{
    fx.click("N332");
    QWidget* designer = openForms(*fx.window, "frmCreateMode").value(0);
    // The designer is handed to subWindowOf next, so the test can't go on without it.
    ASSERT_NE(designer, nullptr);
    ui::subWindowOf(designer)->showMinimized();
    fx.click("N332");
    EXPECT_TRUE(ui::subWindowOf(designer)->isMinimized());
    EXPECT_EQ(openForms(*fx.window, "frmCreateMode").size(), 1);
}

// One set of three windows goes through each window action in turn. The order matters: arranging
// needs the windows minimised by the step before, and closing comes last because it takes one of
// them away.
TEST_F(MenuOpening, WindowActionsTileCascadeMinimiseAndClose)
{
    QMdiArea* area = fx.window->mdiArea();
    // A fixed size, so that the layouts don't depend on the size the window happened to open with.
    fx.window->resize(1200, 800);
    // The navigation form opens with the main window and would be tiled with the others, so
    // everything is closed first. The loop walks a list taken before the first close, so closing
    // does not alter it.
    for (QMdiSubWindow* sub : area->subWindowList())
        sub->close();
    // Runs the deletions that closing has put off; a closed window still waiting for its own would
    // spoil the count of three.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* name : {"NJHORder", "NXSOrder", "NCKMove"})
        fx.click(name);
    // Creation order: subs[0] came from NJHORder, subs[1] from NXSOrder and subs[2] from NCKMove.
    // The position checks and the closing step below rely on these indexes.
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 3);
    const QRect viewport = area->viewport()->rect();

    fx.click("H2");   // one above the other
    for (QMdiSubWindow* sub : subs) {
        EXPECT_EQ(sub->x(), 0);
        EXPECT_EQ(sub->width(), viewport.width());
    }
    // In whole numbers, a < b + 1 means a <= b: the windows may touch but not overlap. If the
    // first ends at 200, a second one at 200 passes (200 < 201), and one at 199 fails (200 < 200).
    EXPECT_LT(subs[0]->y() + subs[0]->height(), subs[1]->y() + 1);
    EXPECT_LT(subs[1]->y() + subs[1]->height(), subs[2]->y() + 1);

    fx.click("T1");   // side by side
    for (QMdiSubWindow* sub : subs) {
        EXPECT_EQ(sub->y(), 0);
        EXPECT_EQ(sub->height(), viewport.height());
    }
    // The same rule from left to right: the second window may start exactly where the first one
    // ends.
    EXPECT_LT(subs[0]->x() + subs[0]->width(), subs[1]->x() + 1);

    fx.click("C1");   // cascade: each one lower and further right
    // Taken from the bottom of the stack to the top, since the cascade is expected to follow that
    // order and not the order of creation.
    QList<QMdiSubWindow*> stacked = area->subWindowList(QMdiArea::StackingOrder);
    for (int i = 1; i < stacked.size(); ++i) {
        EXPECT_GT(stacked[i]->x(), stacked[i - 1]->x());
        EXPECT_GT(stacked[i]->y(), stacked[i - 1]->y());
    }

    fx.click("C2");
    for (QMdiSubWindow* sub : subs)
        EXPECT_TRUE(sub->isMinimized());
    fx.click("Arrange1");
    // Each minimised window must rest on the lower edge of the viewport, so its top plus its
    // height gives the viewport's height.
    for (QMdiSubWindow* sub : subs)
        EXPECT_EQ(sub->y() + sub->height(), viewport.height());

    // The middle window is made active on purpose. It is neither the first nor the last, so a
    // close that goes by position instead of by activity would take the wrong one.
    area->setActiveSubWindow(subs[1]);
    fx.click("l1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(area->subWindowList().size(), 2);
    // The count alone would not tell which window went; the sale order is the one that was active.
    EXPECT_TRUE(openForms(*fx.window, "frmSaleOrder").isEmpty());
}

TEST_F(MenuOpening, AFormNotBuiltYetSaysSoAndShowsTheNumberItWasAskedFor)
{
    // Comes before OpenForm, since the class has to count as not built at the moment the form is
    // looked up.
    const testing_support::UnbuiltWindow unbuilt(QStringLiteral("TfrmCBCalcOrder"));
    forms::FormRequest request;
    request.orderNo = QStringLiteral("JH20240305-0001");
    QWidget* form = shell::OpenForm("TfrmCBCalcOrder", shell::OpenMode::NewEachClick, fx.window.get(), false, request);
    auto* standIn = qobject_cast<forms::TfrmNotBuilt*>(form);
    ASSERT_NE(standIn, nullptr);
    // The class name without its leading T: TfrmCBCalcOrder gives frmCBCalcOrder, which serves as
    // both object name and module number.
    EXPECT_EQ(standIn->objectName(), "frmCBCalcOrder");
    EXPECT_EQ(standIn->ModuleNo, "frmCBCalcOrder");
    EXPECT_EQ(standIn->windowTitle(), QStringLiteral("成本计算单"));
    EXPECT_EQ(standIn->lblMessage->text(), QStringLiteral("“成本计算单”窗口尚未完成，暂时不能使用。"));
    EXPECT_EQ(standIn->lblOrderNo->text(), QStringLiteral("要打开的单据号：JH20240305-0001"));
    // A name the catalogue does not know is an error, not one more unbuilt form, so a misspelt
    // class name shows up at once.
    EXPECT_THROW(shell::OpenForm("TfrmNoSuchThing", fx.window.get()), std::invalid_argument);
}

namespace {
// Takes the object name of the real log window, because openForms finds windows by that name. It
// has no Q_OBJECT macro, so the test tells it apart with dynamic_cast instead of qobject_cast.
class TfrmSystemLogStandIn : public QWidget {
public:
    TfrmSystemLogStandIn() { setObjectName("frmSystemLog"); }
};
} // namespace

TEST_F(MenuOpening, ARegisteredFormReplacesItsStandInWithoutAMenuChange)
{
    // Registering a class name again replaces the factory registered before, so the same menu item
    // now builds this window.
    forms::registerFormFactory("TfrmSystemLog", [] { return new TfrmSystemLogStandIn; });
    fx.click("NXTLog");
    QWidget* form = openForms(*fx.window, "frmSystemLog").value(0);
    EXPECT_NE(dynamic_cast<TfrmSystemLogStandIn*>(form), nullptr);
    // An empty factory takes the registration back. The next click must still show the window
    // already open, which needs no factory.
    forms::registerFormFactory("TfrmSystemLog", {});
    fx.click("NXTLog");
    EXPECT_EQ(openForms(*fx.window, "frmSystemLog").size(), 1) << "the open one is shown again";


    // A built form registers by its class name, namespace dropped.
    shell::registerMainWindowModule();
    // The factory is read as true or false: a class counts as built once it has one.
    ASSERT_TRUE(forms::findFormClass("TfrmSetColumns")->create);
    ScriptedDialogs dialogs;
    bool real = false;
    dialogs.modal([&](QDialog& dialog) {
        real = dialog.findChild<forms::TfrmSetColumns*>() != nullptr;
        return 0;
    });
    fx.click("NXTSetColumns");
    EXPECT_TRUE(real);

    // A class the catalogue lacks is added as a window.
    forms::registerFormFactory("TfrmLaterWindow", [] { return new QWidget; });
    // Must stop the test on null, because the next line reads through the pointer.
    ASSERT_NE(forms::findFormClass("TfrmLaterWindow"), nullptr);
    EXPECT_EQ(forms::findFormClass("TfrmLaterWindow")->kind, forms::FormKind::Window);
}

TEST_F(MenuOpening, ModalItemsOfBuiltModulesRunTheRealWindows)
{
    for (const char* item : {"N218", "N51", "N54", "SQL1", "NJBDepartment", "NXTChangePSW"}) {
        ScriptedDialogs dialogs;
        // Starts as true, the failing value, so an item that shows no dialog can't pass. The empty
        // name in shown marks the same failure separately.
        bool standIn = true;
        QString shown;
        dialogs.modal([&](QDialog& dialog) {
            shown = dialog.objectName();
            standIn = dialog.findChild<forms::TfrmNotBuilt*>() != nullptr;
            return 0;
        });
        fx.click(item);
        EXPECT_FALSE(shown.isEmpty()) << item;
        EXPECT_FALSE(standIn) << item << " opened " << shown.toStdString();
    }
}

// The retail back office, whose menu stays hidden, is reached through the
// navigation form: the shop, cashier and card data under 资料管理's 其他资料,
// the day-end and the till's viewers under 进销存管理's 销售管理.
TEST_F(MenuOpening, TheRetailBackOfficeOpensThroughTheNavigationForm)
{
    const struct {
        const char* group;
        const char* module;
        const char* formName;
        // Chooses the check: a modal form is known by the name of the dialog that ran, any other
        // by a single window of that name in the MDI area.
        bool modal;
    } modules[] = {
        {"其他资料", "零售店资料", "frmShopInfo", false},
        {"其他资料", "柜组资料", "frmShopTemInfo", false},
        {"其他资料", "收银员资料", "frmCashierInfo", false},
        {"其他资料", "零售店参数设置", "frmSHOPSysSet", true},
        {"其他资料", "会员卡/储值卡资料", "frmCardsInfo", false},
        {"其他资料", "累计积分折扣率设置", "frmCardDiscount", false},
        {"其他资料", "储值卡冲值录入", "frmAddCardAmount", false},
        {"销售管理", "零售数据日结", "frmQTDaySale_Total", true},
        {"销售管理", "前台零售单", "frmQTSaleOrder", false},
        {"销售管理", "收银员交接班日志", "frmQTOnOverLog", false},
    };
    auto* guide = qobject_cast<office::TfrmGuidForm*>(openForms(*fx.window, "frmGuidForm").value(0));
    ASSERT_NE(guide, nullptr);
    // One script serves all rows, so the check after the loop covers both modal forms in the
    // table.
    ScriptedDialogs script;
    for (const auto& m : modules) {
        SCOPED_TRACE(m.module);
        // The groups lie below the top level of the tree, so the search has to go down into it.
        QTreeWidgetItem* group = guide->dxNavBar1->findItems(QString::fromUtf8(m.group), Qt::MatchRecursive).value(0);
        ASSERT_NE(group, nullptr);
        // Opening the group fills the two module lists, so it has to come before the search
        // through them.
        guide->ACgropItemExecute(group);
        QListWidgetItem* entry = nullptr;
        // A module may stand in either list, so both are searched. entry stays null when neither
        // has it.
        for (QListWidget* list : {guide->lstLeftModules, guide->lstRightModules})
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text() == QString::fromUtf8(m.module))
                    entry = list->item(i);
        ASSERT_NE(entry, nullptr) << "listed in its group";
        QString shownModal;
        // Queued for modal rows only; a step queued for an ordinary window would stay unused and
        // fail the check at the end.
        if (m.modal)
            script.modal([&](QDialog& dialog) {
                shownModal = dialog.objectName();
                return 0;
            });
        guide->ModuleClick(entry);
        // Lets the events posted by the click run before the result is looked at.
        QCoreApplication::processEvents();
        if (m.modal)
            EXPECT_EQ(shownModal, QLatin1String(m.formName));
        else
            EXPECT_EQ(openForms(*fx.window, QLatin1String(m.formName)).size(), 1);
    }
    EXPECT_TRUE(script.allUsed());
}

// A window opened from the menu and closed again by its 退出 brings back the
// window used before it, not the navigation form.
TEST_F(MenuOpening, ClosingAWindowOpenedFromTheMenuBringsBackTheOneUsedBeforeIt)
{
    fx.click("N207");   // 应付款明细表
    QCoreApplication::processEvents();
    const QList<QWidget*> ledgers = openForms(*fx.window, "frmQryPayDetail");
    ASSERT_EQ(ledgers.size(), 1);
    QMdiArea* area = fx.window->mdiArea();
    // Sets the starting point: the ledger must really have been the active window before the
    // second one opens, or coming back to it would mean nothing.
    EXPECT_EQ(area->activeSubWindow(), ui::subWindowOf(ledgers[0]));
    fx.click("N68");   // 工资项目
    QCoreApplication::processEvents();
    const QList<QWidget*> items = openForms(*fx.window, "frmGZWageItem");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(area->activeSubWindow(), ui::subWindowOf(items[0]));
    auto* quit = items[0]->findChild<QAction*>(QStringLiteral("bQuit"));
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    // Several passes, because handling one event can post another, and both the closing and the
    // change of active window have to be finished.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_NE(area->activeSubWindow(), nullptr);
    // The navigation form is open as well, so naming the ledger here rules out a return to it.
    EXPECT_EQ(area->activeSubWindow()->widget()->objectName(), QStringLiteral("frmQryPayDetail"));
}
