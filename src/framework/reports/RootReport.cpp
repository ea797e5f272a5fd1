/*
 * Runs a read-only report on one SQL template, with a toolbar, condition line, filter panel and
 * grid around a single data set. InitForm fetches the template, may preset a period and makes the
 * first opening; later the panel, the advanced query and the period menu lead to OpenReport, which
 * opens the rows and hands them to rowsRead. A setup with parameters binds values instead of
 * formatting a condition into the text. UserCondition and ConditionText carry the state between
 * queries for drill-downs and printing. DrillDown turns the current row into a detail report or a
 * document form.
 */
#include "framework/reports/RootReport.h"

#include "common/ColumnFormats.h"
#include "common/Messages.h"
#include "common/OpenForms.h"
#include "common/ProcessValues.h"
#include "common/ReportPeriods.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "forms/GridExport.h"
#include "forms/GridLayoutMenu.h"
#include "forms/PrintMenu.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/PeriodMenu.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/print/ReportExpression.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace framework {

namespace {

const QString AllRows = QStringLiteral(" 1=1 ");

// Keeps a blank condition from leaving empty brackets in the SQL, which would not parse; text of
// spaces alone counts as blank.
QString orAllRows(const QString& condition)
{
    return condition.trimmed().isEmpty() ? AllRows : condition;
}

QAction* newAction(QWidget* owner, const char* name, const char* caption)
{
    auto* action = new QAction(QString::fromUtf8(caption), owner);
    action->setObjectName(QString::fromLatin1(name));
    owner->addAction(action);
    return action;
}

// Holds the grid's display still for the scope.
class ControlsDisabled {
public:
    explicit ControlsDisabled(db::DataSet& dataSet) : dataSet_(dataSet) { dataSet_.disableControls(); }
    ~ControlsDisabled() { dataSet_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    db::DataSet& dataSet_;
};

} // namespace

// The base is initialised first and reads setup.formName while the setup is still whole; only then
// is it moved into setup_. From there on the body has to read setup_.
TfrmRootReport::TfrmRootReport(ReportSetup setup, QWidget* parent)
    : TfrmRootMDI(setup.formName, parent), setup_(std::move(setup))
{
    setWindowTitle(setup_.caption);
    DataNo = setup_.dataNo;
    DrillMode = setup_.drillMode;
    SumFields = setup_.sumFields;
    FixedCondition = setup_.fixedCondition;
    UserCondition = setup_.userCondition;
    ConditionText = setup_.conditionText;

    // The data set starts without a connection; OpenReport gives it one just before each opening.
    dtsReport = new db::DataSet(nullptr, this);
    dtsReport->setObjectName(QStringLiteral("dtsReport"));
    frDBDataSet1 = dtsReport;
    // buildLayout comes first because it creates pnlSimpleQuery and dbgReport, and the sort
    // setting below needs the grid.
    buildLayout();
    buildFilterPanel();
    dbgReport->setSortOnTitleClick(setup_.columnSort);
}

TfrmRootReport::~TfrmRootReport() = default;

// Builds the toolbar, the panels and the grid, then connects them. The actions not created here,
// such as bQuery and bPrint, come from the base and only get their captions and menus.
void TfrmRootReport::buildLayout()
{
    tlbReport = new QToolBar(this);
    tlbReport->setObjectName(QStringLiteral("tlbReport"));
    tlbReport->setToolButtonStyle(Qt::ToolButtonTextOnly);

    bQuery->setText(QStringLiteral("高级查询"));
    pmQueryMode = new QMenu(this);
    pmQueryMode->setObjectName(QStringLiteral("pmQueryMode"));
    miSimpleQuery = pmQueryMode->addAction(QStringLiteral("简单查询"));
    miSimpleQuery->setObjectName(QStringLiteral("miSimpleQuery"));
    miAdvancedQuery = pmQueryMode->addAction(QStringLiteral("高级查询"));
    miAdvancedQuery->setObjectName(QStringLiteral("miAdvancedQuery"));
    bQuery->setMenu(pmQueryMode);

    bOtherC->setText(QStringLiteral("时间段"));
    pmPeriods = new QMenu(this);
    pmPeriods->setObjectName(QStringLiteral("pmPeriods"));
    // This list supplies the menu captions only. PeriodClick works the dates out again at the
    // click, so a form left open over midnight does not use old ones.
    const std::vector<ReportPeriod> periods = ReportPeriodsOf(QDate::currentDate());
    for (int i = 0; i < static_cast<int>(periods.size()); ++i) {
        QAction* item = pmPeriods->addAction(periods[i].item);
        item->setObjectName(QStringLiteral("miPeriod%1").arg(i));
        connect(item, &QAction::triggered, this, [this, i] { PeriodClick(i); });
    }
    bOtherC->setMenu(pmPeriods);
    bOtherB->setText(QStringLiteral("刷新"));
    bOtherA->setText(QStringLiteral("隐藏说明框"));
    bPrint->setText(QStringLiteral("打   印"));
    bPrint->setMenu(suiPrintMenu);
    bExcel->setText(QStringLiteral("导    出"));
    tbB = newAction(this, "tbB", "明  细");
    tbC = newAction(this, "tbC", "单据");
    bQuit->setText(QStringLiteral("退 出"));
    for (QAction* a : {bQuery, bOtherC, bOtherB, bOtherA, bPrint, bExcel, tbB, tbC, bQuit})
        tlbReport->addAction(a);
    // The tool buttons exist only after addAction has run. Here the button's face runs the query
    // and its arrow opens the mode menu; the two buttons below have no action but their menu, so a
    // click opens it at once.
    if (QToolButton* button = toolButton(bQuery))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    for (QAction* a : {bOtherC, bPrint})
        if (QToolButton* button = toolButton(a))
            button->setPopupMode(QToolButton::InstantPopup);
    // Both stay hidden until InitForm knows the drill mode: 1 shows tbB and 2 shows tbC.
    tbB->setVisible(false);
    tbC->setVisible(false);

    pnlQueryExplain = new QFrame(this);
    pnlQueryExplain->setObjectName(QStringLiteral("pnlQueryExplain"));
    pnlQueryExplain->setFrameShape(QFrame::StyledPanel);
    auto* explainCaption = new QLabel(QStringLiteral("查询条件："), pnlQueryExplain);
    lblExplain = new QLabel(pnlQueryExplain);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    lblExplain->setWordWrap(true);
    auto* explainLayout = new QHBoxLayout(pnlQueryExplain);
    explainLayout->setContentsMargins(6, 3, 6, 3);
    explainLayout->addWidget(explainCaption);
    explainLayout->addWidget(lblExplain, 1);

    pnlSimpleQuery = new QFrame(this);
    pnlSimpleQuery->setObjectName(QStringLiteral("pnlSimpleQuery"));
    pnlSimpleQuery->setFrameShape(QFrame::StyledPanel);
    suiBtQuery = new QPushButton(QStringLiteral("查 询"), pnlSimpleQuery);
    suiBtQuery->setObjectName(QStringLiteral("suiBtQuery"));

    pnlGrid = new QFrame(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    dbgReport = new ui::DataGrid(pnlGrid);
    dbgReport->setObjectName(QStringLiteral("dbgReport"));
    dbgReport->setReadOnly(true);
    dbgReport->setRowSelect(true);
    dbgReport->setDataSet(dtsReport);
    DrawRowNumber(dbgReport);
    // The lambda reads DataNo when it is called, so a value changed after construction is the one
    // used.
    QMenu* gridMenu = forms::AddGridLayoutMenu(*this, dbgReport, QStringLiteral("保存列界面"), [this] { return DataNo; });
    // The two actions are found by their object names inside the menu; a name that is not there
    // would leave a null pointer.
    btSaveDesk = gridMenu->findChild<QAction*>(QStringLiteral("pmSaveColumns"));
    N15 = gridMenu->findChild<QAction*>(QStringLiteral("pmModuleColumns"));
    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(dbgReport);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(tlbReport);
    layout->addWidget(pnlQueryExplain);
    layout->addWidget(pnlSimpleQuery);
    // Only the grid has a stretch factor, so it takes the height that the panels above leave free.
    layout->addWidget(pnlGrid, 1);

    connect(bQuery, &QAction::triggered, this, &TfrmRootReport::bQueryExecute);
    connect(miSimpleQuery, &QAction::triggered, this, [this] { SetQueryMode(false); });
    connect(miAdvancedQuery, &QAction::triggered, this, [this] { SetQueryMode(true); });
    connect(bOtherB, &QAction::triggered, this, &TfrmRootReport::bRefreshExecute);
    connect(bOtherA, &QAction::triggered, this, &TfrmRootReport::bExplainExecute);
    connect(bExcel, &QAction::triggered, this, &TfrmRootReport::bExcelExecute);
    connect(bQuit, &QAction::triggered, this, &TfrmRootReport::bQuitExecute);
    // The lambdas pass DrillMode as it stands at the click, and the call is virtual, so a derived
    // report can give the buttons and the double click another meaning.
    connect(tbB, &QAction::triggered, this, [this] { DrillDown(DrillMode); });
    connect(tbC, &QAction::triggered, this, [this] { DrillDown(DrillMode); });
    connect(dbgReport, &QAbstractItemView::doubleClicked, this, [this] { DrillDown(DrillMode); });
    connect(suiBtQuery, &QPushButton::clicked, this, &TfrmRootReport::suiBtQueryClick);
}

QToolButton* TfrmRootReport::toolButton(QAction* action) const
{
    // Gives null when the action is not on the toolbar or is shown by some other widget; the
    // callers test for that.
    return qobject_cast<QToolButton*>(tlbReport->widgetForAction(action));
}

void TfrmRootReport::FormShow()
{
    TfrmRootMDI::FormShow();
}

// ---- Opening ------------------------------------------------------------------------------

QString TfrmRootReport::JoinConditions(const QString& fixed, const QString& user)
{
    // The brackets keep an Or inside one condition from loosening the other. An empty fixed part
    // with the user's "A=1" gives "( 1=1 ) And (A=1)".
    return QLatin1Char('(') + orAllRows(fixed) + QStringLiteral(") And (") + orAllRows(user) + QLatin1Char(')');
}

// Each query ends here. With parameters the template goes to the server as it is and the condition
// argument is ignored; without them the condition is formatted into the template's text.
void TfrmRootReport::OpenReport(const QString& condition)
{
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::BatchOptimistic);
    // A template only reads: it runs in a reading scope, as a custom report does.
    dtsReport->setReadingOnly(true);
    if (setup_.parameterVariant()) {
        // A quantity that is no number ends the query here, the rows closed.
        if (!ParameterNumbersRead())
            return;
        // The whole result: the post-pass goes over every row.
        dtsReport->setFetchOnDemand(false);
        dtsReport->setCommandText(SqlTemplate);
        dtsReport->parameters() = ParameterValues();
    } else {
        dtsReport->setFetchOnDemand(true);   // the first screen at once, the rest as it is needed
        dtsReport->setCommandText(common::FormatTemplate(SqlTemplate, condition));
    }
    dtsReport->open();
    rowsRead();
}

// The work that follows each reading of the rows, shared by OpenReport and bRefreshExecute so that
// a refresh shows the same formats, computed rows and hidden costs as the query did.
void TfrmRootReport::rowsRead()
{
    common::GiveTemplateColumnFormats(connection(), *dtsReport, SqlTemplate);
    // The post-pass is tied to parameters because that branch of OpenReport alone turns fetching
    // on demand off, and the pass needs every row.
    if (setup_.parameterVariant() && !setup_.postPass.isEmpty())
        runPostPass(setup_.postPass, *dtsReport);
    // value() gives an empty string past the end, so a setup may name one, two or three cost
    // columns.
    if (!setup_.costColumns.isEmpty())
        common::ApplyCostVisibility(connection(), *dtsReport, setup_.costColumns.value(0), setup_.costColumns.value(1),
                                    setup_.costColumns.value(2));
}

forms::TfrmRoot::MaskedColumns TfrmRootReport::maskedColumns() const
{
    MaskedColumns masked = TfrmRootMDI::maskedColumns();
    // Without cost columns, or for a user who may see cost prices, the base's list is complete as
    // it is.
    if (setup_.costColumns.isEmpty() || common::SeesCostPrices(connection()))
        return masked;
    const std::vector<ui::GridColumn> columns = dbgReport->columnsInViewOrder();
    for (const QString& field : setup_.costColumns) {
        masked.fields << field;
        // The titles come from the grid, because a user can know a column by its title as well as
        // by its field name. A field without a grid column is masked by name alone.
        for (const ui::GridColumn& column : columns)
            if (column.fieldName.compare(field, Qt::CaseInsensitive) == 0)
                masked.titles << column.title;
    }
    return masked;
}

void TfrmRootReport::InitForm()
{
    // The steps below depend on their order: preset dates, then conditions, then template, layout,
    // opening and footer.
    TfrmRootMDI::InitForm();
    tbB->setVisible(DrillMode == 1);
    tbC->setVisible(DrillMode == 2);
    // Date choosers start on the server's date.
    for (QWidget* control : filterControls_)
        if (auto* date = qobject_cast<ui::DateEdit*>(control))
            date->setDateOrNull(common::GetServerTime(connection()).date());
    // The preset month. A report with parameters opens before its panel
    // holds the dates, its parameters not yet set; the month waits in the
    // panel for the first 查 询.
    QDate presetFirst;
    QDate presetLast;
    // The preset applies only when no user condition came with the setup. The test relies on an
    // empty string, so it has to run before orAllRows fills the conditions in below.
    if (!setup_.periodField.isEmpty() && UserCondition.isEmpty()) {
        const QDateTime now = common::GetServerTime(connection());
        presetFirst = common::FirstDayOfMonth(0, now).date();
        // With a server date of 17 May the period runs from 1 May to 31 May, or to 17 May when
        // periodEndsToday is set.
        presetLast = setup_.periodEndsToday ? now.date() : common::LastDayOfMonth(0, now).date();
        if (!setup_.parameterVariant())
            setPanelDates(presetFirst, presetLast);
        // DateDiff counts whole days from the field to the given date, so a row stamped 18:30 on
        // the last day gives 0 and stays in. A report with parameters does not run this condition,
        // but its drill-down still passes it on.
        UserCondition = QStringLiteral(" DateDiff(day,%1,'%2')<=0 and DateDiff(day,%1,'%3')>=0 ")
                            .arg(setup_.periodField, presetFirst.toString(QStringLiteral("yyyy-MM-dd")),
                                 presetLast.toString(QStringLiteral("yyyy-MM-dd")));
        ConditionText = QStringLiteral("【 时间段:本月 】");
    }
    // Does nothing without a preset, since a default QDate is not valid. Both ways out of this
    // method call it, so the panel gets its dates even when there is no template.
    const auto presetParameterDates = [&] {
        if (presetFirst.isValid() && setup_.parameterVariant())
            setPanelDates(presetFirst, presetLast);
    };
    FixedCondition = orAllRows(FixedCondition);
    UserCondition = orAllRows(UserCondition);
    applyHidden();
    const std::optional<QString> sql = common::GetModuleSql(connection(), DataNo);
    SqlTemplate = sql.value_or(QString());
    MainTable = common::TableFromSql(SqlTemplate);
    // Without a template nothing is opened and the grid stays empty; the query methods make the
    // same test and return.
    if (SqlTemplate.isEmpty()) {
        presetParameterDates();
        return;
    }
    // The columns and their footer sums are there before the rows: the
    // lines are counted by the sums' own aggregate, one pass over them.
    LoadGridLayout(dbgReport, DataNo);
    // Columns exist at this point only if a stored layout supplied them. If not, the footer has to
    // wait until the opened rows have given the grid its columns.
    const bool summedBeforeOpening = !SumFields.isEmpty() && !dbgReport->columnsInViewOrder().empty();
    if (summedBeforeOpening)
        ShowFooterSums();
    OpenReport(JoinConditions(FixedCondition, UserCondition));
    presetParameterDates();
    lblExplain->setText(ConditionText);
    BuildPrintMenu();
    if (SumFields.isEmpty())
        dbgReport->setFooterVisible(false);
    else if (!summedBeforeOpening)
        ShowFooterSums();   // no stored layout: the columns are the rows' fields
}

void TfrmRootReport::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    // The freeze is lifted while the columns are replaced and set again at the end, against the
    // new columns.
    grid->setFrozenColumns(0);
    TfrmRootMDI::LoadGridLayout(grid, dataNo);
    if (!setup_.centredColumns.isEmpty()) {
        // A "*" in the list centres all columns; otherwise names are compared without regard to
        // case.
        const bool all = setup_.centredColumns.contains(QStringLiteral("*"));
        std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
        for (ui::GridColumn& c : columns)
            if (all || setup_.centredColumns.contains(c.fieldName, Qt::CaseInsensitive))
                c.cellAlignment = Qt::AlignCenter;
        grid->setColumns(std::move(columns));
    }
    // Two columns are frozen only when there is at least a third one left to scroll.
    if (grid->columnsInViewOrder().size() > 2)
        grid->setFrozenColumns(2);
}

