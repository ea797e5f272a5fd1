/*
 * Gives tests an in-memory SQLite database that takes T-SQL, and reports what a batch did as plain
 * text and lists. The constructor prepares the handle and the type catalogue first, then fills
 * them with either the sample tables or the full account schema. After that, run translates a
 * batch against the catalogue, runSteps walks the resulting steps and descends into If branches,
 * and runSql binds, steps and collects a single statement. The handle and the catalogue are shared
 * by all of these, so tables are created through the catalogue, while exec takes text already
 * written for SQLite.
 */
#include "TsqlFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/tsql/TrigramSearch.h"
#include "shell/ModuleRegistry.h"

#include "AccountSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace tsqltest {

using namespace db;
using namespace db::tsql;

namespace {

// The fixture account: a few tables of each kind the statements touch.
const char* const kSchema[] = {
    "Create Table JBUser (UserNo varchar(20) Primary Key, UserName varchar(20), Password varchar(20), StopFlag bit)",
    "Create Table JBGoods (GoodsNo varchar(20) Primary Key, GoodsCode varchar(20), GoodsName varchar(40), "
    "Price numeric(18,4), Quantity numeric(18,3), CreateDate datetime, StopFlag bit, SortNo int)",
    "Create Table XTReport (ReportName varchar(40), ModuleNo varchar(20), IsDefault bit)",
    "Create Table CKJHCheck (OrderNo varchar(20) Primary Key, SupplierNo varchar(20), OrderDate datetime, "
    "CKAmount numeric(18,2), Amount numeric(18,2), CheckFlag bit)",
    "Create Table CKJHCheckDetail (OrderNo varchar(20), SerialNo int, GoodsNo varchar(20), Price numeric(18,4), "
    "CKAmount numeric(18,2), Amount numeric(18,2))",
    "Create Table CKCurrStore (StoreNo varchar(20), GoodsNo varchar(20), LoseQty numeric(18,3), Quantity numeric(18,3))",
    "Create Table JBClient (ClientNo varchar(20) Primary Key, ClientName varchar(40), OperatorRight varchar(200), "
    "NeedRecive numeric(18,2), AdvanceAmount numeric(18,2), SDayMax numeric(18,2))",
    "Create Table JBPBSet (WorkDate datetime, EmployeeNo varchar(20), IsPbSet bit)",
    "Create Table TextGX (ID int, A numeric(18,5), B numeric(18,5))",
    "Create Table XTSqlField (DataNo varchar(40), SerialNo int, FieldName varchar(40), FieldWidth int)",
};

// Executed as SQLite text without translation, hence MSDB.AccountInfo here for the table created
// as MSDB.dbo.AccountInfo. There are no column lists, so values follow the column order of the
// tables above. Edge cases are deliberate in effect: a NULL price, a leap day, and 23:59:59 on the
// day before the fixture's clock of 2024-03-15.
const char* const kRows[] = {
    "INSERT INTO JBUser VALUES ('001','Admin','',0),('002','Zhang','abc',1)",
    "INSERT INTO JBGoods VALUES ('G1','A-01','Bolt',1.25,10,'2024-03-01',0,2),('G2','A-02','Nut',0.5,0,'2024-03-14 23:59:59',0,1),"
    "('G3','B-01','Washer',NULL,5,'2024-02-29',1,3)",
    "INSERT INTO XTReport VALUES ('Sales',  '1', 1),('#Sales','1',0),('#Stock','2',0),('Stock2','2',NULL)",
    "INSERT INTO CKJHCheck VALUES ('R1','S1','2024-03-01',0,0,1),('R2','S1','2024-03-10',0,0,0),('R3','S2','2024-03-12',7,7,1)",
    "INSERT INTO CKJHCheckDetail VALUES ('R1',1,'G1',1.1,10,11),('R1',2,'G2',2.2,5,6),('R2',1,'G1',3.3,1,2)",
    "INSERT INTO CKCurrStore VALUES ('S1','G1',0,10)",
    "INSERT INTO JBClient VALUES ('C1','Acme','P1P',100.456,20.111,3.333),('C2','Best',NULL,NULL,5,0)",
    "INSERT INTO JBPBSet VALUES ('2024-03-15','E1',0),('2024-03-15 08:00:00','E2',1),('2024-03-14','E3',0)",
    "INSERT INTO TextGX VALUES (1, 2, 3)",
    "INSERT INTO XTSqlField VALUES ('D1',2,'B',NULL),('D1',1,'A',80),('D2',1,'C',90)",
    "INSERT INTO MSDB.AccountInfo VALUES (1,'Main','Korv001',1),(2,'Demo','Korv002',0)",
};

void check(sqlite3* db, int rc, const QString& what)
{
    // ROW and DONE are the normal outcomes of a step, so they pass just as OK does.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw Error(ErrorCode::General, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

QString render(sqlite3_stmt* st, int i)
{
    // Decides by the type of the stored value, not the declared column type, so one column can
    // render differently from row to row.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QStringLiteral("NULL");
    case SQLITE_INTEGER: return QString::number(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, i);
        // Twelve significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, and 2.50 gives 2.5.
        // From 1e12 upwards the 'g' format switches to an exponent.
        return QString::number(d, 'g', 12);
    }
    default: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
    }
}

