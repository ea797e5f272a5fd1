// The client relationship windows over 100,000 clients owned by 50 operators
// (every tenth client nobody's) on a real account: the client process window
// of an operator who is no administrator, from its creation to its first
// screen painted (the list narrowed to his clients, the category tree, the
// first page of the current client); and sharing 10,000 clients with three
// operators (the tokens and a history row per client and operator, one
// transaction). The plain sides step the same narrowed join through SQLite
// for a first screen, and write the same tokens and rows with two prepared
// statements in one transaction.

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "common/ProcessValues.h"
#include "crm/clients/ClientManage.h"
#include "crm/clients/ClientSharing.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace {

// clientNo pads to six digits, so counts up to 999999 keep every key at ten characters.
constexpr int clientCount = 100000;
// resetSharing repeats this number as the literal 50 in its SQL, so the two have to change
// together.
constexpr int operatorCount = 50;
constexpr int sharedCount = 10000;

using bench::check;

// The fixed prefix and width let resetSharing recover r in SQL: 42 gives "1111000042", and the
// text from the fifth character on casts back to 42.
QByteArray clientNo(int r)
{
    return "1111" + QByteArray::number(r).rightJustified(6, '0');
}

// Operator indexes start at 0 and numbers at 002, so the 50 operators run from "002" to "051".
// Index 0 is the one who logs in.
QByteArray userNo(int o)
{
    return QByteArray::number(o + 2).rightJustified(3, '0');
}