void TfrmRootReport::ShowFooterSums()
{
    // "合计" stands centred under the column the first footer name gives;
    // the summed columns come from one aggregate query over the whole result.
    std::vector<ui::GridColumn> columns = dbgReport->columnsInViewOrder();
    // The first name marks the caption column and the rest are summed: for A, B, C the caption
    // stands under A, with sums under B and C. A column named in both roles gets the caption only.
    const QStringList summed = SumFields.mid(1);
    for (ui::GridColumn& c : columns) {
        c.footerCaption = !SumFields.isEmpty() && c.fieldName.compare(SumFields.first(), Qt::CaseInsensitive) == 0;
        c.footerSum = !c.footerCaption && summed.contains(c.fieldName, Qt::CaseInsensitive);
    }
    // The frozen count is read before the columns are replaced and put back after, so adding the
    // footer does not change what LoadGridLayout froze.
    const int frozen = dbgReport->frozenColumns();
    dbgReport->setColumns(std::move(columns));
    dbgReport->setFrozenColumns(frozen);
    dbgReport->setFooterVisible(true);
}

// ---- Queries --------------------------------------------------------------------------------

void TfrmRootReport::suiBtQueryClick()
{
    // One filled field out of queryNeeds is enough. A name whose control is not a line edit counts
    // as empty, and so does a text of spaces; if none is filled, the message appears and the old
    // rows stay.
    if (!setup_.queryNeeds.isEmpty()
        && std::none_of(setup_.queryNeeds.begin(), setup_.queryNeeds.end(), [this](const QString& name) {
               const auto* edit = qobject_cast<const QLineEdit*>(filterControl(name));
               return edit && !edit->text().trimmed().isEmpty();
           })) {
        common::ShowInfo(setup_.queryNeedsMessage);
        return;
    }
    if (setup_.parameterVariant()) {
        RunParameterQuery();
        return;
    }
    if (SqlTemplate.isEmpty())
        return;
    // The panel's inputs are first written as rows into dtsQuery, from which BuildFilterWhere
    // makes both the SQL and the text shown to the user.
    BuildFilterRows(*dtsQuery);
    const common::FilterWhere filter = common::BuildFilterWhere(
        *dtsQuery, setup_.typedFieldNames ? common::FieldNames::Typed : common::FieldNames::Program);
    if (!filter.where.trimmed().isEmpty()) {
        // The filter's text is appended directly to " 1=1 ", so it has to begin with its own And.
        UserCondition = AllRows + filter.where;
        ConditionText = filter.explain;
    } else {
        // An empty panel: no condition of the user's; the template still
        // gets " 1=1 " in its place.
        UserCondition.clear();
        ConditionText.clear();
    }
    QString condition = JoinConditions(FixedCondition, UserCondition);
    // A drill condition replaces the joined one as a whole, the fixed part included, for this
    // opening. UserCondition keeps the panel's filter, which is what a further drill-down from
    // here builds on.
    if (const auto drill = takeDrillCondition()) {
        condition = drill->condition;
        ConditionText = drill->text;
    }
    lblExplain->setText(ConditionText);
    OpenReport(condition);
}

