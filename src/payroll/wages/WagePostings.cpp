/*
 * Ties wage documents to the piece and attendance sheet lines they pay, by SQL on the connection
 * handed in. For a wage document, deleting() notes and releases the unpaid links, saved() links
 * the free sheet lines and compares their sums with what was shown, held or stored, and audit()
 * and unaudit() run one list of steps over the stored row. A SheetLink for each sheet kind lets
 * the same SQL text serve both line tables. The sheet classes refuse an un-audit while a line is
 * in use, and piece sheets also flag work report lines through a registered function.
 */
#include "payroll/wages/WagePostings.h"

#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "payroll/wages/WageFormulas.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace wages {

namespace {

db::Parameters byNumber(const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    return params;
}

// True when the query gives at least one row; no result at all counts as no row. The SQL may use
// no parameter but :OrderNo.
bool exists(db::Connection& connection, const QString& sql, const QString& orderNo)
{
    db::Parameters params = byNumber(orderNo);
    const auto r = db::query(connection, sql, &params);
    return r && !r->rows.empty();
}

// The two kinds of sheet lines a wage line pays, by their link columns.
struct SheetLink {
    // Table and column names cannot be bound as SQL parameters, so these fixed literals are put
    // into the text by linkSql(), while document numbers and employees travel as parameters.
    const char* lines;        // the sheet's line table
    const char* sheet;        // its master
    const char* order;        // the link's wage document column
    const char* serial;       // the link's wage line column
};
const SheetLink PieceLines{"GZJSJJOrderDetail", "GZJSJJOrder", "RelatedOrder", "RelatedSerialNo"};
const SheetLink AttendanceLines{"GZKQOrderDetail", "GZKQOrder", "OrderBill", "SerialBill"};

// Fills the four placeholders; with PieceLines, "{lines}.{order}" becomes
// "GZJSJJOrderDetail.RelatedOrder". A placeholder may occur more than once or not at all.
QString linkSql(const SheetLink& link, const char* format)
{
    return QString::fromUtf8(format)
        .replace(QStringLiteral("{lines}"), QString::fromLatin1(link.lines))
        .replace(QStringLiteral("{sheet}"), QString::fromLatin1(link.sheet))
        .replace(QStringLiteral("{order}"), QString::fromLatin1(link.order))
        .replace(QStringLiteral("{serial}"), QString::fromLatin1(link.serial));
}

// The wage lines of a document: (SerialNo, EmployeeNo) of those with an employee.
std::vector<std::pair<int, QString>> wageLines(db::Connection& connection, const QString& orderNo)
{
    std::vector<std::pair<int, QString>> lines;
    db::Parameters params = byNumber(orderNo);
    db::forEachRow(connection,
                   QStringLiteral("Select SerialNo, EmployeeNo From GZWageOrderDetail Where OrderNo=:OrderNo And IsNull(EmployeeNo,'')<>'' "
                                  "Order By SerialNo"),
                   [&](const db::Row& row) { lines.emplace_back(int(row.toInt(0)), row.toString(1)); }, &params);
    return lines;
}

// The free lines of audited sheets of the employee: unpaid, and linked to no
// wage line that exists (but one of the document's own).
const char* const FreeLines = "{lines}.EmployeeNo=:EmployeeNo And IsNull({lines}.IsPay,0)=0 "
                              "And {lines}.OrderNo In (Select OrderNo From {sheet} Where IsNull(CheckFlag,0)=1) "
                              "And Not Exists (Select 1 From GZWageOrderDetail w Where w.OrderNo={lines}.{order} "
                              "And w.SerialNo={lines}.{serial} And w.OrderNo<>:OrderNo)";

// Binds both names FreeLines uses. OrderNo is the wage document's number, not the sheet's: it
// keeps lines already linked to this document among the free ones.
db::Parameters freeLineParams(const QString& orderNo, const QString& employeeNo)
{
    db::Parameters params = byNumber(orderNo);
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    return params;
}

// Links the free lines of the employee to the wage line.
void linkFreeLines(db::Connection& connection, const SheetLink& link, const QString& orderNo, int serialNo,
                   const QString& employeeNo)
{
    // The SerialNo parameter is needed by the Set part alone; the Where part is the same FreeLines
    // text that freeSheetAmounts() sums, so what the window fetched and what the save links are
    // chosen by one rule.
    db::Parameters params = freeLineParams(orderNo, employeeNo);
    params.set(QStringLiteral("SerialNo"), db::Value(std::int64_t(serialNo)));
    connection.execute(linkSql(link, "Update {lines} Set {order}=:OrderNo, {serial}=:SerialNo Where ") + linkSql(link, FreeLines),
                       &params);
}

// The sums of the sheet lines linked to each wage line of the document:
// TimeWage, OneWage of the piece lines, TotalAmount of the attendance lines
// (null where none), unpaid ones only when asked.
using LinkedSums = FreeSheetAmounts;
std::map<int, LinkedSums> linkedSums(db::Connection& connection, const QString& orderNo, bool unpaidOnly)
{
    // Keyed by the wage line's serial number. The two queries fill different members of the same
    // entry, so a line linked to one kind of sheet keeps nulls for the other, and a line linked to
    // none has no entry.
    std::map<int, LinkedSums> sums;
    db::Parameters params = byNumber(orderNo);
    const QString unpaid = unpaidOnly ? QStringLiteral(" And IsNull(IsPay,0)=0") : QString();
    db::forEachRow(connection,
                   QStringLiteral("Select RelatedSerialNo, Sum(TimeWage), Sum(OneWage) From GZJSJJOrderDetail Where RelatedOrder=:OrderNo%1 "
                                  "Group By RelatedSerialNo")
                       .arg(unpaid),
                   [&](const db::Row& row) {
                       LinkedSums& s = sums[int(row.toInt(0))];
                       s.timeWage = row.value(1);
                       s.oneWage = row.value(2);
                   },
                   &params);
    db::forEachRow(connection,
                   QStringLiteral("Select SerialBill, Sum(IsNull(TotalAmount,0)) From GZKQOrderDetail Where OrderBill=:OrderNo%1 "
                                  "Group By SerialBill")
                       .arg(unpaid),
                   [&](const db::Row& row) { sums[int(row.toInt(0))].fines = row.value(1); }, &params);
    return sums;
}

// Whole cents, so that floating point noise does not count as a difference: 0.1 + 0.2 and 0.3 both
// give 30.
double cents(const db::Value& v)
{
    return std::round(v.toDouble() * 100);
}

bool sameAmount(const db::Value& a, const db::Value& b)
{
    return cents(a) == cents(b);
}

// What the wage entry's steps post: its number, account and amount.
struct StoredWageOrder : posting::Posted {
    QString rePayType;
    double amount = 0;
};

// Reads account and amount from the stored row, so a posting never depends on figures still on
// screen. When no row is found the account stays empty and the amount 0.
StoredWageOrder storedWageOrder(db::Connection& connection, posting::Action action, const QString& orderNo)
{
    StoredWageOrder d;
    d.action = action;
    d.orderNo = orderNo;
    db::Parameters params = byNumber(orderNo);
    if (const auto r = db::query(connection, QStringLiteral("Select RePayType, Amount From GZWageOrder Where OrderNo=:OrderNo"), &params);
        r && !r->rows.empty()) {
        d.rePayType = r->rows.front()[0].toString();
        d.amount = r->rows.front()[1].toDouble();
    }
    return d;
}

void markPaid(db::Connection& connection, const QString& orderNo, int paid)
{
    // Takes the lines by their link to the document and not by employee, so the links must be in
    // place before the audit runs.
    for (const SheetLink* link : {&PieceLines, &AttendanceLines}) {
        db::Parameters params = byNumber(orderNo);
        params.set(QStringLiteral("Paid"), db::Value(std::int64_t(paid)));
        connection.execute(linkSql(*link, "Update {lines} Set IsPay=:Paid Where {order}=:OrderNo"), &params);
    }
}

// The audit's steps: the linked sheet lines paid, the settlement account lowered.
const posting::Steps<StoredWageOrder>& wageOrderSteps()
{
    // Built once and shared by audit and un-audit; each step asks the record for its direction.
    // back() turns the paid mark from 1 to 0.
    static const posting::Steps<StoredWageOrder> steps = {
        {.post = [](db::Connection& c, StoredWageOrder& d) { markPaid(c, d.orderNo, d.back() ? 0 : 1); }},
        {.post = [](db::Connection& c, StoredWageOrder& d) {
             posting::updateAccountBalance(c, d.rePayType, d.up(false), d.amount);
         }},
    };
    return steps;
}

// Shared by the whole process and null until a module registers its function.
WorkReportWageFlag workReportWageFlag = nullptr;

void markWorkReportLines(db::Connection& connection, const QString& orderNo, int flag)
{
    if (!workReportWageFlag)
        return;
    // The lines are gathered first and passed on in one call, in serial order; lines without a
    // work report number are left out, and with none left the function is not called.
    WorkReportLines lines;
    db::Parameters params = byNumber(orderNo);
    db::forEachRow(connection,
                   QStringLiteral("Select SCHBOrderNo, SCHBSerialNo From GZJSJJOrderDetail Where OrderNo=:OrderNo "
                                  "And IsNull(SCHBOrderNo,'')<>'' Order By SerialNo"),
                   [&](const db::Row& row) { lines.emplace_back(row.toString(0), int(row.toInt(1))); }, &params);
    if (!lines.empty())
        workReportWageFlag(connection, lines, flag);
}

} // namespace

