/*
 * Turns ticked work report lines into one wage sheet, inside a single transaction. The window
 * gathers the ticked rows of its report, opens the transaction and hands them to
 * CreatePieceWageSheet, which writes the header, a detail row per line, the marks and finally the
 * totals. WageFlag in SCHBDetail is the state everything turns on: a line carrying 1 is refused,
 * and lines taken are set to 1. Failures travel as exceptions up to the window, which rolls back,
 * so no half-written sheet stays behind.
 */
#include "payroll/piecewages/PieceWageSummary.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"

#include <QPushButton>
#include <stdexcept>

namespace piecewages {

namespace {

// The summary button reads the same field through its own literal, so the two names must stay
// equal.
const QString SelectFlag = QStringLiteral("SelectFlag");

// The text goes out as UTF-8 and the window reads it back as UTF-8, which keeps the Chinese
// message intact.
[[noreturn]] void refuse(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

} // namespace

// Runs one update per line and opens no transaction, so the marks stand or fall with the caller's
// work. An empty list changes nothing.
void MarkWorkReportLines(db::Connection& connection, const wages::WorkReportLines& lines, int flag)
{
    for (const auto& [orderNo, serialNo] : lines) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        params.set(QStringLiteral("SerialNo"), serialNo);
        params.set(QStringLiteral("Flag"), flag);
        connection.execute(QStringLiteral("Update SCHBDetail Set WageFlag=:Flag Where OrderNo=:OrderNo And SerialNo=:SerialNo"),
                           &params);
    }
}

// Needs an open transaction around it. A refusal at the third line comes when the header and two
// detail rows are already written, and only the caller's rollback removes them.
QString CreatePieceWageSheet(db::Connection& connection, const std::vector<WorkReportLine>& lines)
{
    const QString number = common::NextDocumentNumber(connection, QStringLiteral("GZJSJJOrder"), 1);
    if (number.isEmpty())
        refuse(QStringLiteral("存取单号时失败！"));
    // Kept until the end: the update of the totals uses the same parameter set and finds the
    // sheet's number in it.
    db::Parameters master;
    master.set(QStringLiteral("OrderNo"), number);
    master.set(QStringLiteral("OrderDate"), db::Value(common::GetServerTime(connection)));
    master.set(QStringLiteral("Operator"), common::CurrentUserName);
    master.set(QStringLiteral("Memo"), QStringLiteral("由工序汇报单汇总生成"));
    connection.execute(QStringLiteral("Insert Into GZJSJJOrder(OrderNo,OrderDate,Operator,Memo) Values(:OrderNo,:OrderDate,:Operator,:Memo)"),
                       &master);
    double quantity = 0, workTime = 0;
    int serial = 0;
    wages::WorkReportLines marked;
    for (const WorkReportLine& line : lines) {
        // Read under the transaction's write lock: another summary may have taken it since the rows were read.
        db::Parameters key;
        key.set(QStringLiteral("OrderNo"), line.orderNo);
        key.set(QStringLiteral("SerialNo"), line.serialNo);
        // A null flag counts as free; only a line marked 1 gives a row here and stops the summary.
        if (const auto taken = db::query(connection,
                                         QStringLiteral("Select OrderNo From SCHBDetail Where OrderNo=:OrderNo And SerialNo=:SerialNo "
                                                        "And IsNull(WageFlag,0)=1"),
                                         &key);
            taken && !taken->rows.empty())
            refuse(QStringLiteral("工序汇报单[%1]第%2行已汇总，不能再次汇总！").arg(line.orderNo).arg(line.serialNo));
        quantity += line.qualifiedQty;
        workTime += line.workTime;
        // Both kinds of pay are added up. A line with 2 hours at 10 and 5 good pieces at 1 earns
        // 20 + 5 = 25. bLabourRate and bOnePrice are only copied to the sheet and take no part in
        // this.
        const double timeWage = line.workTime * line.labourRate;
        const double pieceWage = line.qualifiedQty * line.onePrice;
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        // Counted up before use, so the sheet's lines run from 1 in the order given.
        p.set(QStringLiteral("SerialNo"), ++serial);
        p.set(QStringLiteral("EmployeeNo"), line.employeeNo);
        p.set(QStringLiteral("Quantity"), line.qualifiedQty);
        p.set(QStringLiteral("BeginDate"), line.beginDate);
        p.set(QStringLiteral("EndDate"), line.endDate);
        p.set(QStringLiteral("BLabourRate"), line.bLabourRate);
        p.set(QStringLiteral("LabourRate"), line.labourRate);
        p.set(QStringLiteral("BOnePrice"), line.bOnePrice);
        p.set(QStringLiteral("OnePrice"), line.onePrice);
        p.set(QStringLiteral("WorkTime"), line.workTime);
        p.set(QStringLiteral("TimeWage"), timeWage);
        p.set(QStringLiteral("OneWage"), pieceWage);
        p.set(QStringLiteral("TotalWage"), timeWage + pieceWage);
        // The report's number and line are stored with each wage line, so it can be traced back to
        // the work it pays.
        p.set(QStringLiteral("SCHBOrderNo"), line.orderNo);
        p.set(QStringLiteral("SCHBSerialNo"), line.serialNo);
        connection.execute(
            QStringLiteral("Insert Into GZJSJJOrderDetail(OrderNo,SerialNo,EmployeeNo,Quantity,BeginDate,EndDate,BLabourRate,LabourRate,"
                           "BOnePrice,OnePrice,WorkTime,TimeWage,OneWage,TotalWage,SCHBOrderNo,SCHBSerialNo) Values(:OrderNo,:SerialNo,"
                           ":EmployeeNo,:Quantity,:BeginDate,:EndDate,:BLabourRate,:LabourRate,:BOnePrice,:OnePrice,:WorkTime,:TimeWage,"
                           ":OneWage,:TotalWage,:SCHBOrderNo,:SCHBSerialNo)"),
            &p);
        marked.emplace_back(line.orderNo, line.serialNo);
    }
    // Marked only after every line has passed its check and been written.
    MarkWorkReportLines(connection, marked, 1);
    // The header was inserted without these two columns. IsNull makes an unset total count as 0,
    // since null plus a number would stay null.
    master.set(QStringLiteral("Quantity"), quantity);
    master.set(QStringLiteral("WorkTime"), workTime);
    connection.execute(QStringLiteral("update  GZJSJJOrder Set Quantity=IsNull(Quantity,0)+:Quantity,WorkTime=IsNull(WorkTime,0)+:WorkTime "
                                      "Where OrderNo=:OrderNo"),
                       &master);
    return number;
}

TfrmGZSCHBTotal::TfrmGZSCHBTotal(framework::ReportSetup setup) : TfrmRootReport(std::move(setup))
{
    AddFooter(*this, [this] { SpeedButton1Click(); }, [this] { SpeedButton2Click(); }, [this] { suiButton2Click(); });
}

void TfrmGZSCHBTotal::SpeedButton1Click()
{
    // With the report closed there are no rows to tick, so the button does nothing.
    if (dtsReport->isOpen())
        common::SetBoolAllRows(*dtsReport, SelectFlag, true);
}

void TfrmGZSCHBTotal::SpeedButton2Click()
{
    if (dtsReport->isOpen())
        common::SetBoolAllRows(*dtsReport, SelectFlag, false);
}

void TfrmGZSCHBTotal::suiButton2Click()
{
    if (!dtsReport->isOpen())
        return;
    // A tick just made may still sit in an unposted edit. Posting it first puts it into the rows
    // read below.
    if (dtsReport->state() == db::DataSetState::Edit || dtsReport->state() == db::DataSetState::Insert)
        dtsReport->post();
    // The ticked rows, in the grid's order.
    std::vector<WorkReportLine> lines;
    for (int row = 0; row < dtsReport->recordCount(); ++row) {
        const auto value = [&](const char* field) { return dtsReport->value(row, dtsReport->fieldIndex(QString::fromLatin1(field))); };
        if (!value("SelectFlag").toBool())
            continue;
        // The last four values stay as db::Value, so they reach the sheet as the row holds them,
        // null included.
        lines.push_back({.orderNo = value("OrderNo").toString(),
                         .serialNo = int(value("SerialNo").toInt()),
                         .employeeNo = value("EmployeeNo").toString(),
                         .qualifiedQty = value("QualifiedQty").toDouble(),
                         .workTime = value("WorkTime").toDouble(),
                         .labourRate = value("LabourRate").toDouble(),
                         .onePrice = value("OnePrice").toDouble(),
                         .bLabourRate = value("BLabourRate"),
                         .bOnePrice = value("BOnePrice"),
                         .beginDate = value("BeginDate"),
                         .endDate = value("EndDate")});
    }
    // Left before the transaction begins, so an empty choice uses up no document number.
    if (lines.empty()) {
        common::ShowInfo(QStringLiteral("请选择需要汇总的工序汇报单！"));
        return;
    }
    db::Connection& c = connection();
    QString reason;
    c.beginTrans();
    try {
        CreatePieceWageSheet(c, lines);
        c.commitTrans();
    } catch (const db::Error& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    // The rollback comes before the message, so no locks are held while the user reads it. The
    // transaction is tested first because the failure may already have ended it.
    if (!reason.isEmpty()) {
        if (c.inTransaction())
            c.rollbackTrans();
        ui::dialogs().message({QStringLiteral("错误"), QStringLiteral("汇总失败！原因：") + reason, ui::MessageIcon::Error,
                               ui::MessageButtons::Ok, ui::Answer::Ok});
        return;
    }
    common::ShowInfo(QStringLiteral("汇总完毕！"));
    // Queries again, so the lines now marked leave the list and can't be ticked a second time.
    suiBtQuery->click();
}

// The factory runs long after this loop, so it keeps its own copy of the row's setup. Rows of
// other classes are passed over.
void registerWageSummary(const QString& reportTable)
{
    for (const framework::ReportRow& row : framework::readReportTable(reportTable))
        if (row.className == QLatin1String("TfrmGZSCHBTotal"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmGZSCHBTotal(setup); });
}

} // namespace piecewages
