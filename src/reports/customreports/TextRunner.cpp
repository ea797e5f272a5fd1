/*
 * Runs a user-defined report in a report window whose filter panel is built from the fields of its
 * module. InitForm takes the template's number and the module key from the request, adds the date
 * controls where wanted, fills the slots, and checks the template's text. Only then does it make
 * the report's dataset read-only and hand over to the report base, which opens the rows. Database
 * errors, on opening or on a later query, become a message and the window stays.
 */
#include "reports/customreports/TextRunner.h"

#include "common/Messages.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "reports/customreports/CustomReportStore.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace customreports {

namespace {

// Both runners share these settings; the dated flag chooses the form name alone.
framework::ReportSetup runnerSetup(bool dated)
{
    framework::ReportSetup setup;
    setup.formName = dated ? QStringLiteral("frmText") : QStringLiteral("frmText1");
    setup.caption = QStringLiteral("自定义报表");
    setup.typedFieldNames = true;
    return setup;
}

// The first and last day of a date row's period, from the server's date.
// The period of a date row's name, and the name it goes by: "本月" for
// any name it does not know.
QString periodName(const QString& name)
{
    // 本月 is missing from the list on purpose: it is what the fallback returns, for itself as for
    // an empty or unknown name.
    for (const char* known : {"今天", "本周", "上周", "上月", "本年", "上年"})
        if (name == QString::fromUtf8(known))
            return name;
    return QStringLiteral("本月");
}

// Both days belong to the period, and both come from the same now, so a change of date between two
// readings cannot split them. On Tuesday 2024-03-05, 上周 gives 2024-02-25 to 2024-03-02. A name
// added here belongs in periodName too, or the dates and the shown period part ways.
std::pair<QDate, QDate> periodOf(const QString& name, const QDateTime& now)
{
    if (name == QStringLiteral("今天"))
        return {now.date(), now.date()};
    if (name == QStringLiteral("本周"))
        return {common::WeekStart(0, now).date(), common::WeekEnd(0, now).date()};
    if (name == QStringLiteral("上周"))
        return {common::WeekStart(-1, now).date(), common::WeekEnd(-1, now).date()};
    if (name == QStringLiteral("上月"))
        return {common::FirstDayOfMonth(-1, now).date(), common::LastDayOfMonth(-1, now).date()};
    if (name == QStringLiteral("本年"))
        return {common::YearStart(0, now).date(), common::YearEnd(0, now).date()};
    if (name == QStringLiteral("上年"))
        return {common::YearStart(-1, now).date(), common::YearEnd(-1, now).date()};
    return {common::FirstDayOfMonth(0, now).date(), common::LastDayOfMonth(0, now).date()};
}

// The module's simple-query fields of that kind, in the order kept.
std::unique_ptr<db::DataSet> fieldsOfModule(db::Connection& connection, const QString& which, const QString& moduleNo)
{
    // The condition on ModuleNo drops rows whose module is not found, although the join is a left
    // one. The which text is put into the statement as it stands, so callers pass literals; the
    // module key goes in as a parameter. The order by QryId decides which field gets which slot.
    auto rows = std::make_unique<db::DataSet>(&connection);
    rows->setLockType(db::LockType::ReadOnly);
    rows->setCommandText(QStringLiteral(
        "select a.*,b.ModuleNo from XTJDQry a left join XTModule b on a.ModuleId=b.ModuleId  where %1 and ModuleNo=:ModuleNo "
        "Order By a.QryId").arg(which));
    rows->parameters().set(QStringLiteral("ModuleNo"), moduleNo);
    rows->open();
    return rows;
}

} // namespace

TfrmTextRunner::TfrmTextRunner(bool dated, QWidget* parent)
    : TfrmRootReport(runnerSetup(dated), parent), Dated(dated)
{
}

