// Every window the program registers (documents, lists, reports and other
// windows), opened on the demonstration account as the menu opens it: each
// number column its grids show carries a display format, so amounts, prices
// and quantities read at their table's decimal places, in the cells and the
// footer alike. A window added to the catalogue joins the walk by itself.
#include "forms/registry/FormRegistry.h"
#include "framework/documents/RootOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "support/AnsweringDialogs.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

namespace {

// The number columns shown without a format on purpose: none is an amount,
// a price or a quantity.
struct Unformatted {
    const char* form;    // the window's class; "*" for every window
    const char* field;
    const char* reason;
};
const Unformatted Exempt[] = {
    {"*", "ValiDay", "a lot's shelf life in whole days (int)"},
    // the attendance counts of late arrivals, early leavings, half-days of
    // leave and of absence: whole numbers the punch-card view counts
    {"*", "CD", "a count of late arrivals"},
    {"*", "ZT", "a count of early leavings"},
    {"*", "QJ", "a count of half-days of leave"},
    {"*", "KG", "a count of half-days of absence"},
};

bool exempt(const QString& form, const QString& field)
{
    for (const Unformatted& e : Exempt)
        if ((qstrcmp(e.form, "*") == 0 || form == QLatin1String(e.form))
            && field.compare(QLatin1String(e.field), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// "<field> (<caption>)" of each shown number column of the window's grids
// that has no display format and is not exempt.
QStringList unformattedColumns(const QString& className, QWidget& window)
{
    QStringList found;
    for (const ui::DataGrid* grid : window.findChildren<ui::DataGrid*>()) {
        db::DataSet* rows = grid->dataSet();
        if (!rows || !rows->isOpen())
            continue;
        for (const ui::GridColumn& c : grid->columnsInViewOrder()) {
            const int index = rows->fieldIndex(c.fieldName);
            if (!c.visible || index < 0)
                continue;
            const db::Field field = rows->field(index);
            if (field.type() == db::FieldType::Float && field.displayFormat().isEmpty()
                && !exempt(className, c.fieldName))
                found << QStringLiteral("%1 (%2)").arg(c.fieldName, c.title);
        }
    }
    found.removeDuplicates();
    return found;
}

struct EveryWindowFormatTest : ::testing::Test {
    testing_support::AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    QMdiArea area;

    void SetUp() override
    {
        area.resize(1366, 768);
        area.show();
        ui::setMdiArea(&area);
        shell::registerModules();
    }

    void TearDown() override
    {
        area.closeAllSubWindows();
        testing_support::settle();
        ui::setMdiArea(nullptr);
    }
};

} // namespace

TEST_F(EveryWindowFormatTest, EveryNumberColumnOfEveryWindowShowsItsTablesPlaces)
{
    // A window opened cold may ask: every question is answered no, nothing is to change.
    testing_support::AnsweringDialogs clerk(ui::Answer::No);
    int walked = 0;
    for (const forms::FormClass& form : forms::formClasses()) {
        if (!form.create || form.kind == forms::FormKind::Dialog || form.kind == forms::FormKind::Editor)
            continue;
        SCOPED_TRACE(form.className.toStdString());
        QWidget* window = forms::createForm(form.className);
        ASSERT_NE(window, nullptr);
        ui::showMdi(window);
        testing_support::settle();
        // A document shows its lines' columns on a new document.
        if (auto* document = qobject_cast<framework::TfrmRootOrder*>(window); document && document->bAdd->isEnabled()) {
            document->bAdd->trigger();
            testing_support::settle();
        }
        EXPECT_EQ(unformattedColumns(form.className, *window), QStringList());
        ++walked;
        testing_support::deleteWindows(area);
    }
    EXPECT_GT(walked, 0);
}