FreeSheetAmounts freeSheetAmounts(db::Connection& connection, const QString& employeeNo, const QString& orderNo)
{
    // An aggregate without Group By returns one row even when no line matches, with null sums. The
    // amounts then stay null, which tells "no sheets" from a sum of zero.
    FreeSheetAmounts amounts;
    db::Parameters piece = freeLineParams(orderNo, employeeNo);
    if (const auto r = db::query(connection,
                                 QStringLiteral("Select Sum(TimeWage) As TimeWage, Sum(OneWage) As OneWage From GZJSJJOrderDetail Where ")
                                     + linkSql(PieceLines, FreeLines),
                                 &piece);
        r && !r->rows.empty()) {
        amounts.timeWage = r->rows.front()[0];
        amounts.oneWage = r->rows.front()[1];
    }
    db::Parameters fines = freeLineParams(orderNo, employeeNo);
    if (const auto r = db::query(connection,
                                 QStringLiteral("Select Sum(IsNull(TotalAmount,0)) As TotalAmount From GZKQOrderDetail Where ")
                                     + linkSql(AttendanceLines, FreeLines),
                                 &fines);
        r && !r->rows.empty())
        amounts.fines = r->rows.front()[0];
    return amounts;
}

// Passing null turns the marking off.
WorkReportWageFlag registerWorkReportWageFlag(WorkReportWageFlag mark)
{
    return std::exchange(workReportWageFlag, mark);
}