// Fills the database once and holds it, together with the MDI area, for all the benchmarks here.
// The area is declared after the account, so it is destroyed first, while the connection still
// exists.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QMdiArea area;

    Account()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        sqlite3* h = account.connection().handle();
        // One transaction around the whole fill; otherwise SQLite would commit each of the 100,000
        // client inserts separately.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        for (int o = 0; o < operatorCount; ++o)
            check(sqlite3_exec(h,
                               ("INSERT INTO JBUser(UserNo,UserCode,UserName,StopFlag,SystemFlag) VALUES('" + userNo(o) + "','U"
                                + userNo(o) + "','操作员" + userNo(o) + "',0,0)")
                                   .constData(),
                               nullptr, nullptr, nullptr),
                  h);
        // Makes T1 to T5, the same keys that r % 5 + 1 picks for the clients below.
        for (int t = 1; t <= 5; ++t)
            check(sqlite3_exec(h,
                               ("INSERT INTO JBClientType(TypeNo,TypeCode,TypeName,ParentNo,AutoCode) VALUES('T" + QByteArray::number(t)
                                + "','0" + QByteArray::number(t) + "','区域" + QByteArray::number(t) + "','0','T"
                                + QByteArray::number(t) + "')")
                                   .constData(),
                               nullptr, nullptr, nullptr),
                  h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO JBClient(ClientNo,ClientCode,ClientName,TypeNo,LinkMan,TelePhone,Address,"
                                 "OperatorRight,StopFlag) VALUES(?,?,?,?,?,?,?,?,0)",
                                 -1, &s, nullptr),
              h);
        const QByteArray name = QStringLiteral("上海精密机械有限公司").toUtf8();
        const QByteArray address = QStringLiteral("上海市浦东新区张江路").toUtf8();
        for (int r = 1; r <= clientCount; ++r) {
            const QByteArray key = clientNo(r);
            const QByteArray code = "C" + QByteArray::number(r).rightJustified(6, '0');
            const QByteArray type = "T" + QByteArray::number(r % 5 + 1);
            // The token is the operator number between two P's: client 7 gets "P009P". The closing
            // P keeps a search for one number from matching the start of a longer one.
            const QByteArray right = "P" + userNo(r % operatorCount) + "P";
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            // Name and address outlive the statement, so SQLite may point straight at them; the
            // strings built inside the loop are bound as copies.
            sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 4, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, "王经理", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 6, "021-55551234", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 7, address.constData(), int(address.size()), SQLITE_STATIC);
            // The null has to be bound explicitly, because sqlite3_reset keeps earlier bindings
            // and client 10 would otherwise inherit the token of client 9.
            if (r % 10 == 0)
                sqlite3_bind_null(s, 8);
            else
                sqlite3_bind_text(s, 8, right.constData(), int(right.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        // The operator may open the client process window.
        check(sqlite3_exec(h, "INSERT INTO XTOPRight(UserNo,ModuleID,RightTypeNo) SELECT '002','1111000173',RightTypeNo FROM XTSysRight",
                           nullptr, nullptr, nullptr),
              h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // U002 is the UserCode stored above for UserNo 002, the operator who was just given the
        // rights and whose token the plain first screen query looks for.
        account.login(QStringLiteral("U002"));
    }

    ~Account()
    {
        // Runs before the members are destroyed: the windows go while area and connection still
        // exist, and the ui layer drops its pointer before the area dies.
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    static void release() { held().reset(); }
};

// Creation to first screen painted; the window is closed outside the timing.
void openClientManage(benchmark::State& state)
{
    // Fetched before the loop, so filling the database isn't timed.
    Account& a = Account::instance();
    for (auto _ : state) {
        auto* window = new clients::TfrmClientManage;
        window->Open();
        // Grabbing the area renders it and its child windows into a pixmap at once, so painting
        // falls inside the timing without waiting for the event loop.
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        // An empty list would yield a time for a screen without clients, so the run is reported as
        // failed instead.
        if (window->dtsBaseData->isEmpty()) {
            state.SkipWithError("the list is empty");
            break;
        }
        a.area.closeAllSubWindows();
        // Handles events left by the closing while the clock is stopped, so they don't count
        // towards the next opening.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

[[maybe_unused]] const bool openRegistered = bench::firstInProcessAndWarm("BM_ClientManageFirstScreen", openClientManage);

// The operator's clients as the list narrows them, a first screen's worth.
void BM_PlainSqliteClientsFirstScreen(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* s = nullptr;
    // Prepared once, so only stepping and reading are timed. A client without OperatorRight counts
    // as P002P: client 10 passes, while client 1 with "P003P" doesn't. The left joins keep clients
    // that have no matching type or employee.
    check(sqlite3_prepare_v2(h,
                             "SELECT a.ClientNo,a.ClientCode,a.ClientName,b.TypeName,a.LinkMan,a.TelePhone,a.MobilePhone,"
                             "a.Fax,a.Address,c.EmployeeName,a.PreAmount,a.NeedRecive,a.StopFlag,b.AutoCode"
                             " FROM JBClient a LEFT JOIN JBClientType b ON a.TypeNo=b.TypeNo"
                             " LEFT JOIN JBEmployee c ON a.EmployeeNo=c.EmployeeNo"
                             " WHERE instr(IFNULL(a.OperatorRight,'P002P'),'P002P')>0",
                             -1, &s, nullptr),
          h);
    for (auto _ : state) {
        std::vector<QString> cells;
        int rows = 0;
        // The row count is tested first, so no 41st row is fetched.
        while (rows < 40 && sqlite3_step(s) == SQLITE_ROW) {
            // 14 is the number of columns selected above; a null column becomes a null QString.
            for (int c = 0; c < 14; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            ++rows;
        }
        // The statement usually stops in mid-result; the reset makes the next iteration begin at
        // the first row again.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(s);
}
BENCHMARK(BM_PlainSqliteClientsFirstScreen)->Unit(benchmark::kMillisecond);

// Puts the clients back as they were made, outside the timing.
void resetSharing(testing_support::AccountFixture& account)
{
    sqlite3* h = account.connection().handle();
    // Rebuilds the constructor's token in SQL: for "1111000007", 7 % 50 + 2 is 9, padded to "009"
    // and stored as "P009P". Were the shared tokens left in place, the plain update's instr test
    // would skip those rows in the next iteration.
    check(sqlite3_exec(h,
                       "UPDATE JBClient SET OperatorRight='P'||substr('00'||((CAST(substr(ClientNo,5) AS INTEGER)%50)+2),-3)||'P'"
                       " WHERE CAST(substr(ClientNo,5) AS INTEGER)%10<>0; DELETE FROM KHOPChange;",
                       nullptr, nullptr, nullptr),
          h);
}

// Numbers and names match the users the constructor creates for indexes 1 to 3.
const std::vector<clients::TargetOperator> targets = {
    {QStringLiteral("003"), QStringLiteral("操作员003")},
    {QStringLiteral("004"), QStringLiteral("操作员004")},
    {QStringLiteral("005"), QStringLiteral("操作员005")}};

void BM_ShareClients(benchmark::State& state)
{
    Account& a = Account::instance();
    QStringList clients;
    for (int r = 1; r <= sharedCount; ++r)
        clients << QString::fromLatin1(clientNo(r));
    for (auto _ : state) {
        clients::ChangeClientOperators(a.account.connection(), clients::ClientChange::Share, clients, targets,
                                       QStringLiteral("共享"), {common::CurrentUserNo, common::CurrentUserName});
        state.PauseTiming();
        resetSharing(a.account);
        state.ResumeTiming();
    }
    // 3 stands for the size of targets: 10,000 clients make 30,000 client and operator pairs per
    // iteration.
    state.counters["rows"] = sharedCount * 3;
}
BENCHMARK(BM_ShareClients)->Unit(benchmark::kMillisecond);

void BM_PlainSqliteShareClients(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h, {}};
    // Appends a token only where it is missing. Client 5 goes from "P007P" to "P007PP003P", client
    // 1 already holds "P003P" and stays as it is, and a null right starts from the empty string.
    sqlite3_stmt* update = plain.prepare("UPDATE JBClient SET OperatorRight=IFNULL(OperatorRight,'')||?1"
                                         " WHERE ClientNo=?2 AND instr(IFNULL(OperatorRight,''),?1)=0");
    sqlite3_stmt* insert = plain.prepare("INSERT INTO KHOPChange(KHOPChangeNo,ChangeDate,ClientNo,OldOpName,NewOpName,"
                                         "Reasons,ChangeType) VALUES(?,'2024-03-05 10:00:00',?,'操作员002',?,'共享','共享')");
    std::vector<QByteArray> keys;
    for (int r = 1; r <= sharedCount; ++r)
        keys.push_back(clientNo(r));
    for (auto _ : state) {
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        // Restarts with each iteration, which works because resetSharing has emptied KHOPChange.
        int n = 0;
        for (const auto& target : targets) {
            const QByteArray token = "P" + target.userNo.toLatin1() + "P";
            const QByteArray name = target.userName.toUtf8();
            for (const QByteArray& key : keys) {
                // Token and key both live past the step that reads them, so no copy is needed.
                sqlite3_bind_text(update, 1, token.constData(), int(token.size()), SQLITE_STATIC);
                sqlite3_bind_text(update, 2, key.constData(), int(key.size()), SQLITE_STATIC);
                check(sqlite3_step(update), h);
                sqlite3_reset(update);
                // Runs from "111100001" to "111130000", one number per client and operator,
                // whether or not the update changed the row.
                const QByteArray change = "1111" + QByteArray::number(++n).rightJustified(5, '0');
                sqlite3_bind_text(insert, 1, change.constData(), int(change.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, key.constData(), int(key.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, name.constData(), int(name.size()), SQLITE_STATIC);
                check(sqlite3_step(insert), h);
                sqlite3_reset(insert);
            }
        }
        // The commit belongs to the timed work. It also has to come before resetSharing and the
        // next BEGIN, since SQLite refuses to begin a transaction inside an open one.
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        state.PauseTiming();
        resetSharing(a.account);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainSqliteShareClients)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Account owns a widget, which needs a living QApplication, so its release is handed to the
    // runner rather than left to static destruction.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
