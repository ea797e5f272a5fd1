// A storekeeper's morning, as the menus open the windows: a full count of
// the finished-goods store typed into the grid after choosing the store by
// its code, then a loss of two screws of lot A; the all-documents view lists
// both and opens each by its type.

#include "StocktakeFixture.h"
#include "support/LedgerCheck.h"

#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/ui/DataControls.h"
#include "warehouse/stocktake/CKCheck.h"
#include "warehouse/stocktake/CKLose.h"
#include "warehouse/stocktake/StocktakeDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

using stocktaketest::u;

namespace {

// Opens the document windows by class name through the form registry, enters data as keystrokes
// and button triggers, and then reads the results back from the database. The first test chains
// its steps: the audited count sets the stock that the loss draws on, and both audited documents
// then feed the view that is read at the end. The second test stores one document per table by SQL
// and fetches it through the window's finder. Dialog handlers are queued before the action that
// opens the dialog, and allUsed() confirms that the queue was consumed.
struct ClerkFlowTest : stocktaketest::StocktakeFixture {
    template <class Form>
    Form* fromMenu(const char* className, const QString& orderNo = {})
    {
        // The cast yields null when the registry creates a window of another type. Inside the
        // struct, forms:: still names the namespace although the fixture has a member called
        // forms, because a name before :: is looked up among namespaces and types only.
        auto* form = qobject_cast<Form*>(forms::createForm(QString::fromLatin1(className), {.orderNo = orderNo}));
        EXPECT_NE(form, nullptr) << className;
        forms.emplace_back(form);
        form->Open();
        testing_support::settle();
        return form;
    }