void TfrmRootReport::RunParameterQuery()
{
    // A null begin or end date stops the query with the setup's message before anything is opened.
    // The result of find is used without a test, so ParameterValues must hold an entry for each
    // parameter of the setup.
    if (!setup_.dateCheck.isEmpty()) {
        const db::Parameters values = ParameterValues();
        for (const ReportParameter& p : setup_.parameters)
            if ((p.kind == ReportParameter::BeginDate || p.kind == ReportParameter::EndDate)
                && values.find(p.name)->value.isNull()) {
                common::ShowInfo(setup_.dateCheck);
                return;
            }
    }
    if (SqlTemplate.isEmpty())
        return;
    // The panel explains the query; the parameters restrict it.
    BuildFilterRows(*dtsQuery);
    ConditionText = common::BuildFilterWhere(*dtsQuery).explain;
    lblExplain->setText(ConditionText);
    // The condition can be empty because OpenReport ignores it for a report with parameters.
    OpenReport(QString());
    takeDrillCondition();   // a drill-down's condition is not this report's to run
}

void TfrmRootReport::applyHidden()
{
    // These keys are what a setup lists in hidden. They are written without the padding spaces of
    // the button captions, so "打印" hides the button that reads "打   印".
    const std::pair<const char*, QAction*> buttons[] = {
        {"高级查询", bQuery}, {"时间段", bOtherC}, {"刷新", bOtherB},
        {"隐藏说明框", bOtherA}, {"打印", bPrint}, {"导出", bExcel},
    };
    // This only hides and does not show anything again. A report with parameters loses bQuery as
    // well, since its statement has no place for a free condition.
    for (const auto& [caption, action] : buttons)
        if (setup_.hidden.contains(QString::fromUtf8(caption)) || (action == bQuery && setup_.parameterVariant()))
            action->setVisible(false);
    if (setup_.hidden.contains(QStringLiteral("查询条件")))
        pnlQueryExplain->setVisible(false);
    if (setup_.hidden.contains(QStringLiteral("查询面板")))
        pnlSimpleQuery->setVisible(false);
}