// ---- The wage entry ----------------------------------------------------------------------

void WageOrderPostings::shown(const QString& employeeNo, const FreeSheetAmounts& amounts)
{
    shown_[employeeNo] = amounts;
}

// Must run after the document's new lines are stored, since employees and serial numbers are read
// back from the table. Expected amounts come from three sources, the later winning: the stored
// figures, the sums noted by deleting(), and the amounts given to shown(). Example: an employee
// was shown a TimeWage of 100, then another document took a sheet line of 40; linking finds 60,
// 6000 cents differ from 10000, and the exception refuses the save.
void WageOrderPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // What each line was shown of its employee's sheets: fetched when the
    // employee was filled, or what it held before this save released it; a
    // line neither filled nor held before stands by its stored figures.
    std::map<QString, LinkedSums> expected;
    {
        db::Parameters params = byNumber(orderNo);
        db::forEachRow(connection,
                       QStringLiteral("Select EmployeeNo, TimeWage, OneWage, Checkamt From GZWageOrderDetail Where OrderNo=:OrderNo "
                                      "And IsNull(EmployeeNo,'')<>''"),
                       [&](const db::Row& row) { expected[row.toString(0)] = {row.value(1), row.value(2), row.value(3)}; }, &params);
    }
    // After a release the stored figures are no measure, as the clerk may have typed over them. An
    // employee with nothing held is expected to have no sheet money, so sheets that have turned up
    // since then lead to a refusal.
    if (heldFor_ == orderNo)
        for (auto& [employee, sums] : expected) {
            const auto held = held_.find(employee);
            sums = held == held_.end() ? LinkedSums{} : held->second;
        }
    for (auto& [employee, sums] : expected)
        if (const auto found = shown_.find(employee); found != shown_.end())
            sums = found->second;
    // The noted sums serve one save only; deleting() fills them anew.
    heldFor_.clear();
    held_.clear();

    const auto lines = wageLines(connection, orderNo);
    // Every line is linked before any sum is taken, because the check below reads the links back
    // from the database.
    for (const auto& [serial, employee] : lines) {
        linkFreeLines(connection, PieceLines, orderNo, serial, employee);
        linkFreeLines(connection, AttendanceLines, orderNo, serial, employee);
    }
    // The figures stay as the clerk left them; but a line whose sheets
    // another document took since they were fetched (or whose employee got
    // sheets the line never showed) would pay money it does not link, or
    // link money it does not pay: the save is refused.
    const std::map<int, LinkedSums> sums = linkedSums(connection, orderNo, true);
    // A line without an entry in the sums linked nothing and is compared as three nulls. Paid
    // lines are left out of the sums, as FreeLines cannot link them either.
    for (const auto& [serial, employee] : lines) {
        const auto found = sums.find(serial);
        const LinkedSums s = found == sums.end() ? LinkedSums{} : found->second;
        const LinkedSums& e = expected[employee];
        if (!sameAmount(s.timeWage, e.timeWage) || !sameAmount(s.oneWage, e.oneWage) || !sameAmount(s.fines, e.fines))
            throw framework::DocumentRefusal(QStringLiteral("该单据已被其他用户修改，请刷新后再操作。"));
    }
    // Reached only when no line was refused; after a refusal the shown amounts remain for the next
    // attempt.
    shown_.clear();
}

void WageOrderPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    // What the lines held, by employee, for the save that writes them again.
    held_.clear();
    // Ties the noted sums to this document, so that saving a different one does not take them as
    // its own.
    heldFor_ = orderNo;
    // Has to come before the release below, which wipes the very links these sums are grouped by.
    // The wage lines must also still be stored, since they give the employee for each serial
    // number.
    const std::map<int, LinkedSums> sums = linkedSums(connection, orderNo, true);
    for (const auto& [serial, employee] : wageLines(connection, orderNo))
        if (const auto found = sums.find(serial); found != sums.end())
            held_[employee] = found->second;
    // Paid lines keep their link. Releasing the rest also frees the sheets of an employee whom the
    // following save no longer lists.
    for (const SheetLink* link : {&PieceLines, &AttendanceLines}) {
        db::Parameters params = byNumber(orderNo);
        connection.execute(linkSql(*link, "Update {lines} Set {order}='', {serial}=0 Where {order}=:OrderNo And IsNull(IsPay,0)=0"),
                           &params);
    }
}

void WageOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    StoredWageOrder d = storedWageOrder(connection, posting::Action::Audit, orderNo);
    posting::runSteps(connection, d, wageOrderSteps());
}

void WageOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    // Uses the Amount stored now, so it restores the account exactly only if that figure has not
    // changed since the audit.
    StoredWageOrder d = storedWageOrder(connection, posting::Action::Unaudit, orderNo);
    posting::runSteps(connection, d, wageOrderSteps());
}

