// The wage entry's 计算 over a document of 5,000 employees with 12 wage
// items, 6 of them formulas over three calculation orders (one a 如果…否则,
// one a division), in the window; the plain side writes the same lines into a
// SQLite table, runs one UPDATE per formula and reads them back, straight
// through SQLite. The figures are checked once against the line-by-line
// evaluation. Then the audit of a wage document whose 5,000 lines pay
// 20,000 sheet lines (marked paid, the account lowered); between
// iterations it is un-audited (not timed).

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "framework/documents/DocumentController.h"
#include "payroll/wages/WageEntry.h"
#include "payroll/wages/WageFormulas.h"
#include "payroll/wages/WagePostings.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <sqlite3.h>

namespace {

// Each employee has one wage line, and four sheet lines behind it, which makes the 20,000 rows the
// audit marks as paid.
constexpr int Employees = 5000;
constexpr int SheetLinesPerEmployee = 4;

using bench::check;

// expr is the whole assignment, target included, so the plain side can put it straight after
// UPDATE ... SET.
struct Formula {
    const char* field;
    const char* expr;   // stored form, as SQLite takes it too
    int calcId;
};
// The order matters even within one calcId, as User8 reads User7. For employee 1 (User1 51, User2
// 2, TimeWage 100, OneWage 30, Checkamt read as 0) the plain side gets User3 102, User4 130, User5
// 0 since 102 is not over 150, User6 65, User7 6.5 and User8 1006.5.
const Formula Formulas[] = {
    {"User3", "User3=User1*2", 1},
    {"User4", "User4=TimeWage+OneWage-Checkamt", 1},
    {"User5", "User5= CASE WHEN  User3>150  THEN  User3-User1  ELSE  0  END ", 2},
    {"User6", "User6=User4/User2", 2},
    {"User7", "User7=(User5+User6)*0.1", 3},
    {"User8", "User8=Baseamt+User7", 3},
};

// Holds the wage document GZ1 and the sheet JJ1 it pays, shared by all four benchmarks of the
// process.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    Account()
    {
        db::Connection& c = account.connection();
        // Starts with the items the account already has; the new ones are appended, and the
        // scratch table is then rebuilt for the full list.
        QStringList fields;
        for (const wages::WageItem& item : wages::allItems(c))
            fields << item.field;
        // An empty expr makes a plain input item: EXPR becomes NULL and ISCALC 0. An addFlag of 1
        // goes to the items the plain side counts as deductions, User2 and User6.
        const auto item = [&](int id, const QString& field, const QString& expr, int addFlag, int calcId) {
            account.exec(QStringLiteral("Insert Into GZWageItem(WageItemId,SFieldName,WageCode,WageName,EXPR,ADDFLAG,ISCALC,CALCID,CLOSED,ISBase) "
                                        "Values(%1,'%2','%2','%2',%3,%4,%5,%6,0,0)")
                             .arg(id)
                             .arg(field, expr.isEmpty() ? QStringLiteral("Null") : QStringLiteral("'") + expr + QStringLiteral("'"))
                             .arg(addFlag)
                             .arg(expr.isEmpty() ? 0 : 1)
                             .arg(calcId));
            // The column must be there before the wage lines are prepared below, because their
            // INSERT names User1 and User2.
            wages::addItemColumn(c, field);
            fields << field;
        };
        item(100, QStringLiteral("User1"), {}, 0, 0);
        item(101, QStringLiteral("User2"), {}, 1, 0);
        int id = 102;
        for (const Formula& f : Formulas) {
            const QString field = QString::fromLatin1(f.field);
            item(id, field, QString::fromLatin1(f.expr), field == QStringLiteral("User6") ? 1 : 0, f.calcId);
            ++id;
        }
        wages::rebuildScratchTable(c, fields);
        // GZ1 starts un-audited and names A1 as the account it is paid from; the sheet JJ1 is
        // already audited.
        account.exec({"Insert Into JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,Amount) Values('A1','101','现金',0)",
                      "Insert Into GZWageOrder(OrderNo,OrderDate,RePayType,RePayName,Amount,CheckFlag) Values('GZ1','2024-03-05','A1','现金',0,0)",
                      "Insert Into GZJSJJOrder(OrderNo,OrderDate,CheckFlag) Values('JJ1','2024-03-01',1)"});
        sqlite3* h = c.handle();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        bench::Plain plain{h, {}};
        sqlite3_stmt* employee = plain.prepare("INSERT INTO JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,Wage) VALUES(?1,?1,?1,1000)");
        sqlite3_stmt* line = plain.prepare(
            "INSERT INTO GZWageOrderDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Baseamt,TimeWage,OneWage,Checkamt,User1,User2) "
            "VALUES('GZ1',?2,?1,?1,?1,1000,?3,?4,?5,?6,?7)");
        // RelatedOrder and RelatedSerialNo point each sheet line at its wage line in GZ1;
        // TotalWage is the sum of the two wages, 25 + 7.5 = 32.5.
        sqlite3_stmt* piece = plain.prepare(
            "INSERT INTO GZJSJJOrderDetail(OrderNo,SerialNo,EmployeeNo,TimeWage,OneWage,TotalWage,RelatedOrder,RelatedSerialNo,IsPay) "
            "VALUES('JJ1',?3,?1,?4,?5,?4+?5,'GZ1',?2,0)");
        for (int n = 1; n <= Employees; ++n) {
            const QByteArray no = "E" + QByteArray::number(n).rightJustified(5, '0');
            sqlite3_bind_text(employee, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            bench::stepDone(employee, h);
            // The wage line carries the total of its four sheet lines, 100 and 30, so document and
            // sheets agree.
            const double time = 25.0 * SheetLinesPerEmployee, pieceWage = 7.5 * SheetLinesPerEmployee;
            sqlite3_bind_text(line, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(line, 2, n);
            sqlite3_bind_double(line, 3, time);
            sqlite3_bind_double(line, 4, pieceWage);
            sqlite3_bind_double(line, 5, n % 7);
            // Runs from 50 to 249, so User3 = User1 * 2 falls on both sides of the 150 in User5's
            // condition.
            sqlite3_bind_double(line, 6, 50 + n % 200);
            // Runs from 1 to 9 and is never 0, as User6 divides by it.
            sqlite3_bind_double(line, 7, 1 + n % 9);
            bench::stepDone(line, h);
            for (int k = 0; k < SheetLinesPerEmployee; ++k) {
                sqlite3_bind_text(piece, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(piece, 2, n);
                // Numbers the sheet lines without gaps across employees: employee 1 has 1 to 4,
                // employee 2 starts at (2 - 1) * 4 + 0 + 1 = 5.
                sqlite3_bind_int(piece, 3, (n - 1) * SheetLinesPerEmployee + k + 1);
                sqlite3_bind_double(piece, 4, 25);
                sqlite3_bind_double(piece, 5, 7.5);
                bench::stepDone(piece, h);
            }
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // 5,000 lines of 100 + 30 make 650,000. The inner sum needs no filter because GZ1 is the
        // only wage document filled in here.
        account.exec(QStringLiteral("Update GZWageOrder Set Amount=(Select Sum(TimeWage+OneWage) From GZWageOrderDetail) Where OrderNo='GZ1'"));
        account.exec(QStringLiteral("Update GZWageOrderDetail Set Checkamt=Null"));
    }
};

// Rounds to three decimals, so that two ways of computing a figure are not held apart by the last
// bits of a double.
double rounded(double v)
{
    return std::round(v * 1000) / 1000;
}

// 计算 in the window, after a check that its figures are those of the
// line-by-line evaluation.
void recalculate(benchmark::State& state)
{
    Account& a = Account::instance();
    wages::TfrmGZInert form;
    form.setRequest({.orderNo = QStringLiteral("GZ1"), .connection = &a.account.connection()});
    form.resize(1000, 600);
    form.Open();
    QApplication::processEvents();
    // The document is opened for viewing first and then switched to editing through the same
    // action a user would click.
    form.bEdit->trigger();
    if (form.dtsDetail->recordCount() < Employees)
        state.SkipWithError("the document's lines were not read");
    {
        // The expected figures are worked out from copies of the lines before the window
        // recalculates, so neither result can feed the other.
        const std::vector<wages::WageItem> order = wages::evaluationOrder(a.account.connection());
        wages::WageFigures figures;
        for (const wages::WageItem& item : order)
            figures.columns << item.field;
        // The three totals follow the items, so position c in a line's values always belongs to
        // columns[c], here and in the comparison below.
        figures.columns << wages::GrossPay << wages::Deductions << wages::NetPay;
        db::DataSet& lines = *form.dtsDetail;
        // 200 lines are one full cycle of the User1 values, so both branches of User5 are compared
        // without evaluating all 5,000 lines singly.
        for (int row = 0; row < 200; ++row) {
            std::vector<double> values;
            for (const QString& c : figures.columns)
                values.push_back(lines.value(row, lines.fieldIndex(c)).toDouble());
            figures.lines.push_back(values);
        }
        for (std::size_t k = 0; k < figures.lines.size(); ++k)
            wages::evaluateLine(a.account.connection(), order, figures, k);
        form.RecalcAllLines();
        for (std::size_t k = 0; k < figures.lines.size(); ++k)
            for (int c = 0; c < figures.columns.size(); ++c)
                if (rounded(lines.value(int(k), lines.fieldIndex(figures.columns[c])).toDouble()) != rounded(figures.lines[k][std::size_t(c)]))
                    state.SkipWithError("计算 differs from the line-by-line evaluation");
    }
    // Every round does equal work: the formulas write only User3 to User8 and never the inputs
    // they start from.
    for (auto _ : state)
        form.RecalcAllLines();
}
[[maybe_unused]] const bool recalcRegistered =
    bench::firstInProcessAndWarm("BM_WageEntryRecalc5000Employees12Items", recalculate);

void plainRecalculate(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    const char* columns[] = {"Baseamt", "TimeWage", "OneWage", "Checkamt", "User1", "User2",
                             "User3",   "User4",    "User5",   "User6",    "User7", "User8"};
    // Twelve values in the order of columns, the six inputs before the six formulas, then gross,
    // deductions and net at 12, 13 and 14.
    std::vector<std::vector<double>> lines(Employees, std::vector<double>(std::size(columns) + 3));
    {
        bench::Plain read{h, {}};
        sqlite3_stmt* s = read.prepare("SELECT Baseamt,TimeWage,OneWage,Checkamt,User1,User2 FROM GZWageOrderDetail WHERE OrderNo='GZ1' "
                                       "ORDER BY SerialNo");
        int row = 0;
        // Checkamt is NULL in the stored lines, and sqlite3_column_double turns that into 0. The
        // bound on row keeps the writes inside lines.
        while (sqlite3_step(s) == SQLITE_ROW && row < Employees) {
            for (int c = 0; c < 6; ++c)
                lines[std::size_t(row)][std::size_t(c)] = sqlite3_column_double(s, c);
            ++row;
        }
    }
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    for (auto _ : state) {
        // Scratch is a temporary table, so nothing of the calculation reaches the account's own
        // tables.
        exec("BEGIN");
        exec("CREATE TEMP TABLE Scratch(ID INTEGER PRIMARY KEY,Baseamt REAL,TimeWage REAL,OneWage REAL,Checkamt REAL,User1 REAL,User2 REAL,"
             "User3 REAL,User4 REAL,User5 REAL,User6 REAL,User7 REAL,User8 REAL)");
        {
            bench::Plain plain{h, {}};
            sqlite3_stmt* insert = plain.prepare("INSERT INTO Scratch VALUES(?1,?2,?3,?4,?5,?6,?7,0,0,0,0,0,0)");
            for (int row = 0; row < Employees; ++row) {
                // The ID is the index into lines, by which the results find their way back.
                sqlite3_bind_int(insert, 1, row);
                for (int c = 0; c < 6; ++c)
                    sqlite3_bind_double(insert, c + 2, lines[std::size_t(row)][std::size_t(c)]);
                bench::stepDone(insert, h);
            }
            // One UPDATE per formula, in array order: within a single UPDATE SQLite evaluates
            // every expression on the old values, so User5 would see User3 still at 0.
            for (const Formula& f : Formulas)
                exec((std::string("UPDATE Scratch SET ") + f.expr).c_str());
            sqlite3_stmt* back = plain.prepare("SELECT ID,User3,User4,User5,User6,User7,User8 FROM Scratch");
            while (sqlite3_step(back) == SQLITE_ROW) {
                // The SELECT has no ORDER BY; the ID picks the line, so the order of the rows does
                // not matter.
                std::vector<double>& line = lines[std::size_t(sqlite3_column_int(back, 0))];
                for (int c = 0; c < 6; ++c)
                    line[std::size_t(6 + c)] = sqlite3_column_double(back, c + 1);
                double gross = 0, deductions = 0;
                // For employee 1 gross comes to 2426 and deductions to 0 + 2 + 65 = 67, leaving a
                // net of 2359.
                for (std::size_t c = 0; c < std::size(columns); ++c)   // Checkamt, User2 and User6 deduct
                    ((c == 3 || c == 5 || c == 9) ? deductions : gross) += line[c];
                line[12] = gross;
                line[13] = deductions;
                line[14] = gross - deductions;
            }
        }
        // SQLite refuses to drop a table while a SELECT on it is still under way, so the results
        // have to be read to the end first.
        exec("DROP TABLE Scratch");
        exec("ROLLBACK");
    }
}
[[maybe_unused]] const bool plainRecalcRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteRecalc5000Employees12Items", plainRecalculate);

// The audit of GZ1: 20,000 sheet lines marked paid, the account lowered.
void audit(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    wages::WageOrderPostings postings;
    for (auto _ : state) {
        c.beginTrans();
        postings.audit(c, QStringLiteral("GZ1"));
        c.commitTrans();
        state.PauseTiming();
        // Counts paid lines over all sheets, which works because JJ1 is the only sheet filled in
        // and its lines start out unpaid.
        if (a.account.scalar("Select Count(*) From GZJSJJOrderDetail Where IsPay=1").toInt() != Employees * SheetLinesPerEmployee) {
            state.SkipWithError("the sheet lines were not paid");
            break;
        }
        // Without the un-audit the next iteration would meet lines already paid, and the count
        // above would not notice.
        c.beginTrans();
        postings.unaudit(c, QStringLiteral("GZ1"));
        c.commitTrans();
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool auditRegistered =
    bench::firstInProcessAndWarm("BM_WageEntryAudit20000SheetLinesPaid", audit);

} // namespace

int main(int argc, char** argv)
{
    // The runner knows nothing of Account, so it is handed the release of the shared instance as a
    // callback.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
