#pragma once
// What a report test does with a report window as a user would: opens it
// through the form registry as the menu does, reads a panel edit, a column
// of the rows, and drills the current row to find the window it opened.

#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

inline framework::TfrmRootReport* openReport(const QString& className)
{
    auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(className));
    EXPECT_NE(report, nullptr) << className.toStdString();
    if (report) {
        ui::showMdi(report);
        settle();
    }
    return report;
}

inline QLineEdit* panelEdit(framework::TfrmRootReport* report, const char* objectName)
{
    return qobject_cast<QLineEdit*>(report->filterControl(QString::fromLatin1(objectName)));
}

// The trimmed texts of a column, row by row.
inline QStringList columnOf(framework::TfrmRootReport* report, const char* field)
{
    QStringList values;
    db::DataSet& rows = *report->dtsReport;
    const int f = rows.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < rows.rowCount(); ++r)
        values << rows.value(r, f).toString().trimmed();
    return values;
}

// The trimmed texts of the columns, in that order, of the first row whose key
// column holds the key; empty when no row does.
inline QStringList rowOf(framework::TfrmRootReport* report, const char* keyColumn, const QString& key,
                         const std::vector<const char*>& columns)
{
    const int at = columnOf(report, keyColumn).indexOf(key);
    if (at < 0)
        return {};
    QStringList found;
    for (const char* column : columns)
        found << columnOf(report, column).value(at);
    return found;
}

// Moves to the first row whose column holds the text; false when none does.
inline bool goToRow(framework::TfrmRootReport* report, const char* field, const QString& text)
{
    db::DataSet& rows = *report->dtsReport;
    for (rows.first(); !rows.eof(); rows.next())
        if (rows.fieldByName(QString::fromLatin1(field)).asString().trimmed() == text)
            return true;
    return false;
}

// Drills the current row as a double click does; the window the report
// then owns, or null when it opened none.
inline QWidget* drillRow(QMdiArea& area, framework::TfrmRootReport* report)
{
    report->DrillDown(report->DrillMode);
    settle();
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub->widget() && ui::ownerOf(sub->widget()) == report)
            return sub->widget();
    return nullptr;
}

// The grid's 合计 row as the user sees it: shown, right below the rows and
// inside the grid (not pushed out under its lower edge).
inline ::testing::AssertionResult footerShownBelowRows(const ui::DataGrid& grid)
{
    const auto* footer = grid.findChild<QWidget*>(QStringLiteral("gridFooter"));
    if (!footer || !footer->isVisible())
        return ::testing::AssertionFailure() << "no footer shown";
    const QRect at = footer->geometry();
    if (at.top() != grid.viewport()->geometry().bottom() + 1 || at.height() <= 0 || at.bottom() > grid.rect().bottom())
        return ::testing::AssertionFailure() << "the footer at " << at.top() << ".." << at.bottom() << " below rows ending at "
                                             << grid.viewport()->geometry().bottom() << " in a grid " << grid.height()
                                             << " high";
    return ::testing::AssertionSuccess();
}

// Deletes the windows of the area the newest first, so that the windows a
// drill-down opened go before the report that owns them: every window, or
// the oldest given and those opened after it.
inline void deleteWindows(QMdiArea& area, QMdiSubWindow* oldest = nullptr)
{
    const QList<QMdiSubWindow*> windows = area.subWindowList(QMdiArea::CreationOrder);
    for (auto sub = windows.rbegin(); sub != windows.rend(); ++sub) {
        const bool last = *sub == oldest;
        delete *sub;
        if (last)
            break;
    }
    settle();
}

} // namespace testing_support