// ---- The sheets ---------------------------------------------------------------------------

namespace {

// A line paid, or linked to a wage line that exists.
bool paidOrLinked(db::Connection& connection, const SheetLink& link, const QString& orderNo)
{
    // A leftover link does not block: if a line names a wage line that has since been deleted, the
    // inner Exists finds nothing, and only the paid mark counts.
    return exists(connection,
                  linkSql(link, "Select 1 From {lines} a Where a.OrderNo=:OrderNo And (IsNull(a.IsPay,0)=1 "
                                "Or Exists (Select 1 From GZWageOrderDetail w Where w.OrderNo=a.{order} And w.SerialNo=a.{serial}))"),
                  orderNo);
}

} // namespace

void PieceWagePostings::saved(db::Connection& connection, const QString& orderNo)
{
    markWorkReportLines(connection, orderNo, 1);
}

// Reads the sheet's lines to find their work reports, so it has to run while those lines are still
// stored.
void PieceWagePostings::deleting(db::Connection& connection, const QString& orderNo)
{
    markWorkReportLines(connection, orderNo, 0);
}

// An empty string means the un-audit may go ahead.
QString PieceWagePostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    return paidOrLinked(connection, PieceLines, orderNo) ? QStringLiteral(" 该单已经被工资支付单引用，不能反审核") : QString();
}

// Finds the periods through the sheet's stored lines, so it must run before they are deleted. The
// second condition keeps a period that a line of another sheet holds with the same employee and
// the same two dates.
void releaseSheetPeriods(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = byNumber(orderNo);
    connection.execute(QStringLiteral("Delete From KQtotal Where Exists (Select 1 From GZKQOrderDetail d Where d.OrderNo=:OrderNo "
                                      "And d.EmployeeNo=KQtotal.EmployeeNo And d.StartDate=KQtotal.StartDate And d.OverDate=KQtotal.OverDate) "
                                      "And Not Exists (Select 1 From GZKQOrderDetail e Where e.OrderNo<>:OrderNo "
                                      "And e.EmployeeNo=KQtotal.EmployeeNo And e.StartDate=KQtotal.StartDate And e.OverDate=KQtotal.OverDate)"),
                       &params);
}

void releaseLinePeriod(db::Connection& connection, const QString& orderNo, const QString& employeeNo,
                       const db::Value& startDate, const db::Value& overDate)
{
    if (employeeNo.isEmpty() || startDate.isNull() || overDate.isNull())
        return;   // a line without a period holds none
    db::Parameters params = byNumber(orderNo);
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    params.set(QStringLiteral("StartDate"), startDate);
    params.set(QStringLiteral("OverDate"), overDate);
    // The dates given are compared by day, so a time of day in either value does not matter: 1
    // March 08:30 matches 1 March 00:00. The check against other sheets compares the stored dates
    // exactly.
    connection.execute(QStringLiteral("Delete From KQtotal Where EmployeeNo=:EmployeeNo And DateDiff(Day,StartDate,:StartDate)=0 "
                                      "And DateDiff(Day,OverDate,:OverDate)=0 And Not Exists (Select 1 From GZKQOrderDetail e "
                                      "Where e.OrderNo<>:OrderNo And e.EmployeeNo=KQtotal.EmployeeNo And e.StartDate=KQtotal.StartDate "
                                      "And e.OverDate=KQtotal.OverDate)"),
                       &params);
}

QString AttendanceWagePostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    return paidOrLinked(connection, AttendanceLines, orderNo) ? QStringLiteral(" 该单已经被引用，不能反审核") : QString();
}

} // namespace wages