void TfrmRootReport::AdvancedQuery()
{
    if (SqlTemplate.isEmpty())
        return;
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    // A cancelled dialog or an empty condition leaves the rows, the conditions and the explanation
    // of the last query as they were.
    if (!filter || filter->where.trimmed().isEmpty())
        return;
    UserCondition = filter->where;
    ConditionText = filter->explain;
    lblExplain->setText(ConditionText);
    OpenReport(JoinConditions(FixedCondition, UserCondition));
}

void TfrmRootReport::SetQueryMode(bool advanced)
{
    // The button's caption is the stored mode: bQueryExecute reads it to decide what to do, so it
    // has to be set before the call.
    bQuery->setText(advanced ? QStringLiteral("高级查询") : QStringLiteral("简单查询"));
    bQueryExecute();
}

void TfrmRootReport::bQueryExecute()
{
    // The comparison must match the captions that buildLayout and SetQueryMode set. The simple
    // branch opens no rows; it shows the panel and waits for its query button.
    if (bQuery->text() == QStringLiteral("高级查询")) {
        pnlSimpleQuery->setVisible(false);
        ClearInputs();
        AdvancedQuery();
    } else {
        pnlSimpleQuery->setVisible(true);
        lblExplain->setText(ConditionText);
    }
}

void TfrmRootReport::PeriodClick(int index)
{
    const std::vector<ReportPeriod> periods = ReportPeriodsOf(common::GetServerTime(connection()).date());
    // The list is made afresh from the server's date, while the menu was built from the local one,
    // so the index is checked before use.
    if (index < 0 || index >= static_cast<int>(periods.size()))
        return;
    const ReportPeriod& period = periods[static_cast<std::size_t>(index)];
    ApplyPeriod(!pnlSimpleQuery->isHidden(), period.explain, period.first, period.last);
}

