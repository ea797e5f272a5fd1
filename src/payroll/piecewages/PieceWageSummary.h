#pragma once
// 工序汇报单工资汇总 (TfrmGZSCHBTotal): the free lines of audited work
// reports; the ticked ones become the lines of one time and piece-rate wage
// sheet (开始汇总), each work report line then marked as in a wage sheet.

#include "framework/reports/RootReport.h"
#include "payroll/wages/WagePostings.h"
#include "payroll/wages/WageSummaryFooter.h"
#include "platform/db/Value.h"

#include <QString>
#include <vector>

namespace db { class Connection; }

namespace piecewages {

// The work report lines a wage sheet holds (flag 1: their wages are on a
// sheet, which refuses the report's un-audit) or let go (0); registered with
// the wage sheet, which marks the lines it is made from.
void MarkWorkReportLines(db::Connection& connection, const wages::WorkReportLines& lines, int flag);

// A work report line as the summary reads it from its row.
struct WorkReportLine {
    QString orderNo;
    int serialNo = 0;
    QString employeeNo;
    double qualifiedQty = 0;
    double workTime = 0;
    double labourRate = 0, onePrice = 0;
    db::Value bLabourRate, bOnePrice, beginDate, endDate;
};

// Writes the sheet (GZJSJJOrder, memo "由工序汇报单汇总生成", dated by the
// server's clock) with a line per work report line in their order, marks
// them as in a wage sheet and returns its number; in the caller's
// transaction. A line already in a wage sheet refuses the whole summary
// (throws), so that no work is paid twice.
QString CreatePieceWageSheet(db::Connection& connection, const std::vector<WorkReportLine>& lines);

class TfrmGZSCHBTotal : public framework::TfrmRootReport, public wages::WageSummaryFooter {
    Q_OBJECT
public:
    explicit TfrmGZSCHBTotal(framework::ReportSetup setup);

    void SpeedButton1Click();
    void SpeedButton2Click();
    void suiButton2Click();
};

void registerWageSummary(const QString& reportTable);

} // namespace piecewages