// The rights are those of the report's own module, not of the runner's name.
void TfrmTextRunner::CheckRights()
{
    // Set before the base checks the rights; with a blank key the ModuleNo already in place stays.
    if (!request().customReportModuleNo.trimmed().isEmpty())
        ModuleNo = request().customReportModuleNo.trimmed();
    TfrmRootReport::CheckRights();
}

void TfrmTextRunner::InitForm()
{
    Hint = request().customReportModuleNo;
    if (!Hint.trimmed().isEmpty())
        ModuleNo = Hint;
    DataNo = request().customReportDataNo;
    auto* layout = static_cast<QGridLayout*>(pnlSimpleQuery->layout());
    if (Dated) {
        // Only the first active date row, the one with the lowest QryId, is used. Without one the
        // name stays empty and the period is the current month.
        auto dateRow = fieldsOfModule(connection(), QStringLiteral("isnull(StopFlag,0)=0 and isnull(DateFlag,0)=1"), Hint);
        const QString memo = dateRow->isEmpty() ? QString() : dateRow->fieldByName(QStringLiteral("dtMemo")).asString().trimmed();
        const auto [first, last] = periodOf(memo, common::GetServerTime(connection()));
        const char* names[] = {"dtBeginDate", "dtEndDate"};
        const char* captions[] = {"开始日期", "结束日期"};
        for (int i = 0; i < 2; ++i) {
            auto* edit = new QLineEdit((i == 0 ? first : last).toString(QStringLiteral("yyyy-MM-dd")), pnlSimpleQuery);
            edit->setObjectName(QString::fromLatin1(names[i]));
            edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
            addFilterControl(edit, framework::FilterControl::dateBox(QString::fromUtf8(captions[i]), QStringLiteral("OrderDate"),
                                                                     QStringLiteral("OrderDate"), 31 + i));
            // Label and edit take columns 0 and 1 for the begin date, 3 and 4 for the end date:
            // the first two places of the grid that fillSlots continues.
            layout->addWidget(new QLabel(QString::fromUtf8(captions[i]), pnlSimpleQuery), 0, 3 * i, Qt::AlignRight);
            layout->addWidget(edit, 0, 3 * i + 1);
        }
        // DateDiff counts whole days from OrderDate to the given day: 0 or less for the first day
        // and 0 or more for the last keep both ends. A line of 2024-03-02 09:00 gives 0 against
        // '2024-03-02', so the time of day does not drop it.
        UserCondition = QStringLiteral(" DateDiff(day,OrderDate,'%1')<=0 and DateDiff(day,OrderDate,'%2')>=0 ")
                            .arg(first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd")));
        ConditionText = QStringLiteral("【 时间段:%1 】").arg(periodName(memo));
        bOtherC->setVisible(false);
    }
    bPrint->setVisible(false);
    fillSlots();

    // The template must be one SELECT that only reads: nothing else runs on
    // the account's connection.
    db::DataSet templateRow(&connection());
    templateRow.setLockType(db::LockType::ReadOnly);
    templateRow.setCommandText(QStringLiteral("Select DataSql From XTSqlData Where DataNo=:DataNo"));
    templateRow.parameters().set(QStringLiteral("DataNo"), DataNo);
    templateRow.open();
    const bool found = !templateRow.isEmpty();
    const QString sql = found ? templateRow.fieldByName(QStringLiteral("DataSql")).asString() : QString();
    // A missing or blank template is not refused here; it goes on to the base's InitForm.
    if (found && !sql.trimmed().isEmpty() && !IsOneReadingSelect(connection(), sql)) {
        // The call goes past TfrmRootReport to the window base, so the window is set up but the
        // refused template is not run.
        forms::TfrmRootMDI::InitForm();
        common::ShowError(QStringLiteral("自定义报表的SQL语句只能是一条查询语句！"));
        return;
    }
    // Whatever the conditions make of it, the report only reads.
    dtsReport->setReadingOnly(true);
    // The error is caught here so that the window still opens, with its filter panel, after the
    // message.
    try {
        TfrmRootReport::InitForm();
    } catch (const db::Error& e) {
        common::ShowError(e.message());
    }
}

// A query can fail on what was typed or on a field that is no column name; the message is shown
// and the user can change the conditions and ask again.
void TfrmTextRunner::suiBtQueryClick()
{
    try {
        TfrmRootReport::suiBtQueryClick();
    } catch (const db::Error& e) {
        common::ShowError(e.message());
    }
}

// Builds the numbered slots. Each place takes three grid columns: label, edit and, where btFlag is
// set, the picker button.
void TfrmTextRunner::fillSlots()
{
    auto* layout = static_cast<QGridLayout*>(pnlSimpleQuery->layout());
    // Date rows never take a slot. Stopped fields are left out by the dated runner only.
    const QString which = Dated ? QStringLiteral("isnull(StopFlag,0)=0 and isnull(DateFlag,0)=0")
                                : QStringLiteral("isnull(DateFlag,0)=0");
    auto rows = fieldsOfModule(connection(), which, Hint);
    int filled = 0;
    // Rows beyond the last slot are left out.
    for (rows->first(); !rows->eof() && filled < SlotCount(); rows->next()) {
        ++filled;
        // Slot numbers start at 1, places at 0. In the dated runner field 1 gets place 2, row 0
        // from column 6, and field 2 gets place 3, row 1 from column 0.
        const int place = filled - 1 + (Dated ? 2 : 0);   // the dates take the first two places
        const QString caption = rows->fieldByName(QStringLiteral("Helpkeyword")).asString();
        const int picker = int(rows->fieldByName(QStringLiteral("HelpContext")).asInteger());
        auto* label = new QLabel(caption, pnlSimpleQuery);
        label->setObjectName(QStringLiteral("lbl%1").arg(filled));
        auto* edit = new QLineEdit(pnlSimpleQuery);
        edit->setObjectName(QStringLiteral("suiEdt%1").arg(filled));
        edit->setMinimumWidth(110);
        addFilterControl(edit, framework::FilterControl::edit(caption,
                                                              rows->fieldByName(QStringLiteral("FileName")).asString().trimmed(),
                                                              caption, int(rows->fieldByName(QStringLiteral("tag")).asInteger()),
                                                              picker));
        layout->addWidget(label, place / 3, 3 * (place % 3), Qt::AlignRight);
        layout->addWidget(edit, place / 3, 3 * (place % 3) + 1);
        if (rows->fieldByName(QStringLiteral("btFlag")).asBoolean()) {
            auto* button = new QPushButton(QStringLiteral("......."), pnlSimpleQuery);
            button->setObjectName(QStringLiteral("bt%1").arg(filled));
            button->setProperty("HelpContext", picker);
            button->setAutoDefault(false);
            button->setMaximumWidth(40);
            layout->addWidget(button, place / 3, 3 * (place % 3) + 2);
            // The picker number is captured by value, because the rows it came from are gone when
            // the button is clicked.
            connect(button, &QPushButton::clicked, this, [this, picker] { RunPicker(picker); });
        }
    }
    // Two rows, or three where the fields need them (the date runner's fifth
    // field lies in its third row).
    const int panelRows = Dated ? (filled + 2 + 2) / 3 : (filled >= 6 ? 3 : 2);
    layout->removeWidget(suiBtQuery);
    // Three places of three columns fill columns 0 to 8, so the query button stands in column 9,
    // right of them all.
    layout->addWidget(suiBtQuery, 0, 9, Qt::AlignLeft);
    pnlSimpleQuery->setVisible(true);
    // The dated count rounds up over dates and fields: 4 fields give 8 / 3 = 2 rows and the low
    // panel, 5 give 9 / 3 = 3 and the high one. The plain runner turns high from its sixth field.
    pnlSimpleQuery->setFixedHeight(panelRows >= 3 ? 81 : 54);
}

} // namespace customreports