void TfrmRootReport::ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate, const QDate& endDate)
{
    const QString first = beginDate.toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = endDate.toString(QStringLiteral("yyyy-MM-dd"));
    // A report that takes its period as parameters takes it from the
    // panel's dates, shown or not.
    if (simpleVisible || setup_.parameterVariant()) {
        // suiBtQueryClick reads the dates back from the panel, so they have to be in place before
        // it runs.
        setPanelDates(beginDate, endDate);
        suiBtQueryClick();
        return;
    }
    // The module's date fields; of a report with a period column, the
    // fields of that column alone (its other dates, a delivery date or a
    // punch time, are no period of its rows).
    QStringList fields;
    db::Parameters params;
    params.set(QStringLiteral("ModuleNo"), ModuleNo);
    db::forEachRow(
        connection(),
        QStringLiteral("Select FieldsName From XTFCondition Where DataType=3 And TypeValue=2 And ModuleNo=:ModuleNo"),
        [&](const db::Row& row) {
            // Blank field names are skipped, as they would give a DateDiff without a column.
            if (const QString field = row.toString(0).trimmed(); !field.isEmpty())
                fields << field;
        },
        &params);
    // Takes the part after the last dot, so "a.BillDate" and "BillDate" count as the same column
    // whatever table alias stands in front.
    const auto columnOf = [](const QString& name) { return name.section(QLatin1Char('.'), -1).trimmed(); };
    QStringList periodFields;
    for (const QString& field : fields)
        if (!setup_.periodField.isEmpty() && columnOf(field).compare(columnOf(setup_.periodField), Qt::CaseInsensitive) == 0)
            periodFields << field;
    QString clauses;
    // If none of the fields matches the period column, all of the module's date fields are used.
    // The clauses are joined by And, so a row must lie in the period by each field used.
    for (const QString& field : periodFields.isEmpty() ? fields : periodFields)
        clauses += QStringLiteral(" And ")
            + QStringLiteral(" DateDiff(day,%1,%2)<=0 and DateDiff(day,%1,%3)>=0 ").arg(field, db::quoted(first), db::quoted(last));
    // With no date field, or no template, the click changes neither the rows nor the explanation.
    if (clauses.isEmpty() || SqlTemplate.isEmpty())
        return;
    // The user's condition stays as it was: a drill-down after this uses it.
    ConditionText = explain;
    lblExplain->setText(ConditionText);
    // Each clause brings its own leading And, so the bracketed fixed condition only has to stand
    // in front, giving "( 1=1 ) And  DateDiff(...)".
    OpenReport(QLatin1Char('(') + orAllRows(FixedCondition) + QLatin1Char(')') + clauses);
}