TsqlFixture::TsqlFixture(Schema schema)
{
    sqlite3_open(":memory:", &db_);
    sqlite3_extended_result_codes(db_, 1);
    exec(QStringLiteral("ATTACH DATABASE ':memory:' AS MSDB"));
    exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    registerFunctions(db_, &TsqlFixture::now, &catalogue_);
    TypeCatalogue::ensureCatalogue(db_, QStringLiteral("main"));
    TypeCatalogue::ensureCatalogue(db_, QStringLiteral("MSDB"));
    // The same name that run fills in as current database when the caller gives none, and the
    // DBName of account 1 in the sample rows.
    catalogue_.attach(db_, QStringLiteral("Korv001"));
    if (schema == Schema::Account) {
        // What the build runs: every module's DDL, the views made from the
        // manifests, and the account registry script.
        const dbbuild::AccountSource source = dbbuild::AccountSource::load(QStringLiteral(KORVEX_SOURCE_DIR));
        std::vector<dbbuild::ScriptFile> scripts = source.schema;
        // Appended last, so the registry script runs after every module's own DDL.
        scripts.push_back(source.accountMis);
        TranslateOptions options;
        options.parseParameters = false;
        for (const dbbuild::ScriptFile& script : scripts)
            for (const dbbuild::ScriptBatch& batch : script.batches) {
                try {
                    // A failing batch is noted and the loop goes on, so one build lists the
                    // failures of all scripts. Later entries may merely follow from an earlier
                    // one, such as a table that was not created. Exceptions other than db::Error
                    // still leave the constructor.
                    run(batch.text, {}, options);
                } catch (const Error& e) {
                    schemaErrors.append(QStringLiteral("%1:%2: %3")
                                            .arg(QDir(QStringLiteral(KORVEX_SOURCE_DIR)).relativeFilePath(script.path))
                                            .arg(batch.firstLine)
                                            .arg(e.message()));
                }
            }
        // and the search indexes the modules declare, as an account opened gets them
        shell::registerModules();
        db::SearchIndex::ensure(db_, QStringLiteral("main"));
        // Translations cached while the scripts ran may reflect a half-built schema.
        tsql::clearTranslationCache();
        return;
    }
    // Created through the catalogue and not with exec, because translate is handed the same
    // catalogue and must know these tables.
    for (const char* ddl : kSchema)
        catalogue_.createTable(QString::fromUtf8(ddl));
    catalogue_.createTable(QStringLiteral(
        "Create Table MSDB.dbo.AccountInfo (AccountNo int, AccountName varchar(40), DBName varchar(20), VersionFlag int)"));
    for (const char* rows : kRows)
        exec(QString::fromUtf8(rows));
}

TsqlFixture::~TsqlFixture()
{
    // Closed in the destructor body, while catalogue_, whose address registerFunctions received,
    // still exists.
    sqlite3_close_v2(db_);
}

void TsqlFixture::exec(const QString& sqliteText)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sqliteText.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's buffer, which the caller of
        // sqlite3_exec owns.
        const QString message = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw Error(ErrorCode::General, message + QStringLiteral(" in: ") + sqliteText);
    }
}

RunResult TsqlFixture::run(const QString& tsql, const QMap<QString, Value>& params, const TranslateOptions& options)
{
    TranslateOptions o = options;
    if (o.currentDatabase.isEmpty())
        o.currentDatabase = QStringLiteral("Korv001");
    // The whole batch is translated before its first step runs, so the translator sees the
    // catalogue as it was before any DDL in that same batch.
    const auto batch = translate(tsql, &catalogue_, o);
    RunResult result;
    runSteps(batch->steps, params, result);
    return result;
}

QString TsqlFixture::rows(const QString& tsql, const QMap<QString, Value>& params)
{
    return run(tsql, params).rows;
}

