// The refusals documents of every area share, as a clerk meets them: a new
// document saved without its order date, and saved dated but without a
// line, is refused with the document's words, the date edit taking the
// focus where the document moves it, and nothing is stored.

#include "framework/documents/RootOrderBill.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/Text.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMdiSubWindow>

namespace {

using testing_support::u;

struct CommonRefusals : testing_support::WindowFixture {
    // A new document of the window, its master row as the save leaves it.
    framework::TfrmRootOrderBill* newDocument(const char* window)
    {
        auto* form = openByName<framework::TfrmRootOrderBill>(QString::fromLatin1(window));
        if (!form)
            return nullptr;
        if (QMdiSubWindow* sub = area.activeSubWindow())
            sub->activateWindow();
        form->bAdd->trigger();
        testing_support::settle();
        return form;
    }
    double storedDocuments(framework::TfrmRootOrderBill* form)
    {
        return number(QStringLiteral("Select Count(*) From ") + form->setup().mainTable);
    }
};

TEST_F(CommonRefusals, ADocumentSavedWithoutItsDateOrItsLinesIsRefusedInItsOwnWords)
{
    const struct Case {
        const char* window;
        const char* noLines;      // empty: a header input comes before the lines
        bool dateTakesFocus;
    } cases[] = {
        {"TfrmCKAllCheck", "单据明细不能为空！ ", true},   // stocktake
        {"TfrmCKAdjPrice", "单据明细不能为空！ ", true},
        {"TfrmZJJHCheck", "单据明细不能为空！", true},     // inspection
        {"TfrmSCMPlan", "单据明细不能为空！", true},       // production plan
        {"TfrmSCHB", "单据明细不能为空！", true},          // shop floor
        {"TfrmGZJSJJOrder", "单据明细不能为空！", true},   // payroll
        {"TfrmCKMove", "", true},                          // stock movement
        {"TfrmSCOrder", "", true},                         // production order
        {"TfrmBuyOrder", "", true},                        // settled order
        {"TfrmCKXSOrder", "", true},                       // stock-out
        {"TfrmJHExpense", "", false},                      // cash: the focus stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        framework::TfrmRootOrderBill* form = newDocument(c.window);
        ASSERT_NE(form, nullptr);
        const double before = storedDocuments(form);

        form->dbgDetail->setFocus();
        form->dtsMain->fieldByName(QStringLiteral("OrderDate")).clear();
        script.answer(ui::Answer::Ok, u("开单日期不能为空！"));
        form->bSave->trigger();
        testing_support::settle();
        EXPECT_TRUE(script.allUsed());
        EXPECT_EQ(script.messageTexts().last(), u("开单日期不能为空！"));
        EXPECT_EQ(form->dbOrderDate->hasFocus(), c.dateTakesFocus);
        EXPECT_TRUE(form->bSave->isEnabled()) << "the document stays open for the date";

        if (*c.noLines) {
            form->dtsMain->fieldByName(QStringLiteral("OrderDate")).setAsDateTime(QDateTime::currentDateTime());
            script.answer(ui::Answer::Ok, u(c.noLines));
            form->bSave->trigger();
            testing_support::settle();
            EXPECT_TRUE(script.allUsed());
            EXPECT_EQ(script.messageTexts().last(), u(c.noLines)) << "worded as the document words it";
        }
        EXPECT_EQ(storedDocuments(form), before) << "nothing stored";
    }
}

} // namespace
