#pragma once
// A small account on an in-memory SQLite handle (MSDB attached) with the
// translator's functions and the server layer's type catalogue, and a step
// runner that carries out translated batches the way the connection does.

#include "platform/db/TypeCatalogue.h"
#include "platform/db/Value.h"
#include "platform/db/tsql/Translator.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <vector>

struct sqlite3;

namespace tsqltest {

struct RunResult {
    QString rows;                                 // first result: "a|b;c|d", NULL as "NULL"
    QStringList columns;
    std::vector<db::tsql::ColumnHint> hints;
    bool hasRows = false;
    std::int64_t changes = 0;                     // rows changed by the last statement
    std::vector<db::tsql::ExecStep> calls;        // Exec steps met
    std::vector<db::tsql::ServerStep> commands;   // server commands met (other than DDL and NoOp)
};

class TsqlFixture {
public:
    // The pinned server clock of every fixture.
    static QDateTime now() { return QDateTime(QDate(2024, 3, 15), QTime(10, 30, 5)); }

    enum class Schema { Small, Account };
    // Small: a few tables with sample rows. Account: the empty account that
    // modules' tables.sql files and db/account.mis.sql describe.
    explicit TsqlFixture(Schema schema = Schema::Small);
    ~TsqlFixture();
    // Failures met while building the account schema.
    QStringList schemaErrors;
    TsqlFixture(const TsqlFixture&) = delete;
    TsqlFixture& operator=(const TsqlFixture&) = delete;

    // Translates and runs a batch; throws db::Error on a translation or SQLite failure.
    RunResult run(const QString& tsql, const QMap<QString, db::Value>& params = {},
                  const db::tsql::TranslateOptions& options = {});
    // Rows of the first result of a batch, "a|b;c|d".
    QString rows(const QString& tsql, const QMap<QString, db::Value>& params = {});
    // Runs SQLite text as it stands (fixture set-up).
    void exec(const QString& sqliteText);

    sqlite3* handle() const { return db_; }
    const db::TypeCatalogue& catalogue() const { return catalogue_; }

private:
    void runSteps(const db::tsql::Steps& steps, const QMap<QString, db::Value>& params, RunResult& result);
    bool runSql(const db::tsql::SqlStep& step, const QMap<QString, db::Value>& params, RunResult& result, bool probe);

    sqlite3* db_ = nullptr;
    db::TypeCatalogue catalogue_;
};

// A value as the corpus writes it: integers plain, reals without trailing zeros.
QString render(sqlite3_stmt* st, int column);

} // namespace tsqltest
