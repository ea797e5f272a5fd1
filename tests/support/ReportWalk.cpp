/*
 * Opens a registered report, runs its default query, refreshes it under a spoilt period, drills
 * its first row where the setup has a drill, and deletes the windows again, checking along the way
 * what the window shows against the setup. walk drives the sequence and hands the refresh to
 * refreshesTheLastQuery, which needs the query already run. Later checks lean on earlier state: a
 * detail report is compared with the condition text the query left. Actions are followed by settle
 * before their results are read.
 */
#include "support/ReportWalk.h"

#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <cstring>
#include <gtest/gtest.h>

namespace testing_support {

namespace {

using framework::ReportSetup;

// The windows of the area the report owns.
std::vector<QWidget*> ownedBy(QMdiArea& area, QWidget* owner)
{
    std::vector<QWidget*> owned;
    for (QMdiSubWindow* sub : area.subWindowList())
        if (sub->widget() && ui::ownerOf(sub->widget()) == owner)
            owned.push_back(sub->widget());
    return owned;
}

// The columns the row names that its rows must hold.
QStringList namedColumns(const ReportSetup& s)
{
    // Gathers the columns the setup relies on, so that walk can tell a name the query does not
    // return.
    QStringList names = s.sumFields;
    for (const framework::DrillKey& key : s.drillKeys)
        names << key.column;
    for (const framework::DrillFill& fill : s.drillFills)
        names << fill.column;
    names << s.costColumns << s.labelField << s.valueField;
    if (s.drill == ReportSetup::Drill::Document) {
        names << s.orderNoColumn << s.serialNoColumn << s.requiredColumn;
        // The type column counts just when nothing else settles the document's form: no fixed
        // form, no fixed type and no choice by prefix.
        if (s.documentForm.form.isEmpty() && s.documentType.isEmpty() && s.documentsByPrefix.empty())
            names << s.documentTypeColumn;
    }
    // Settings left blank in the setup come in as empty names, which stand for no column to look
    // up.
    names.removeAll(QString());
    return names;
}

// The footer's texts, column by column.
QStringList footerTexts(const ui::DataGrid& grid)
{
    QStringList texts;
    for (int c = 0; c < static_cast<int>(grid.columnsInViewOrder().size()); ++c)
        texts << grid.footerText(c);
    return texts;
}

} // namespace

// Checks that a refresh repeats the query last run, whatever the panel holds by then: the row
// count, explanation and footer must stay as they were. The panel keeps the reversed period
// afterwards.
void ReportWalk::refreshesTheLastQuery(framework::TfrmRootReport& report)
{
    db::DataSet& rows = *report.dtsReport;
    ASSERT_TRUE(rows.isOpen());
    const int count = rows.recordCount();
    const QString explain = report.ConditionText;
    const QStringList footer = footerTexts(*report.dbgReport);
    const QDate today = common::GetServerTime(report.connection()).date();
    const auto setPeriod = [&report](const QDate& begin, const QDate& end) {
        for (QWidget* control : report.filterControls()) {
            // Tag 31 marks the begin of the period and 32 its end; a control without the property
            // reads as 0 and is passed over.
            const int tag = control->property("Tag").toInt();
            if (tag != 31 && tag != 32)
                continue;
            const QDate day = tag == 31 ? begin : end;
            if (auto* edit = qobject_cast<QLineEdit*>(control))
                edit->setText(day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            else if (auto* date = qobject_cast<ui::DateEdit*>(control))
                date->setDateOrNull(day);
        }
    };
    // Either period could change the outcome of a refresh that read the panel: the reversed one
    // begins 40 days after it ends.
    const struct {
        const char* period;
        QDate begin;
        QDate end;
    } periods[] = {{"emptied", {}, {}}, {"reversed", today.addDays(20), today.addDays(-20)}};
    for (const auto& p : periods) {
        SCOPED_TRACE(p.period);
        setPeriod(p.begin, p.end);
        report.bOtherB->trigger();
        settle();
        ASSERT_TRUE(rows.isOpen());
        EXPECT_EQ(rows.recordCount(), count);
        EXPECT_EQ(report.ConditionText, explain);
        EXPECT_EQ(footerTexts(*report.dbgReport), footer);
    }

    // A picker button is tied to its edit by name: the button's name less the six letters of
    // Button is the edit's. Both must carry the same HelpContext.
    for (QToolButton* button : report.pnlSimpleQuery->findChildren<QToolButton*>()) {
        const QVariant picker = button->property("HelpContext");
        if (!picker.isValid())
            continue;
        EXPECT_EQ(button->text(), QStringLiteral("......."));
        const auto* edit = qobject_cast<QLineEdit*>(
            report.filterControl(button->objectName().chopped(int(std::strlen("Button")))));
        ASSERT_NE(edit, nullptr) << button->objectName().toStdString();
        EXPECT_EQ(edit->property("HelpContext"), picker);
    }
}

QString ReportWalk::familyOf(const framework::ReportRow& row)
{
    // The order decides: a chart with parameters counts as chart, and a report with parameters
    // that also drills counts as parameters.
    if (row.chart)
        return QStringLiteral("chart");
    if (row.setup.parameterVariant())
        return QStringLiteral("parameters");
    switch (row.setup.drill) {
    case ReportSetup::Drill::DetailReport: return QStringLiteral("detail");
    case ReportSetup::Drill::Document: return QStringLiteral("document");
    case ReportSetup::Drill::None: break;
    }
    return QStringLiteral("plain");
}

void ReportWalk::walk(const framework::ReportRow& row)
{
    SCOPED_TRACE(row.className.toStdString());
    const ReportSetup& s = row.setup;
    auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(row.className));
    ASSERT_NE(report, nullptr) << "registered as a report";
    ui::showMdi(report);
    settle();
    EXPECT_FALSE(report->SqlTemplate.isEmpty()) << "its template " << s.dataNo.toStdString();
    EXPECT_TRUE(report->dtsReport->isOpen());
    // The expected days come from the server's clock, which may stand on another day than this
    // machine's.
    const QDate today = common::GetServerTime(report->connection()).date();
    const QDate first = common::FirstDayOfMonth(0, QDateTime(today, QTime())).date();
    // On the 15th of a 30-day month the period ends on the 30th, or on the 15th for a setup with
    // periodEndsToday.
    const QDate last = s.periodEndsToday ? today : common::LastDayOfMonth(0, QDateTime(today, QTime())).date();
    const bool preset = !s.periodField.isEmpty();
    if (preset)
        EXPECT_EQ(report->lblExplain->text(), QStringLiteral("【 时间段:本月 】"));

    // The default query: the panel as it opened; a report with parameters on
    // the current month.
    if (s.parameterVariant())
        for (QWidget* control : report->filterControls()) {
            const int tag = control->property("Tag").toInt();
            if (auto* edit = qobject_cast<QLineEdit*>(control); edit && (tag == 31 || tag == 32))
                edit->setText((tag == 31 ? first : last).toString(QStringLiteral("yyyy-MM-dd")));
        }
    // A query that wants a panel edit filled gets a text in the first.
    if (!s.queryNeeds.isEmpty())
        if (auto* edit = qobject_cast<QLineEdit*>(report->filterControl(s.queryNeeds.first())))
            edit->setText(QStringLiteral("1"));
    report->suiBtQuery->click();
    settle();
    ASSERT_TRUE(report->dtsReport->isOpen()) << "the default query runs";
    EXPECT_EQ(report->lblExplain->text(), report->ConditionText);
    if (preset || s.parameterVariant()) {
        // The explanation is expected to open with the period just for a report that has a filter
        // for the begin date, tag 31.
        const bool range = std::any_of(s.filters.begin(), s.filters.end(), [](const auto& f) { return f.tag == 31; });
        if (range)
            EXPECT_TRUE(report->ConditionText.startsWith(QStringLiteral("【时间段：%1至%2】")
                                                             .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                                                                  last.toString(QStringLiteral("yyyy-MM-dd")))))
                << report->ConditionText.toStdString();
    }
    for (const QString& name : namedColumns(s))
        EXPECT_GE(report->dtsReport->fieldIndex(name), 0) << "column " << name.toStdString();
    refreshesTheLastQuery(*report);