void TsqlFixture::runSteps(const Steps& steps, const QMap<QString, Value>& params, RunResult& result)
{
    // Nested branches write into the same result, so "first result" means the first one reached
    // anywhere in the batch.
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::Sql:
            runSql(step.sql, params, result, false);
            break;
        case Step::Kind::If: {
            const bool any = runSql(step.branch.probe, params, result, true);
            // For a negated condition (negate true), a probe without rows gives false != true and
            // takes the then branch; a probe with a row gives true != true and takes the else
            // branch, or does nothing if there is none.
            if (any != step.branch.negate)
                runSteps(*step.branch.thenSteps, params, result);
            else if (step.branch.elseSteps)
                runSteps(*step.branch.elseSteps, params, result);
            break;
        }
        case Step::Kind::Exec:
            // Recorded, not executed: a test checks the call itself, and no rows come from it.
            result.calls.push_back(step.exec);
            break;
        case Step::Kind::Server:
            switch (step.server.kind) {
            // DDL changes the catalogue: translations made before may be stale (as the connection does)
            case ServerStep::Kind::CreateTable:
                catalogue_.createTable(step.server.definition);
                clearTranslationCache();
                break;
            case ServerStep::Kind::AlterTableAdd:
                catalogue_.alterTableAdd(step.server.table, step.server.definition);
                clearTranslationCache();
                break;
            case ServerStep::Kind::AlterColumn:
                catalogue_.alterColumn(step.server.table, step.server.column, step.server.definition);
                clearTranslationCache();
                break;
            case ServerStep::Kind::NoOp: break;
            default: result.commands.push_back(step.server); break;
            }
            break;
        }
    }
}

bool TsqlFixture::runSql(const SqlStep& step, const QMap<QString, Value>& params, RunResult& result, bool probe)
{
    // A contains-search in both forms (TrigramSearch.h): the indexed form must
    // be good SQL whatever the values; the one the values choose runs.
    std::string sql = step.sql;
    if (tsql::hasSearchForms(sql)) {
        // Answering true for every name picks the indexed form throughout. It is only prepared,
        // never stepped, so bad SQL shows up even when the values would choose the other form.
        const std::string indexed = tsql::chooseSearchForms(sql, [](const QString&) { return true; });
        sqlite3_stmt* check = nullptr;
        const int checked = sqlite3_prepare_v2(db_, indexed.c_str(), -1, &check, nullptr);
        sqlite3_finalize(check);
        if (checked != SQLITE_OK)
            throw Error(ErrorCode::Syntax, QString::fromUtf8(sqlite3_errmsg(db_)) + QStringLiteral(" in: ") + QString::fromStdString(indexed));
        // A parameter gets the indexed form only if its value yields a trigram phrase.
        sql = tsql::chooseSearchForms(sql, [&](const QString& name) { return tsql::trigramPhrase(params.value(name)).has_value(); });
    }
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        throw Error(ErrorCode::Syntax, message + QStringLiteral(" in: ") + QString::fromStdString(step.sql));
    }
    // SQLite numbers parameters from 1, and a named one used twice has a single index. mid(1)
    // drops the prefix character, so the keys of params are bare names.
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1);
        const Value v = params.value(name);
        switch (v.type()) {
        case Value::Type::Null: sqlite3_bind_null(st, i); break;
        case Value::Type::Integer: sqlite3_bind_int64(st, i, v.toInt()); break;
        case Value::Type::Real: sqlite3_bind_double(st, i, v.toDouble()); break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is gone
            // before the statement is stepped.
            sqlite3_bind_text(st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        }
        }
    }
    // Only the first row-returning statement outside a probe is kept. Later ones are still stepped
    // to the end, but their rows are dropped.
    const bool collect = !probe && step.returnsRows && !result.hasRows;
    if (collect) {
        // Set before stepping, so an empty result also counts as the first one: columns are filled
        // and rows stays empty.
        result.hasRows = true;
        result.hints = step.hints;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            result.columns.append(QString::fromUtf8(sqlite3_column_name(st, i)));
    }
    QStringList rows;
    bool any = false;
    int s;
    while ((s = sqlite3_step(st)) == SQLITE_ROW) {
        any = true;
        // One row settles a condition. This leaves s at SQLITE_ROW, which is why the error test
        // below accepts that code as well as SQLITE_DONE.
        if (probe)
            break;
        if (collect) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cells.append(render(st, i));
            // A row holding 1, null and 2.50 becomes 1|NULL|2.5.
            rows.append(cells.join(QLatin1Char('|')));
        }
    }
    if (s != SQLITE_ROW && s != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st);
        throw Error(ErrorCode::General, message + QStringLiteral(" in: ") + QString::fromStdString(step.sql));
    }
    sqlite3_finalize(st);
    if (collect)
        result.rows = rows.join(QLatin1Char(';'));
    // Each such statement overwrites the count. SQLite updates its own counter only for INSERT,
    // UPDATE and DELETE, so after other statements the earlier number is reported again.
    if (!probe && !step.returnsRows)
        result.changes = sqlite3_changes64(db_);
    check(db_, SQLITE_OK, QString());
    return any;
}

} // namespace tsqltest