void TfrmRootReport::bRefreshExecute()
{
    // The same statement and parameters as the last query, whatever the
    // panel holds since, and the same pass over the rows read.
    if (!dtsReport->isOpen())
        return;
    dtsReport->requery();
    rowsRead();
}

void TfrmRootReport::bExplainExecute()
{
    const bool hide = !pnlQueryExplain->isHidden();
    pnlQueryExplain->setVisible(!hide);
    bOtherA->setText(hide ? QStringLiteral("显示说明框") : QStringLiteral("隐藏说明框"));
}

void TfrmRootReport::bQuitExecute()
{
    dbgReport->setFooterVisible(false);
    Close();
}

// ---- Print and export ---------------------------------------------------------------------------

bool TfrmRootReport::CanPrint()
{
    // Printing needs at least one row; a closed data set gets the same message as an empty one.
    if (dtsReport->isOpen() && !dtsReport->isEmpty())
        return true;
    common::ShowInfo(QStringLiteral("没有可打印的数据！"));
    return false;
}

void TfrmRootReport::SetReportVariables(print::ReportVariables& variables)
{
    TfrmRootMDI::SetReportVariables(variables);
    // A variable holds expression text, as the evaluation of StortStr below shows, so plain text
    // is stored as a quoted literal.
    variables.set(QStringLiteral("查询条件"), db::quoted(ConditionText));
    // The flag is set only while PrintMenuClick runs, so calls from elsewhere leave the printing
    // user's name out.
    if (printing_)
        variables.set(QStringLiteral("打印员"), db::quoted(common::CurrentUserName));
    // A report printed in an order of its own: the rows take it now, as the
    // print engine is about to read them.
    if (variables.contains(QStringLiteral("StortStr")) && dtsReport->isOpen()) {
        print::ReportContext context;
        context.variables = &variables;
        // The variable's expression is evaluated with the other variables at hand, and the result
        // is the sort order. An empty result keeps the rows in their present order.
        const QString order =
            print::evaluateExpression(variables.expression(QStringLiteral("StortStr")), context).toString().trimmed();
        if (!order.isEmpty())
            dtsReport->setSort(order);
    }
}

