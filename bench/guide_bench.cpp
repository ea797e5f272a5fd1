// The navigation form's one-second refresh on a real account with 100,000
// stock-in documents over four years and 5,000 notices: the pending-document
// counts and the notices of the last 15 days (the stock alarms over a
// handful of goods). The plain side counts the same documents and reads the
// same notices with hand-written statements prepared once in SQLite.

#include "GuiBenchMain.h"
#include "platform/db/Connection.h"
#include "shell/office/GuidForm.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "PlainStatements.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QListWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// The date formula multiplies r by 1460 in int, which holds up to about 1.47 million documents.
constexpr int documentCount = 100000;
constexpr int noticeCount = 5000;

using bench::check;

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    Account()
    {
        sqlite3* h = account.connection().handle();
        // The fill's dates run forward from here. The last document is 99999 * 1460 / 100000 =
        // 1459 days on, 2024-03-04, so the fixed ranges below catch the newest rows. Moving this
        // date means moving those ranges too.
        const QDate first(2020, 3, 6);
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h, "INSERT INTO CKJHCheck(OrderNo,OrderDate,CheckFlag,InOutTypeNo) VALUES(?,?,?,?)", -1, &s,
                                 nullptr),
              h);
        for (int r = 0; r < documentCount; ++r) {
            const QByteArray no = "RK" + QByteArray::number(r).rightJustified(8, '0');
            const QByteArray date = first.addDays(r * 1460 / documentCount).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            // Every third document is unaudited and every tenth is of type 2, so the unaudited
            // ones of type 2 are those whose r divides by 30.
            sqlite3_bind_int(s, 3, r % 3 == 0 ? 0 : 1);
            sqlite3_bind_int(s, 4, r % 10 == 0 ? 2 : 1);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        // Released before the same variable takes the notices' statement.
        sqlite3_finalize(s);
        check(sqlite3_prepare_v2(h, "INSERT INTO FZAffiche(AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) "
                                    "VALUES(?,?,'张三','通知','内容')",
                                 -1, &s, nullptr),
              h);
        for (int r = 0; r < noticeCount; ++r) {
            const QByteArray no = QByteArray::number(r).rightJustified(6, '0');
            // The format's time part holds no date letters and is copied as it stands, so each
            // notice is dated at nine o'clock. As text it still sorts before the next day's bare
            // date.
            const QByteArray date =
                first.addDays(r * 1460 / noticeCount).toString(QStringLiteral("yyyy-MM-dd 09:00:00")).toUtf8();
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // Gathers statistics for SQLite's query planner, and so has to follow the fill.
        check(sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr), h);
    }
};

void refresh(benchmark::State& state)
{
    // Called for its effect: the account is built before the form, which is passed no connection
    // here.
    Account::instance();
    office::TfrmGuidForm guide;
    // Fixed dates rather than today's, because the fill ends in March 2024.
    guide.dtpBegin->setDate(QDate(2024, 2, 19));
    guide.dtpEnd->setDate(QDate(2024, 3, 5));
    for (auto _ : state) {
        guide.ShowPendingDocuments();
        guide.ShowNotices();
    }
    // Looks at the list once, after the loop, so the check adds nothing to the timing.
    if (guide.suiListWSPLeft->count() != 3)
        state.SkipWithError("the work space counts other types");
}

[[maybe_unused]] const bool refreshRegistered = bench::firstInProcessAndWarm("BM_WorkSpaceRefresh", refresh);

// The same two reads by hand: the unaudited stock-in documents of the range
// per type, and the notices of the range.
void BM_PlainSqliteRefresh(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* pending = nullptr;
    sqlite3_stmt* notices = nullptr;
    // A missing CheckFlag counts as unaudited. The end is excluded, so it is bound to 2024-03-06,
    // the day after the form's end date. Of the 1,027 documents in the range 343 are unaudited: 34
    // under 'R' and 309 under 'I'.
    check(sqlite3_prepare_v2(h,
                             "SELECT CASE InOutTypeNo WHEN 2 THEN 'R' ELSE 'I' END AS t, COUNT(*) AS n FROM CKJHCheck "
                             "WHERE OrderDate>=?1 AND OrderDate<?2 AND IFNULL(CheckFlag,0)=0 GROUP BY t ORDER BY n DESC",
                             -1, &pending, nullptr),
          h);
    check(sqlite3_prepare_v2(h,
                             "SELECT AfficheNo,AfficheMan,AfficheSubject FROM FZAffiche WHERE AfficheDate>=?1 AND "
                             "AfficheDate<?2 ORDER BY AfficheDate DESC",
                             -1, &notices, nullptr),
          h);
    for (auto _ : state) {
        int rows = 0;
        // Both statements number their bounds ?1 and ?2, so one loop can bind and read them alike.
        for (sqlite3_stmt* s : {pending, notices}) {
            sqlite3_bind_text(s, 1, "2024-02-19", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 2, "2024-03-06", -1, SQLITE_STATIC);
            // The comma joins the count to the read in a single statement, so both run for each
            // row. A pass reads 2 groups and 51 notices, 53 rows.
            while (sqlite3_step(s) == SQLITE_ROW)
                benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))), ++rows;
            // Rewinds the statement so that the next iteration can bind and run it again.
            sqlite3_reset(s);
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(pending);
    sqlite3_finalize(notices);
}
BENCHMARK(BM_PlainSqliteRefresh)->Unit(benchmark::kMillisecond);

} // namespace

// The account's release is handed to the runner as a callback.
int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