    // One row drilled.
    db::DataSet& rows = *report->dtsReport;
    if (!row.chart && s.drill != ReportSetup::Drill::None) {
        rows.first();
        // A row whose required column is blank counts as one without a document, so its drill is
        // expected to open nothing.
        const bool unfilled = !rows.isEmpty() && !s.requiredColumn.isEmpty()
            && rows.fieldByName(s.requiredColumn).asString().trimmed().isEmpty();
        // Read before drilling, as what the opened window is checked against. It stays empty for
        // an empty report, an unfilled row or a detail drill.
        const QString number = rows.isEmpty() || s.drill != ReportSetup::Drill::Document || unfilled
            ? QString()
            : rows.fieldByName(s.orderNoColumn).asString();
        const int line = number.isEmpty() || s.serialNoColumn.isEmpty()
            ? 0
            : int(rows.fieldByName(s.serialNoColumn).asInteger());
        // Drilled from the report maximised, as a clerk works: the window
        // drilled into opens maximised too.
        ui::subWindowOf(report)->showMaximized();
        settle();
        report->DrillDown(report->DrillMode);
        settle();
        const std::vector<QWidget*> opened = ownedBy(area, report);
        if (s.drill == ReportSetup::Drill::DetailReport) {
            ASSERT_EQ(opened.size(), 1u) << "the detail report opens, on an empty report too";
            EXPECT_EQ(opened.front()->objectName(), forms::formNameOf(s.detailReport));
            if (auto* detail = qobject_cast<framework::TfrmRootReport*>(opened.front())) {
                EXPECT_TRUE(detail->dtsReport->isOpen());
                if (!detail->SumFields.isEmpty())
                    EXPECT_TRUE(footerShownBelowRows(*detail->dbgReport)) << "the detail's 合计 row, opened maximised";
                // A detail with parameters explains its own panel, which the drill-down filled.
                if (!detail->setup().parameterVariant())
                    EXPECT_EQ(detail->ConditionText, report->ConditionText) << "the summary's explanation";
            }
        } else {
            // An empty form covers both a row without a number and one for which the report names
            // no form.
            const QString form = number.isEmpty() ? QString() : report->DocumentFormOfRow();
            if (form.isEmpty()) {
                EXPECT_TRUE(opened.empty()) << "a row without its document opens nothing";
            } else {
                ASSERT_EQ(opened.size(), 1u);
                EXPECT_EQ(opened.front()->objectName(), forms::formNameOf(form));
                if (auto* document = qobject_cast<forms::TfrmRoot*>(opened.front())) {
                    EXPECT_EQ(document->request().orderNo, number);
                    EXPECT_EQ(document->request().serialNo, line);
                }
            }
        }
    }

    // The drill left the report maximised; it is made normal before being sized for the picture.
    ui::subWindowOf(report)->showNormal();
    const QString family = familyOf(row);
    // The first report walked of each family is pictured, and the later ones are passed over.
    if (!pictured.contains(family)) {
        pictured << family;
        report->resize(1000, 560);
        settle();
        saveScreenshot(report, picturePrefix + QLatin1Char('_') + family);
    }
    // The report is gone after this, along with the windows opened after it; older windows of the
    // area stay.
    deleteWindows(area, ui::subWindowOf(report));
}

} // namespace testing_support
