/*
 * Builds the setups of two wage sheets and keeps their line amounts in step with what is typed.
 * When a sheet's lines open, handlers are bound to the input fields; a change then runs
 * RecalcLineAmounts, which recomputes the affected product and the line's total while the handlers
 * of the result fields are detached. The attendance sheet also needs its fine rates loaded before
 * any count can be priced, fills its lines from a workbook, and gives summarised periods back
 * before a line or the whole sheet is deleted.
 */
#include "payroll/wages/PayrollDocuments.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/Text.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/files/TableSource.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

namespace wages {

using common::qs;

namespace {

// The header every payroll document shows, and the document's names.
framework::DocumentSetup payrollDocument(const char* formName, const char* caption, const char* billTitle,
                                         const char* dataNo, const char* detailDataNo, const char* table)
{
    // The names follow from the main table: GZKQOrder gives GZKQOrderDetail as the default detail
    // table and GZKQOrder again as the bill name. The two rules put the date check before the line
    // check.
    framework::DocumentSetup d{.formName = qs(formName),
                               .caption = qs(caption),
                               .billTitle = qs(billTitle),
                               .dataNo = qs(dataNo),
                               .detailDataNo = qs(detailDataNo),
                               .mainTable = qs(table),
                               .detailTable = qs(table) + qs("Detail"),
                               .billName = qs(table),
                               .lineKeyField = qs("EmployeeNo"),
                               .lineKeyCaption = qs("员工"),
                               .validation = {framework::ValidationRule::orderDate(),
                                              framework::ValidationRule::lines(qs("EmployeeNo"))}};
    return d;
}

} // namespace

// ---- The shared base ---------------------------------------------------------------------

TfrmPayrollDocument::TfrmPayrollDocument(framework::BillSetup setup, QWidget* parent)
    : TfrmRootOrderBill(std::move(setup), parent)
{
    // A subclass that needs one of these two buttons shows it again in its own constructor, which
    // runs after this one.
    bRed->setVisible(false);
    btAA->hide();   // no line import; the attendance sheet imports a workbook of its own
}

void TfrmPayrollDocument::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    refuseByRules(master, lines, errorText);
}

// A field the row set lacks also counts as 0, so a formula still gives a result when the layout
// leaves out one of its columns.
double TfrmPayrollDocument::figure(db::DataSet& lines, const QString& field)
{
    const db::Field f = lines.findField(field);
    return f.isValid() ? f.value().toDouble() : 0.0;
}

// A result whose field is absent is dropped without an error. A later figure() call on it then
// reads 0, so it is missing from the line's total as well.
void TfrmPayrollDocument::setFigure(db::DataSet& lines, const QString& field, double value)
{
    if (db::Field f = lines.findField(field); f.isValid())
        f.setAsFloat(value);
}

// ---- 计时计件工资单 -----------------------------------------------------------------------------