void TfrmRootReport::PrintMenuClick(QAction* sender)
{
    // The local guard clears the flag however the method ends, by return or by exception. The data
    // set's controls stay disabled meanwhile, so the grid does not follow the record moves and
    // sorting of a print run.
    printing_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{printing_};
    ControlsDisabled still(*dtsReport);
    TfrmRootMDI::PrintMenuClick(sender);
}

void TfrmRootReport::bExcelExecute()
{
    const QString fileName = ui::chooseSaveFile(QStringLiteral("导出"), QString::fromLatin1(ui::ExcelSaveFilter));
    if (fileName.isEmpty())
        return;
    forms::ExportGridToXls(*dbgReport, forms::ExportFileName(fileName));
}

// ---- Drill-down ------------------------------------------------------------------------------------

namespace {

// A key text, which ends in the quote that opens the value, and the value.
QString keyCondition(const QString& keyText, const QString& keyValue)
{
    // Drops the opening quote because db::quoted adds both of its own: key text " And A='" with
    // value X1 becomes " And A='X1'". A key text without a final quote is used unchanged.
    const QString opening = keyText.endsWith(QLatin1Char('\'')) ? keyText.chopped(1) : keyText;
    return opening + db::quoted(keyValue);
}

} // namespace

QString TfrmRootReport::DrillConditionFor(const QString& keyText, const QString& keyValue) const
{
    // The key text has to start with its own And, since it follows the closing bracket directly.
    return QLatin1Char('(') + orAllRows(UserCondition) + QLatin1Char(')') + keyCondition(keyText, keyValue);
}

// The setup's sources are tried in a fixed order: one fixed form, then the number's first two
// characters, then the document type. The first source that is filled decides; if its table has no
// match, the result is empty and no later source is asked.
QString TfrmRootReport::DocumentFormOfRow() const
{
    const auto chosen = [this](const std::vector<DocumentChoice>& table, const QString& text) {
        for (const DocumentChoice& choice : table)
            if (choice.text == text)
                return choice.formFor(PendingOrderNo);
        return QString();
    };
    if (!setup_.documentForm.form.isEmpty())
        return setup_.documentForm.formFor(PendingOrderNo);
    if (!setup_.documentsByPrefix.empty())
        return chosen(setup_.documentsByPrefix, PendingOrderNo.left(2));
    // A type fixed in the setup wins over the row's column. The type is looked up in the setup's
    // own table if there is one, otherwise in the form registry.
    const QString type = !setup_.documentType.isEmpty()
        ? setup_.documentType
        : dtsReport->fieldByName(setup_.documentTypeColumn).asString().trimmed();
    if (!setup_.documentsByType.empty())
        return chosen(setup_.documentsByType, type);
    return forms::documentFormOf(type);
}