    // The store's code typed into the header and Enter pressed.
    static void typeStore(framework::TfrmRootOrderBill* form, const QString& code)
    {
        auto* edit = form->findChild<ui::DBEdit*>(QStringLiteral("dbHeaderStoreName"));
        testing_support::typeInto(edit, code);
        // sendEvent delivers the key directly to the edit and returns once it is handled, so the
        // event may live on the stack and the edit needs no keyboard focus.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        testing_support::settle();
    }
};

TEST_F(ClerkFlowTest, AFullCountAndALossFromTheMenusShowUpAmongAllDocuments)
{
    auto* count = fromMenu<stocktake::TfrmCKCheck>("TfrmCKCheck");
    count->bAdd->trigger();
    typeStore(count, QStringLiteral("W01"));
    ASSERT_EQ(count->dtsMain->fieldByName("StoreName").asString(), u("成品库"));
    // Rows count from 0, so place 3 puts G3 behind the three rows for G1 lot A, G1 lot B and G2.
    // The assertion stops the test here, before figures are typed into rows that are not there.
    ASSERT_EQ(rowOf(count, "G3"), 3) << "the store's lots loaded";
    // Both G1 lots are counted at their book quantity, so their stock stays put. G2 is counted 9
    // against 8 in the book (+1) and G3 4 against 5 (−1), which gives the stock of 9 and 4 checked
    // after the audit.
    type(count, rowOf(count, "G1", "A"), "RealQuantity", QStringLiteral("10"));
    type(count, rowOf(count, "G1", "B"), "RealQuantity", QStringLiteral("5"));
    type(count, rowOf(count, "G2"), "RealQuantity", QStringLiteral("9"));
    type(count, rowOf(count, "G3"), "RealQuantity", QStringLiteral("4"));
    count->bSave->trigger();
    // Queued ahead of the audit, because the method dialog is modal and the trigger does not
    // return until it has been answered.
    script.modal([](QDialog& frame) {
        auto* method = frame.findChild<stocktake::TfrmCheckMethod*>();
        method->rbFull->setChecked(true);
        method->btOKClick();
        return 1;
    });
    count->bCheck->trigger();
    EXPECT_TRUE(count->imgCheck->isVisible());
    EXPECT_EQ(stock("S1", "G2"), 9);
    EXPECT_EQ(stock("S1", "G3"), 4);

    auto* loss = fromMenu<stocktake::TfrmCKLose>("TfrmCKLose");
    loss->bAdd->trigger();
    typeStore(loss, QStringLiteral("W01"));
    type(loss, 0, "GoodsCode", QStringLiteral("G01"));
    type(loss, 0, "LotNo", QStringLiteral("A"));
    type(loss, 0, "Quantity", QStringLiteral("2"));
    EXPECT_EQ(number(loss, 0, "CKAmount"), 4) << "at the goods' cost price";
    loss->bSave->trigger();
    loss->bCheck->trigger();
    // The count confirmed lot A at 10, and the loss takes 2 of it: 10 − 2 = 8.
    EXPECT_EQ(stock("S1", "G1", QStringLiteral("A")), 8);
    EXPECT_EQ(stock("S1", "G1", {}, "LoseQty"), 2);

    // The sorted list is compared as a whole, so a further audited document, or one listed twice,
    // would fail here. That also leaves one order number per type for the lookup in the loop.
    const QStringList types = account.column("Select OrderType From V_JXCAllOrder Where CheckFlag=1 Order By OrderType");
    EXPECT_EQ(types, (QStringList{u("报损单"), u("盘点单(方法一)")}));
    for (const QString& type : types) {
        const QString orderNo = account.scalar("Select OrderNo From V_JXCAllOrder Where OrderType='" + type + "'").toString();
        // The two documents have different window classes, so the cast goes to their common base.
        // The temporary byte array behind constData() lives until the call has returned.
        auto* shown = fromMenu<framework::TfrmRootOrderBill>(forms::documentFormOf(type).toLatin1().constData(), orderNo);
        EXPECT_EQ(shown->CurrentOrderNo, orderNo) << type.toStdString();
        EXPECT_TRUE(shown->imgCheck->isVisible());
    }
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}

TEST_F(ClerkFlowTest, EachDocumentsFinderOpensTheChosenDocument)
{
    // The finder names are written out because they cannot be derived from the form names:
    // TfrmCKInputCheck opens frmSelectInputCheck, without the CK.
    const struct {
        const char* form;
        const char* table;
        const char* finder;
    } documents[] = {{"TfrmCKLose", "CKLose", "frmSelectCKLose"},
                     {"TfrmCKCheck", "CKCheck", "frmSelectCKCheck"},
                     {"TfrmCKAllCheck", "CKWholeCheck", "frmSelectCKAllCheck"},
                     {"TfrmCKInputCheck", "CKSaveCheck", "frmSelectInputCheck"},
                     {"TfrmCKAdjPrice", "CKAdjustPc", "frmSelectCKAdjPrice"}};
    // The date is taken from the server's clock, so a test machine set to another day does not
    // change the rows stored below.
    const QString today = common::GetServerTime(account.connection()).date().toString(Qt::ISODate);
    for (const auto& d : documents) {
        SCOPED_TRACE(d.form);
        const QString table = QString::fromLatin1(d.table);
        // The table name also serves as the order number's stem: CKLose gets document CKLose1,
        // with its one line in CKLoseDetail.
        account.exec("Insert Into " + table + "(OrderNo,OrderDate,CheckFlag) Values('" + table + "1','" + today + "',0)");
        account.exec("Insert Into " + table + "Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName) Values('" + table
                     + "1',1,'G2','G02','G2')");
        auto* form = fromMenu<framework::TfrmRootOrderBill>(d.form);
        // Capturing d by reference is sound because the handler runs inside the bQuery trigger
        // below, within the same pass of the loop.
        script.modal([&](QDialog& frame) {
            frame.show();
            QApplication::processEvents();
            auto* finder = frame.findChild<framework::TfrmRootSelectOrder*>();
            EXPECT_EQ(finder->objectName(), QString::fromLatin1(d.finder));
            EXPECT_EQ(finder->dtsMain->recordCount(), 1);
            EXPECT_EQ(finder->dtsDetail->recordCount(), 1) << "the document's lines below";
            finder->btSelectClick();
            return 1;
        });
        form->bQuery->trigger();
        // Both the window's own order number and the loaded master record are checked, so a number
        // taken over without its data would be noticed.
        EXPECT_EQ(form->CurrentOrderNo, table + QStringLiteral("1"));
        EXPECT_EQ(form->dtsMain->fieldByName("OrderNo").asString(), table + QStringLiteral("1"));
        // Checked in each pass, so a finder that did not open is reported under the form named by
        // the trace.
        EXPECT_TRUE(script.allUsed());
    }
}

} // namespace
