#include "support/ReportWalk.h"

#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "forms/RootForm.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/Screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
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
    QStringList names = s.sumFields;
    for (const framework::DrillKey& key : s.drillKeys)
        names << key.column;
    for (const framework::DrillFill& fill : s.drillFills)
        names << fill.column;
    names << s.costColumns << s.labelField << s.valueField;
    if (s.drill == ReportSetup::Drill::Document) {
        names << s.orderNoColumn << s.serialNoColumn << s.requiredColumn;
        if (s.documentForm.form.isEmpty() && s.documentType.isEmpty() && s.documentsByPrefix.empty())
            names << s.documentTypeColumn;
    }
    names.removeAll(QString());
    return names;
}

} // namespace

QString ReportWalk::familyOf(const framework::ReportRow& row)
{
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
    const QDate today = common::GetServerTime(report->connection()).date();
    const QDate first = common::FirstDayOfMonth(0, QDateTime(today, QTime())).date();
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
        const bool range = std::any_of(s.filters.begin(), s.filters.end(), [](const auto& f) { return f.tag == 31; });
        if (range)
            EXPECT_TRUE(report->ConditionText.startsWith(QStringLiteral("【时间段：%1至%2】")
                                                             .arg(first.toString(QStringLiteral("yyyy-MM-dd")),
                                                                  last.toString(QStringLiteral("yyyy-MM-dd")))))
                << report->ConditionText.toStdString();
    }
    for (const QString& name : namedColumns(s))
        EXPECT_GE(report->dtsReport->fieldIndex(name), 0) << "column " << name.toStdString();

    // One row drilled.
    db::DataSet& rows = *report->dtsReport;
    if (!row.chart && s.drill != ReportSetup::Drill::None) {
        rows.first();
        const bool unfilled = !rows.isEmpty() && !s.requiredColumn.isEmpty()
            && rows.fieldByName(s.requiredColumn).asString().trimmed().isEmpty();
        const QString number = rows.isEmpty() || s.drill != ReportSetup::Drill::Document || unfilled
            ? QString()
            : rows.fieldByName(s.orderNoColumn).asString();
        const int line = number.isEmpty() || s.serialNoColumn.isEmpty()
            ? 0
            : int(rows.fieldByName(s.serialNoColumn).asInteger());
        report->DrillDown(report->DrillMode);
        settle();
        const std::vector<QWidget*> opened = ownedBy(area, report);
        if (s.drill == ReportSetup::Drill::DetailReport) {
            ASSERT_EQ(opened.size(), 1u) << "the detail report opens, on an empty report too";
            EXPECT_EQ(opened.front()->objectName(), forms::formNameOf(s.detailReport));
            if (auto* detail = qobject_cast<framework::TfrmRootReport*>(opened.front())) {
                EXPECT_TRUE(detail->dtsReport->isOpen());
                // A detail with parameters explains its own panel, which the drill-down filled.
                if (!detail->setup().parameterVariant())
                    EXPECT_EQ(detail->ConditionText, report->ConditionText) << "the summary's explanation";
            }
        } else {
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

    const QString family = familyOf(row);
    if (!pictured.contains(family)) {
        pictured << family;
        report->resize(1000, 560);
        settle();
        saveScreenshot(report, picturePrefix + QLatin1Char('_') + family);
    }
    deleteWindows(area, ui::subWindowOf(report));
}

} // namespace testing_support
