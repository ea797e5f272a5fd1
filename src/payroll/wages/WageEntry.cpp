/*
 * Runs a wage sheet whose columns are data instead of code. The open rows of GZWageItem are turned
 * into layout rows before the detail grid loads its layout, and once the lines open each item from
 * evaluationOrder is bound to EvalWageFormulas. An evaluation copies lines into a WageFigures
 * matrix with figuresOf, lets the formulas change that matrix, and stores the results with
 * writeBack. EvalWageFormulas does this for the current line and RecalcAllLines for the whole
 * sheet, the latter while the sheet is being edited.
 */
#include "payroll/wages/WageEntry.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"

#include <QAction>
#include <QPushButton>
#include <algorithm>

namespace wages {

using common::qs;

namespace {

// The SQL texts below spell this value out as a literal, so a change here has to be made in each
// of them too.
const QString LinesDataNo = QStringLiteral("SQLGZInsertDetail");

// An evaluation's failure, shown; the values written before it stay.
void showEvaluationError(const std::exception& e)
{
    common::ShowError(QString::fromStdString(e.what()));
}

} // namespace

framework::BillSetup wageEntrySetup(std::shared_ptr<WageOrderPostings> postings)
{
    framework::DocumentSetup d{.formName = qs("frmGZInert"),
                               .caption = qs("工资录入与支付单"),
                               .billTitle = qs("工 资 录 入 与 支 付 单"),
                               .dataNo = qs("SQLGZInsert"),
                               .detailDataNo = LinesDataNo,
                               .mainTable = qs("GZWageOrder"),
                               .detailTable = qs("GZWageOrderDetail"),
                               .billName = qs("GZWageOrder"),
                               .lineKeyField = qs("EmployeeNo"),
                               .lineKeyCaption = qs("员工")};
    d.totalFields = {{qs("Amount"), NetPay}};
    d.addHeaderInput(qs("部    门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("结算帐户"), qs("RePayName"), qs("RePayAccount"))
        .addHeaderInput(qs("备  注"), qs("Memo"));
    d.validation = {framework::ValidationRule::orderDate(), framework::ValidationRule::lines(qs("EmployeeNo")),
                    {.field = qs("RePayName"), .message = qs("结算帐户不能为空")}};
    d.finder = qs("frmSelectGZInsert");
    d.postings = std::move(postings);
    return {.document = std::move(d), .keepsZeroQuantities = true};
}

TfrmGZInert::TfrmGZInert() : TfrmGZInert(std::make_shared<WageOrderPostings>()) {}

// Bases are initialised before members, so wageEntrySetup receives its copy of the pointer before
// postings_ takes the original. Both then share one object, and what AfterFillEmployeeLine reports
// through postings_ reaches the postings held by the document.
TfrmGZInert::TfrmGZInert(std::shared_ptr<WageOrderPostings> postings)
    : TfrmPayrollDocument(wageEntrySetup(postings)), postings_(std::move(postings))
{
    // The payroll base hides the red action. This form takes it over for calculating, so the
    // action and its tool button both need the new text and have to be shown again.
    bRed->setText(qs("计算"));
    bRed->setVisible(true);
    if (QPushButton* button = toolButton(bRed)) {
        button->setObjectName(qs("suitbRed"));
        button->setText(qs("计算"));
        button->setVisible(true);
    }
    if (QPushButton* button = toolButton(bCheck))
        button->setText(qs("审  核"));
}

// ---- Wage columns ----------------------------------------------------------------------------

void TfrmGZInert::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    // The layout rows have to be rebuilt before the base call, so that the layout it loads has the
    // current wage items. Other grids do not depend on them.
    if (grid == dbgDetail)
        RebuildWageColumns();
    TfrmPayrollDocument::LoadGridLayout(grid, dataNo);
}

// Replaces the layout rows that are not fixed with one row per open wage item, in SerialNoID
// order, and collects the item fields for the footer sums. With no open item, or a failed query,
// the stored layout stays as it is and EmployeeCode alone remains in the sum list.
void TfrmGZInert::RebuildWageColumns()
{
    db::Connection& c = connection();
    const auto items = db::query(c, qs("Select * from GZWageItem where isnull(CLOSED,0)=0 Order by  SerialNoID "));
    WageSumFields = {qs("EmployeeCode")};
    if (!items || items->rows.empty())
        return;
    c.execute(qs("Delete from XTSqlField where  DataNo='SQLGZInsertDetail' and isnull(FixFlag,0)=0"));
    const auto highest = db::query(c, qs("select Max(SerialNo)as SerialNo from XTSqlField where DataNo='SQLGZInsertDetail' "));
    // Numbering goes on after the rows that were kept: if the highest fixed row is 5, three items
    // become 6, 7 and 8.
    std::int64_t n = highest && !highest->rows.empty() ? highest->rows.front().front().toInt() : 0;
    db::Parameters params;
    std::size_t row = 0;
    // The callback fills the parameters for one insert per call and ends the run by returning
    // false after the last item.
    c.executeEach(qs("insert into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,  ReadFlag,VisibleFlag,FixFlag,"
                     "KeyFlag,CClientName,ClientWidth,ClientVisibleFlag)  values('SQLGZInsertDetail',:SerialNo,:SqFieldName,"
                     ":SqCFieldName,75, :ReadFlag,1,0,0,:CClientName,70,1) "),
                  params, [&] {
                      if (row >= items->rows.size())
                          return false;
                      const QString field = items->value(row, qs("SFieldName")).toString().trimmed();
                      const QString name = items->value(row, qs("WageName")).toString();
                      // Reserved and calculated items are locked in the grid, since their values
                      // are not meant to be typed.
                      const bool readOnly = isReservedItem(field) || items->value(row, qs("ISCALC")).toInt() == 1;
                      params.set(qs("SerialNo"), db::Value(++n));
                      params.set(qs("SqFieldName"), field);
                      params.set(qs("SqCFieldName"), name);
                      params.set(qs("CClientName"), name);
                      params.set(qs("ReadFlag"), db::Value(std::int64_t(readOnly ? 1 : 0)));
                      WageSumFields << field;
                      ++row;
                      return true;
                  });
}

void TfrmGZInert::ShowFooterSums()
{
    // Uses the list gathered by RebuildWageColumns, because the set of wage columns is not known
    // when the setup is built.
    TfrmRootOrder::ShowFooterSums(dbgDetail, WageSumFields);
}

void TfrmGZInert::btSaveDeskClick()
{
    TfrmPayrollDocument::btSaveDeskClick();
    // Copies the saved column order back to the wage items. RebuildWageColumns deletes the layout
    // rows and creates them again in SerialNoID order, so without this step the user's order would
    // be lost at the next load. The where clause leaves items without a layout row alone; the
    // subquery would set their number to null.
    connection().execute(qs("update GZWageItem set SerialNoID=(Select SerialNo from XTSqlField  where  DataNo='SQLGZInsertDetail' "
                            "and SqFieldName=SFieldName) where SFieldName in(Select SqFieldName from XTSqlField where "
                            "DataNo='SQLGZInsertDetail')"));
}

void TfrmGZInert::dtsDetailAfterOpen()
{
    TfrmPayrollDocument::dtsDetailAfterOpen();
    BindWageHandlers();
}

void TfrmGZInert::BindWageHandlers()
{
    for (const WageItem& item : evaluationOrder(connection()))
        lineHandlers->bind(item.field, qs("EvalWageFormulas"), [this](db::Field f) { EvalWageFormulas(f); });
}

// ---- Employees and evaluation -------------------------------------------------------------

void TfrmGZInert::AfterFillEmployeeLine()
{
    TfrmPayrollDocument::AfterFillEmployeeLine();
    db::DataSet& lines = this->lines();
    const QString employeeNo = lines.findField(qs("EmployeeNo")).asString();
    // Without an open master row the order number passed on is empty.
    const QString orderNo = dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->findField(qs("OrderNo")).asString() : QString();
    const FreeSheetAmounts amounts = freeSheetAmounts(connection(), employeeNo, orderNo);
    postings_->shown(employeeNo, amounts);
    {
        // The three writes would otherwise each start an evaluation of the line. The inner block
        // ends the detachment before the single evaluation below.
        framework::FieldHandlers::Detached quiet(handlers(), {qs("TimeWage"), qs("OneWage"), qs("Checkamt")});
        ui::beginEditing(lines);
        for (const auto& [field, value] : {std::pair{"TimeWage", amounts.timeWage}, std::pair{"OneWage", amounts.oneWage},
                                           std::pair{"Checkamt", amounts.fines}})
            if (db::Field f = lines.findField(qs(field)); f.isValid())
                f.setValue(value);
    }
    // One call is enough, because EvalWageFormulas ignores which field it is given and evaluates
    // the whole line. A layout without TimeWage gets no evaluation here.
    if (db::Field f = lines.findField(qs("TimeWage")); f.isValid())
        EvalWageFormulas(f);
}

// Builds the matrix the formulas work on: lines[k] belongs to rows[k], and its values stand in the
// order of figures.columns, items first and then the three sums. An item the data set has no field
// for is left out of both, so the positions still agree.
WageFigures TfrmGZInert::figuresOf(const std::vector<WageItem>& order, const std::vector<int>& rows)
{
    WageFigures figures;
    std::vector<int> columns;
    const auto add = [&](const QString& field) {
        if (const int i = dtsDetail->fieldIndex(field); i >= 0) {
            figures.columns << field;
            columns.push_back(i);
        }
    };
    for (const WageItem& item : order)
        add(item.field);
    add(GrossPay);
    add(Deductions);
    add(NetPay);
    for (int row : rows) {
        std::vector<double> values;
        values.reserve(columns.size());
        for (int column : columns)
            values.push_back(dtsDetail->value(row, column).toDouble());
        figures.lines.push_back(std::move(values));
    }
    return figures;
}

void TfrmGZInert::writeBack(const WageFigures& figures, const std::vector<int>& rows, const std::vector<WageItem>& order)
{
    // The calculated items and the three sums; typed values stay as typed.
    QStringList written;
    for (const WageItem& item : order)
        if (item.calculated())
            written << item.field;
    written << GrossPay << Deductions << NetPay;
    std::vector<std::pair<int, int>> targets;   // (figures column, data set column)
    // A column found in the figures is also in the data set, since figuresOf took up no others;
    // the index stored here is therefore valid.
    for (const QString& field : written)
        if (const int i = figures.column(field); i >= 0)
            targets.emplace_back(i, dtsDetail->fieldIndex(field));
    QStringList all = figures.columns;
    // All columns of the matrix are detached, or a stored result would call EvalWageFormulas again
    // from within its own write.
    framework::FieldHandlers::Detached quiet(*lineHandlers, all);
    for (std::size_t k = 0; k < rows.size(); ++k)
        for (const auto& [i, column] : targets) {
            const db::Value v(figures.lines[k][std::size_t(i)]);
            // Equal values are skipped, so a line whose results did not change is not written to.
            if (!(dtsDetail->value(rows[k], column) == v))
                dtsDetail->setValue(rows[k], column, v);
        }
    if (dtsDetail->state() != db::DataSetState::Browse)
        dtsDetail->post();
}

void TfrmGZInert::EvalWageFormulas(db::Field)
{
    db::DataSet& lines = this->lines();
    // Record numbers start at 1 and row indexes at 0: record 3 is row 2. A number below 1 means
    // there is no current line to evaluate.
    if (lines.recNo() < 1)
        return;
    const std::vector<int> rows{lines.recNo() - 1};
    const db::Bookmark current = lines.bookmark();
    const std::vector<WageItem> order = evaluationOrder(connection());
    WageFigures figures = figuresOf(order, rows);
    try {
        evaluateLine(connection(), order, figures, 0);
    } catch (const std::exception& e) {
        // The formulas change the figures in place, so what was worked out before the failure is
        // still stored.
        writeBack(figures, rows, order);
        showEvaluationError(e);
        return;
    }
    writeBack(figures, rows, order);
    // Storing the results may post the line, so the cursor is put back on the line the user was
    // in.
    if (lines.bookmarkValid(current))
        lines.gotoBookmark(current);
}

void TfrmGZInert::RecalcAllLines()
{
    db::DataSet& lines = *dtsDetail;
    if (!lines.isOpen() || !editing_)
        return;
    // A line still being typed is posted first, so that its values are among those read below.
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    lines.disableControls();
    // Blank padding rows are removed before the row indexes are taken: they need no evaluation,
    // and deleting them later would shift the indexes. They are added again at the end.
    common::DeleteEmptyRows(lines, qs("EmployeeNo"));
    std::vector<int> rows(std::size_t(lines.rowCount()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    const std::vector<WageItem> order = evaluationOrder(connection());
    WageFigures figures = figuresOf(order, rows);
    try {
        evaluateLines(connection(), order, figures);
        writeBack(figures, rows, order);
    } catch (const std::exception& e) {
        writeBack(figures, rows, order);
        showEvaluationError(e);
    }
    common::PadRows(lines, framework::PaddedLineCount);
    lines.first();
    lines.enableControls();
    ShowFooterSums();
}

void TfrmGZInert::SetEditMode(int mode)
{
    // Set before the base call, so that an enableRecalc reached from inside it already sees the
    // new mode.
    editing_ = mode == framework::NewMode || mode == framework::EditingMode;
    TfrmPayrollDocument::SetEditMode(mode);
    enableRecalc();
}

void TfrmGZInert::bAddExecute()
{
    TfrmPayrollDocument::bAddExecute();
    // Repeated after the base call here and in the methods around it, so that this form's rule has
    // the last word on the button.
    enableRecalc();
}

void TfrmGZInert::bEditExecute()
{
    TfrmPayrollDocument::bEditExecute();
    enableRecalc();
}

void TfrmGZInert::dtsMainAfterOpen()
{
    TfrmPayrollDocument::dtsMainAfterOpen();
    enableRecalc();
}

// Calculating needs both an edit mode and a tag of 1 on the red action; a sheet being viewed has
// it off even with the tag at 1. Document action, menu action and tool button are set together so
// that they cannot disagree.
void TfrmGZInert::enableRecalc()
{
    const bool on = editing_ && document->tag(framework::DocumentAction::Red) == 1;
    document->setEnabled(framework::DocumentAction::Red, on);
    bRed->setEnabled(on);
    if (QPushButton* button = toolButton(bRed))
        button->setEnabled(on);
}

} // namespace wages