void TfrmRootReport::DrillDown(int)
{
    if (!dtsReport->isOpen())
        return;
    // The setup's drill-down, whichever button was shown. An empty report
    // drills into its detail with empty keys, which show no rows.
    if (setup_.drill == ReportSetup::Drill::DetailReport && !setup_.drillKeys.empty()) {
        QString condition = QLatin1Char('(') + orAllRows(UserCondition) + QLatin1Char(')');
        // Each key adds one more clause to the bracketed user condition, so the detail rows must
        // match all the keys of the current row.
        for (const DrillKey& key : setup_.drillKeys)
            condition += keyCondition(key.text, dtsReport->isEmpty() ? QString()
                                                                     : dtsReport->fieldByName(key.column).asString());
        OpenDetailReport(setup_.detailReport, condition);
    } else if (setup_.drill == ReportSetup::Drill::Document && !dtsReport->isEmpty()) {
        const QString number = dtsReport->fieldByName(setup_.orderNoColumn).asString();
        if (number.isEmpty())
            return;
        // A row whose required column is blank opens nothing, just like a row without an order
        // number.
        if (!setup_.requiredColumn.isEmpty() && dtsReport->fieldByName(setup_.requiredColumn).asString().trimmed().isEmpty())
            return;
        // These two are set before the form is chosen: DocumentFormOfRow reads PendingOrderNo, and
        // OpenDocumentForm passes both on in its request.
        PendingOrderNo = number;
        PendingSerialNo = setup_.serialNoColumn.isEmpty()
            ? 0
            : int(dtsReport->fieldByName(setup_.serialNoColumn).asInteger());
        // A row whose text names no document opens nothing.
        const QString form = DocumentFormOfRow();
        if (!form.isEmpty())
            OpenDocumentForm(form);
    }
}

// Returns null when the way is clear for a new form, because none was open or the open one has
// closed. Otherwise it returns the form that stayed open, and the callers hand that back instead
// of creating a second one.
QWidget* TfrmRootReport::replaceOpenForm(const QString& className, bool& refused)
{
    refused = false;
    const QString name = forms::formNameOf(className);
    // The form is looked for among the MDI forms first and then by name, so one that is open
    // outside the MDI area is found too.
    QWidget* open = ui::findMdiForm(name);
    if (!open)
        open = common::FormByName(name);
    if (!open)
        return nullptr;
    if (ui::closeForm(open))
        return nullptr;
    // Its own close question kept it open: it comes forward, no second one is made.
    refused = true;
    ui::activateForm(open);
    return open;
}

QWidget* TfrmRootReport::OpenDetailReport(const QString& className, const QString& condition)
{
    bool refused = false;
    if (QWidget* open = replaceOpenForm(className, refused))
        return open;
    forms::FormRequest request;
    // The new form receives this report's condition, explanation and connection; the query started
    // below is the point where it takes the condition up.
    request.drillCondition = condition;
    request.drillConditionText = ConditionText;
    request.connection = &connection();
    QWidget* form = forms::createForm(className, request);
    ui::setOwner(form, this);
    // Null for a form that is not built on this class; such a form is shown and left to deal with
    // the request itself.
    auto* detail = qobject_cast<TfrmRootReport*>(form);
    ui::showMdi(form);
    ui::activateForm(form);
    // Once it has opened on its preset: the panel values come after the month.
    if (detail) {
        // The order counts: this report's panel values are copied in, the query reads them, and
        // only then are the hidden fills cleared.
        detail->copyPanelFrom(*this);
        detail->suiBtQueryClick();
        detail->clearHiddenFills(*this);
    }
    return form;
}

QWidget* TfrmRootReport::OpenDocumentByType(const QString& typeName)
{
    const QString className = forms::documentFormOf(typeName);
    // An unknown type gives an empty class name, and the caller gets null with no form opened.
    return className.isEmpty() ? nullptr : OpenDocumentForm(className);
}

QWidget* TfrmRootReport::OpenDocumentForm(const QString& className)
{
    bool refused = false;
    if (QWidget* open = replaceOpenForm(className, refused))
        return open;
    // The request carries the pending order and serial number, so a caller has to set both before
    // coming here.
    forms::FormRequest request;
    request.orderNo = PendingOrderNo;
    request.serialNo = PendingSerialNo;
    request.connection = &connection();
    QWidget* form = forms::createForm(className, request);
    ui::setOwner(form, this);
    ui::showMdi(form);
    ui::activateForm(form);
    return form;
}

void registerReport(const QString& className, ReportSetup setup)
{
    // The setup lives in the registered lambda and is copied for each form created, so forms of
    // one class share no setup state.
    forms::registerFormFactory(className, [setup = std::move(setup)] { return new TfrmRootReport(setup); });
}

} // namespace framework