framework::BillSetup pieceWageSheetSetup()
{
    framework::DocumentSetup d = payrollDocument("frmGZJSJJOrder", "计时计件工资单", "计 时 计 件 工 资 单", "SQLGZJSJJOrder",
                                                 "SQLGZJSJJOrderDetail", "GZJSJJOrder");
    d.sumFields = {qs("EmployeeName"), qs("Quantity"), qs("WorkTime"), qs("TimeWage"), qs("OneWage"), qs("TotalWage")};
    d.totalFields = {{qs("Quantity"), qs("Quantity")}, {qs("WorkTime"), qs("WorkTime")}, {qs("Amount"), qs("TotalWage")}};
    d.addHeaderInput(qs("部  门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(qs("备  注"), qs("Memo"));
    d.finder = qs("frmSelectGZJSOrder");
    d.postings = std::make_shared<PieceWagePostings>();
    return {.document = std::move(d), .keepsZeroQuantities = true};
}

void TfrmGZJSJJOrder::dtsDetailAfterOpen()
{
    TfrmPayrollDocument::dtsDetailAfterOpen();
    // The four inputs are bound and the three results are not, so a change to TotalWage alone
    // recalculates nothing through these bindings.
    for (const char* field : {"LabourRate", "OnePrice", "WorkTime", "Quantity"})
        lineHandlers->bind(qs(field), qs("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// Recomputes the product that the changed field belongs to and reads the other as it stands, then
// adds both. A work time of 8 at a labour rate of 20 gives TimeWage 160; with OneWage already at
// 100, TotalWage becomes 260. A field outside the four inputs leaves the figures alone.
void TfrmGZJSJJOrder::RecalcLineAmounts(db::Field field)
{
    db::DataSet& lines = this->lines();
    const QString name = field.name();
    const auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // Holds the handlers of the three results off until the method returns, so that the writes
    // below do not start further recalculations.
    framework::FieldHandlers::Detached quiet(handlers(), {qs("TimeWage"), qs("OneWage"), qs("TotalWage")});
    ui::beginEditing(lines);
    if (is("LabourRate") || is("WorkTime"))
        setFigure(lines, qs("TimeWage"), figure(lines, qs("WorkTime")) * figure(lines, qs("LabourRate")));
    else if (is("OnePrice") || is("Quantity"))
        setFigure(lines, qs("OneWage"), figure(lines, qs("Quantity")) * figure(lines, qs("OnePrice")));
    else
        return;
    setFigure(lines, qs("TotalWage"), figure(lines, qs("TimeWage")) + figure(lines, qs("OneWage")));
}

// ---- 考勤工资单 ----------------------------------------------------------------------------------

framework::BillSetup attendanceWageSheetSetup()
{
    framework::DocumentSetup d =
        payrollDocument("frmKQWage", "考勤工资单", "考 勤 工 资 单", "SQLGZKQWage", "SQLGZWageDetail", "GZKQOrder");
    d.sumFields = {qs("EmployeeName"), qs("LaterTime"),   qs("AheadTime"),  qs("leaveTime"), qs("Awaytime"),
                   qs("LaterAmerce"),  qs("AheadAmerce"), qs("AwayAmerce"), qs("LeaveAmerce"), qs("TotalAmount")};
    d.totalFields = {{qs("Amount"), qs("TotalAmount")}};
    d.addHeaderInput(qs("部  门"), qs("DepartmentName"), qs("Department"))
        .addHeaderInput(qs("业务员"), qs("EmployeeName"), qs("Salesman"))
        .addHeaderInput(qs("备  注"), qs("Memo"));
    d.finder = qs("frmSelectKQGZ");
    d.postings = std::make_shared<AttendanceWagePostings>();
    return {.document = std::move(d), .keepsZeroQuantities = true};
}

namespace {

// The two lists run in parallel: entry i of the counts is priced into entry i of the fines, with
// rates[i] in RecalcLineAmounts. Changing the order of one means changing all three.
const char* const CountFields[] = {"LaterTime", "AheadTime", "leaveTime", "Awaytime"};
const char* const FineFields[] = {"LaterAmerce", "AheadAmerce", "LeaveAmerce", "AwayAmerce"};

} // namespace

TfrmKQWage::TfrmKQWage() : TfrmPayrollDocument(attendanceWageSheetSetup())
{
    // The base constructor has hidden this button; here it comes back as the import button.
    btAA->setText(qs("导入"));
    btAA->setVisible(true);
}

// Takes the rates from the first row of the settings table. When the query fails or the table is
// empty it returns false and leaves Rates as it was, which is all zeros before the first load.
bool TfrmKQWage::LoadFineRates()
{
    const auto r = db::query(connection(), qs("Select * From JBHRSysSet"));
    if (!r || r->rows.empty())
        return false;
    Rates = {.late = r->value(0, qs("LaterAmerce")).toDouble(),
             .early = r->value(0, qs("AheadAmerce")).toDouble(),
             .absence = r->value(0, qs("AwayAmerce")).toDouble(),
             .leave = r->value(0, qs("LeaveAmerce")).toDouble()};
    return true;
}

void TfrmKQWage::FormShow()
{
    TfrmPayrollDocument::FormShow();
    if (!LoadFineRates()) {
        common::ShowInfo(qs("请先设置考勤参数！"));
        // The close is queued for the event loop, so the window finishes its show handling before
        // it goes away.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmKQWage::dtsDetailAfterOpen()
{
    TfrmPayrollDocument::dtsDetailAfterOpen();
    // Fines are bound as well as counts, because a typed fine has to reach the total. TotalAmount
    // has no binding here.
    for (const char* const* fields : {CountFields, FineFields})
        for (int i = 0; i < 4; ++i)
            lineHandlers->bind(qs(fields[i]), qs("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// A changed count overwrites its fine and then the total is summed again; a changed fine goes
// straight to the sum. With a late rate of 10, a count of 3 gives a fine of 30. Typing 20 over it
// keeps the 20 and lowers the total by 10, until the count changes again and the fine is priced
// anew.
void TfrmKQWage::RecalcLineAmounts(db::Field field)
{
    db::DataSet& lines = this->lines();
    const QString name = field.name();
    QStringList fines;
    for (const char* f : FineFields)
        fines << qs(f);
    framework::FieldHandlers::Detached quiet(handlers(), fines);
    ui::beginEditing(lines);
    // Leave comes before absence here, to match CountFields and FineFields; the FineRates struct
    // declares them the other way round.
    const double rates[] = {Rates.late, Rates.early, Rates.leave, Rates.absence};
    // True from the start for a typed fine, since the loop below matches counts alone and would
    // otherwise let the method return before the total is summed.
    bool ours = fines.contains(name, Qt::CaseInsensitive);
    for (int i = 0; i < 4; ++i)
        if (name.compare(qs(CountFields[i]), Qt::CaseInsensitive) == 0) {
            setFigure(lines, qs(FineFields[i]), figure(lines, qs(CountFields[i])) * rates[i]);
            ours = true;
        }
    if (!ours)
        return;
    double total = 0;
    for (const char* f : FineFields)
        total += figure(lines, qs(f));
    setFigure(lines, qs("TotalAmount"), total);
}

void TfrmKQWage::bDeleteLineExecute()
{
    db::DataSet& lines = *dtsDetail;
    if (lines.isOpen() && !lines.isEmpty() && bDeleteLine->isEnabled()) {
        const QString orderNo = dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->fieldByName(qs("OrderNo")).asString() : QString();
        // The release has to come before the base call, because the employee and the two dates are
        // read from the line that the base call removes.
        releaseLinePeriod(connection(), orderNo, lines.fieldByName(qs("EmployeeNo")).asString(),
                          lines.fieldByName(qs("StartDate")).value(), lines.fieldByName(qs("OverDate")).value());
    }
    TfrmPayrollDocument::bDeleteLineExecute();
}

// Marks the time in which DeleteDocument runs for a real deletion. A save also passes through
// DeleteDocument when it rewrites the sheet, and must keep the periods.
void TfrmKQWage::bDeleteOrderExecute()
{
    deletingSheet_ = true;
    try {
        TfrmPayrollDocument::bDeleteOrderExecute();
    } catch (...) {
        // Without this reset a failed deletion would leave the flag set, and the next save would
        // release the periods of a sheet that still exists.
        deletingSheet_ = false;
        throw;
    }
    deletingSheet_ = false;
}

void TfrmKQWage::DeleteDocument(const QString& orderNo, int flag)
{
    if (deletingSheet_)
        releaseSheetPeriods(connection(), orderNo);
    TfrmPayrollDocument::DeleteDocument(orderNo, flag);
}

void TfrmKQWage::btAAClick()
{
    // The state of the save button stands for edit mode, so an import cannot replace the lines of
    // a sheet that is merely being viewed.
    if (!bSave->isEnabled()) {
        common::ShowInfo(qs("非编辑状态，不能导入！"));
        return;
    }
    const QString fileName = ui::chooseOpenFile(qs("导入"), qs("Excel Files(*.xls *.xlsx)"));
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    ImportFile(fileName);
}

void TfrmKQWage::ImportFile(const QString& fileName)
{
    files::SourceTable sheet;
    // The workbook is read in full before any line is removed, so a file that cannot be read
    // leaves the sheet as it was.
    try {
        const std::unique_ptr<files::TableSource> source = files::TableSource::openWorkbook(fileName);
        sheet = source->read(source->tableNames().value(0));
    } catch (const files::SourceError& e) {
        common::ShowError(e.message());
        return;
    }
    db::DataSet& lines = *dtsDetail;
    QStringList detached{qs("EmployeeCode"), qs("EmployeeName")};
    for (const char* const* fields : {CountFields, FineFields})
        for (int i = 0; i < 4; ++i)
            detached << qs(fields[i]);
    // With these handlers off, a count from the workbook does not price its fine. The fines and
    // the total are stored as the file gives them: 3 late arrivals with a fine cell of 25 keep 25,
    // whatever the rate.
    framework::FieldHandlers::Detached quiet(*lineHandlers, detached);
    lines.disableControls();
    // Padding rows go too; the sheet is padded again once the import is done.
    while (!lines.isEmpty()) {
        lines.first();
        lines.deleteRecord();
    }
    LastSerialNo = 0;
    const std::pair<const char*, const char*> columns[] = {
        {"迟到次数", "LaterTime"},   {"早退次数", "AheadTime"},   {"请假天数", "leaveTime"},
        {"旷工天数", "Awaytime"},    {"迟到扣款", "LaterAmerce"}, {"早退扣款", "AheadAmerce"},
        {"旷工扣款", "AwayAmerce"}, {"请假扣款", "LeaveAmerce"}, {"扣款总额", "TotalAmount"}};
    for (std::size_t row = 0; row < sheet.rows.size(); ++row) {
        const QString code = sheet.value(row, qs("员工编号")).trimmed();
        // Rows without a code, and the workbook's own total row, are not employees.
        if (code.isEmpty() || code == qs("合计"))
            continue;
        db::Parameters params;
        params.set(qs("Code"), code);
        const auto employee =
            db::query(connection(), qs("select EmployeeNo,EmployeeCode,EmployeeName from JBEmployee where EmployeeCode=:Code"), &params);
        // An unknown code costs its own row and no more: the user is told and the import goes on.
        // A failed query ends in the same message.
        if (!employee || employee->rows.empty()) {
            common::ShowInfo(code + qs(" 不存在"));
            continue;
        }
        lines.append();
        for (const char* f : {"EmployeeNo", "EmployeeCode", "EmployeeName"})
            lines.fieldByName(qs(f)).setValue(employee->value(0, qs(f)));
        // A cell that yields no number leaves its field as the new line had it, rather than
        // writing 0.
        for (const auto& [caption, field] : columns)
            if (const auto value = files::numberFromText(sheet.value(row, qs(caption))))
                lines.fieldByName(qs(field)).setAsFloat(*value);
        lines.post();
    }
    common::PadRows(lines, framework::PaddedLineCount);
    lines.first();
    lines.enableControls();
}

} // namespace wages
