// The connection's translated batches: their steps, branches and procedure calls.

#include "platform/db/ConnectionImpl.h"

#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/StatementLog.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/TrigramSearch.h"
#include "platform/db/tsql/Translator.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <sqlite3.h>

namespace db {

using tsql::Step;

// Called by runSteps() before each step while a reading scope is open, and judges by the step's
// kind alone. A plain INSERT passes here, since its kind is the same as a SELECT's. An If passes
// too: the branch it takes goes through runSteps() again, where its own steps are judged.
void Connection::Impl::refuseInReading(const Step& step)
{
    if (step.kind == Step::Kind::Exec || (step.kind == Step::Kind::Server && step.server.kind != tsql::ServerStep::Kind::NoOp)
        || (step.kind == Step::Kind::Sql && step.sql.facts.ddl != tsql::StatementFacts::Ddl::None))
        refuseWriting(step.kind == Step::Kind::Exec ? QStringLiteral("Exec ") + step.exec.procedure : QStringLiteral("服务器命令"));
}

// Runs the steps in order over one shared Run, so parameters, sink and change count carry from
// step to step and into branches. An exception from a step leaves the later ones unrun; nothing
// done by the earlier ones is undone here.
void Connection::Impl::runSteps(Connection& self, const tsql::Steps& steps, Run& run)
{
    for (const Step& step : steps) {
        if (readingOnly > 0)
            refuseInReading(step);
        switch (step.kind) {
        case Step::Kind::Sql:
            runSql(step.sql, run);
            break;
        case Step::Kind::If: {
            // The negate flag turns the answer round: for If Not Exists with a row found, true !=
            // true gives false and the else branch is taken.
            const bool exists = probe(step.branch.probe, run) != step.branch.negate;
            // The chosen branch may be null, and then nothing runs.
            const auto& branch = exists ? step.branch.thenSteps : step.branch.elseSteps;
            if (branch)
                runSteps(self, *branch, run);
            break;
        }
        case Step::Kind::Exec:
            runExec(self, step.exec, run);
            break;
        case Step::Kind::Server:
            runServer(self, step.server, run);
            break;
        }
    }
}

// Runs one translated statement.
void Connection::Impl::runSql(const tsql::SqlStep& step, Run& run)
{
    const tsql::StatementFacts& facts = step.facts;
    // The catalogue does the whole work of dropping a column, so the step's own text is not run.
    // The cached translations go because they may still name the column.
    if (facts.ddl == tsql::StatementFacts::Ddl::DropColumn) {
        catalogue.dropColumn(facts.object, facts.column);
        tsql::clearTranslationCache();
        return;
    }
    // A plan needs the batch that owns the step, which execute() puts into the Run. Without one,
    // the checks below are made in full on every run.
    StepPlan* plan = run.batch ? &stepPlan(step, *run.batch) : nullptr;
    if (!plan || plan->namesOtherDatabases)
        reachNamedDatabases(facts);
    // The lock may be left out only when the step stays off MSDB and no other database is reached.
    // The test has to follow the call above, which deals with the databases the step names.
    if (!plan || plan->touchesMsdb || !reached.isEmpty())
        lockForTransaction(facts);
    // A dropped table's columns go from the catalogue with it, and the
    // translations made with them go too: a table made again under the
    // name (SELECT INTO) may have other columns.
    if (facts.ddl == tsql::StatementFacts::Ddl::DropTable) {
        // The drop, its search index and the catalogue's entry stand or fall together under this
        // savepoint. Outside a transaction SQLite opens one for the savepoint, and the RELEASE
        // commits it.
        execSql(handle, QStringLiteral("SAVEPOINT korvex_drop"));
        bool forgot = false;
        try {
            runStatements(step.sql, &step.hints, run);
            if (facts.object.schema != QLatin1String("temp"))
                SearchIndex::dropFor(handle, facts.object.schema, facts.object.name);
            forgot = catalogue.forgetTable(facts.object);
            execSql(handle, QStringLiteral("RELEASE korvex_drop"));
        } catch (...) {
            // ROLLBACK TO undoes the work but leaves the savepoint on SQLite's stack, so RELEASE
            // must follow. The result is ignored so that the error passed on is the one that
            // stopped the drop.
            sqlite3_exec(handle, "ROLLBACK TO korvex_drop; RELEASE korvex_drop", nullptr, nullptr, nullptr);
            throw;
        }
        // Done only after the RELEASE: a drop that failed leaves the table in place, and its
        // translations still fit.
        if (forgot)
            tsql::clearTranslationCache();
        return;
    }
    // Search forms are chosen by the parameters' values, so the text may differ from run to run
    // and no statements are kept in the plan for it. Other steps have at most two texts, and each
    // keeps its own prepared statements: place 0 for sql, place 1 for sqlAsGiven.
    if (plan && !plan->searchForms) {
        const bool asGiven = storedAsGiven(*plan, step, run.params);
        runStatements(asGiven ? step.sqlAsGiven : step.sql, &step.hints, run, &plan->statements[asGiven ? 1 : 0]);
    } else {
        runStatements(valuesStoredAsGiven(step, run.params) ? step.sqlAsGiven : step.sql, &step.hints, run);
    }
    // Comes after the statement has run, so a CREATE VIEW that SQLite refuses leaves no text
    // behind.
    if (facts.ddl == tsql::StatementFacts::Ddl::CreateView || facts.ddl == tsql::StatementFacts::Ddl::DropView)
        keepView(facts);
}

// A database keeps the T-SQL of its views (__views), so that a backup of it
// restored on a PostgreSQL server makes them again.
void Connection::Impl::keepView(const tsql::StatementFacts& facts)
{
    const QString schema = quoteIdentifier(facts.object.schema.isEmpty() ? QStringLiteral("main") : facts.object.schema);
    execSql(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.__views (name TEXT PRIMARY KEY COLLATE NOCASE, tsql TEXT NOT NULL)")
                        .arg(schema));
    // Create and drop both delete the old row first. Without that, a view made again under its
    // name would break the primary key; NOCASE makes the delete find the name in any letter case.
    execSql(handle, QStringLiteral("DELETE FROM %1.__views WHERE name = %2").arg(schema, quoted(facts.object.name)));
    if (facts.ddl == tsql::StatementFacts::Ddl::CreateView)
        execSql(handle, QStringLiteral("INSERT INTO %1.__views (name, tsql) VALUES (%2, %3)")
                            .arg(schema, quoted(facts.object.name), quoted(facts.text)));
}

// Whether the values of the parameters a statement writes straight into
// columns are in those columns' stored form already: the statement then
// runs as it writes them as given (SqlStep::sqlAsGiven).
bool Connection::Impl::valuesStoredAsGiven(const tsql::SqlStep& step, const Parameters* params)
{
    // An empty sqlAsGiven means the step has no such form, so it runs its ordinary text.
    if (step.sqlAsGiven.empty() || !params)
        return false;
    // The parameters come mostly in the order the statement names them:
    // each is looked for after the one found last first.
    const std::vector<Parameter>& items = params->items();
    // For items A, B, C and stored parameters A, C: A is found at place 0 and next becomes 1; B
    // there is not C, so find() searches and gives place 2, and next becomes 3, past the end.
    std::size_t next = 0;
    for (const tsql::SqlStep::StoredParameter& stored : step.storedParameters) {
        const Parameter* p = next < items.size() && sameName(items[next].name, stored.name) ? &items[next]
                                                                                             : params->find(stored.name);
        // One missing parameter or one value not in stored form is enough to send the whole
        // statement to its ordinary text.
        if (!p || !tsql::isStoredAsGiven(stored.rule, stored.column->type, p->value))
            return false;
        next = std::size_t(p - items.data()) + 1;
    }
    return true;
}

// The plan of a step of a batch the connection translated, made at its
// first run. The plans sit at places their steps' addresses choose.
Connection::Impl::StepPlan& Connection::Impl::stepPlan(const tsql::SqlStep& step,
                                                       const std::shared_ptr<const tsql::Batch>& batch)
{
    // The steps' addresses share their low bits (the heap's alignment): their
    // bits are mixed, and a step may take either place of a pair, so that the
    // steps a program runs over and over seldom push each other out.
    const auto at = std::size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(&step)) * 0x9E3779B97F4A7C15ull) >> 56)
        % kStepPlans & ~std::size_t(1);
    // The shift leaves a number from 0 to 255, the remainder keeps it inside the table and the
    // mask clears its low bit: 37 becomes 36, and the pair is places 36 and 37. kStepPlans must be
    // even, or the last pair would reach past the end.
    StepPlan* const pair = &stepPlans[at];
    const std::uint64_t use = ++stepPlanUses;
    // Both step and batch must match. The plan holds its batch by shared_ptr, so the step's
    // address cannot pass to another batch's step while the plan stands.
    for (StepPlan* p = pair; p != pair + 2; ++p)
        if (p->step == &step && p->batch == batch) {
            p->used = use;
            return *p;
        }
    // The place used longer ago is given up: with uses 12 and 40 the first is replaced.
    StepPlan& plan = pair[0].used <= pair[1].used ? pair[0] : pair[1];
    // Everything of the old step has to go, since its parameter places and statements belong to
    // another text.
    plan = StepPlan{};
    plan.used = use;
    plan.batch = batch;
    plan.step = &step;
    const tsql::StatementFacts& facts = step.facts;
    // A translated step does not change, so these answers are worked out once and serve each later
    // run.
    plan.namesOtherDatabases = std::any_of(facts.tables.begin(), facts.tables.end(), [](const tsql::TableName& table) {
        return table.schema != QLatin1String("main") && table.schema != QLatin1String("temp")
            && table.schema != QLatin1String("MSDB");
    });
    plan.touchesMsdb = facts.touches(QStringLiteral("MSDB"));
    // Both texts are looked at, because the values of a later run decide which of them is used.
    plan.searchForms = tsql::hasSearchForms(step.sql) || tsql::hasSearchForms(step.sqlAsGiven);
    return plan;
}

// valuesStoredAsGiven() with the stored parameters' places kept in the plan.
bool Connection::Impl::storedAsGiven(StepPlan& plan, const tsql::SqlStep& step, const Parameters* params)
{
    if (step.sqlAsGiven.empty() || !params)
        return false;
    // Places are indexes into the parameter list, so later runs with new values need no search by
    // name. A name not found is kept as -1, which makes the loop below answer false.
    if (!plan.stored.matches(params)) {
        plan.stored.places.clear();
        for (const tsql::SqlStep::StoredParameter& stored : step.storedParameters) {
            const Parameter* p = params->find(stored.name);
            plan.stored.places.push_back(p ? int(p - params->items().data()) : -1);
        }
        plan.stored.note(params);
    }
    const std::vector<Parameter>& items = params->items();
    for (std::size_t k = 0; k < plan.stored.places.size(); ++k) {
        const int place = plan.stored.places[k];
        const tsql::SqlStep::StoredParameter& stored = step.storedParameters[k];
        if (place < 0 || !tsql::isStoredAsGiven(stored.rule, stored.column->type, items[std::size_t(place)].value))
            return false;
    }
    return true;
}

// Answers an If's condition by whether its statement gives a row; no column is read. It uses no
// plan, so databases are reached and locks taken on each call.
bool Connection::Impl::probe(const tsql::SqlStep& step, Run& run)
{
    reachNamedDatabases(step.facts);
    lockForTransaction(step.facts);
    const char* tail = nullptr;
    bool cached = false;
    std::string chosen;
    sqlite3_stmt* st = prepare(chooseSearchForms(step.sql, run.params, chosen), &tail, cached);
    // Text with nothing to run counts as no row.
    if (!st)
        return false;
    Bindings bindings(st);
    try {
        bindParameters(bindings, run.params);
    } catch (...) {
        // A cached statement stays with the cache and is only emptied of its values; any other
        // belongs to this call and must be finalized here.
        if (cached) sqlite3_clear_bindings(st);
        else sqlite3_finalize(st);
        throw;
    }
    // One step is enough: the first row settles the answer.
    const int rc = sqlite3_step(st);
    const bool any = rc == SQLITE_ROW;
    // The error is built before the statement is reset or finalized, while the handle and
    // statement still describe this failure, and thrown only after the cleanup.
    std::optional<Error> failure;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failure = sqliteError(handle, rc, st);
    // The reset matters even on success: a statement left standing on a row keeps its read lock on
    // the database.
    if (cached) { sqlite3_reset(st); sqlite3_clear_bindings(st); }
    else sqlite3_finalize(st);
    if (failure)
        throw *failure;
    return any;
}

void Connection::Impl::runExec(Connection& self, const tsql::ExecStep& exec, Run& run)
{
    // The named database is checked before either way is taken. A call that callsWho() recognises
    // becomes a server step and is answered by runServer(); the rest go to the procedures.
    requireNamedDatabase(exec.database);
    if (!callsWho(exec)) {
        callProcedure(self, exec, run);
        return;
    }
    tsql::ServerStep who;
    who.kind = tsql::ServerStep::Kind::Who;
    runServer(self, who, run);
}

// Rows built in C++ become a result by a SELECT over bound values.
void Connection::Impl::returnValues(const QStringList& names, const std::vector<std::vector<Value>>& rows, Run& run)
{
    if (!run.sink)
        return;
    Parameters params;
    QStringList selects;
    int n = 0;
    for (const auto& row : rows) {
        QStringList items;
        for (int c = 0; c < names.size(); ++c) {
            // The number runs on across rows, so each value has its own name: two rows of two
            // columns use v0, v1 and then v2, v3. A row must hold at least as many values as there
            // are names.
            const QString p = QStringLiteral("v%1").arg(n++);
            params.set(p, row[c]);
            items << QStringLiteral(":%1 AS %2").arg(p, quoteIdentifier(names[c]));
        }
        selects << QStringLiteral("SELECT ") + items.join(QLatin1Char(','));
    }
    // With no rows, a SELECT of NULLs with WHERE 0 still gives a result with the right column
    // names.
    if (rows.empty()) {
        QStringList items;
        for (const QString& name : names)
            items << QStringLiteral("NULL AS ") + quoteIdentifier(name);
        selects << QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" WHERE 0");
    }
    // A separate Run makes the generated names resolve against the values built here and keeps its
    // change count out of the caller's.
    Run inner;
    inner.params = &params;
    inner.sink = run.takeSink();
    runStatements(selects.join(QStringLiteral(" UNION ALL ")).toStdString(), nullptr, inner);
}

// ---- Connection -------------------------------------------------------------

std::int64_t Connection::execute(const QString& tsql, Parameters* params, RowSink* sink, bool parseParameters)
{
    if (d->pg)
        return d->onPostgres([&](pg::Link& link) { return link.execute(*this, tsql, params, sink, parseParameters); });
    // Held until the last step is done, the sink's calls included, so no other thread drives the
    // handle between two steps.
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        d->letGoOfMovedDatabases();
        return d->reportingKill([&] {
            // This shared_ptr keeps the steps alive while they run, even when one of them, such as
            // a dropped table, clears the translation cache.
            const auto batch = d->translate(tsql, parseParameters);
            Impl::Run run;
            run.params = params;
            run.sink = sink;
            run.batch = &batch;
            d->runSteps(*this, batch->steps, run);
            // Reached only when every step has succeeded.
            StatementLog::record(tsql, parseParameters);
            return run.changes;
        });
    } catch (const Error& e) {
        // Only a db::Error is noted for errors(); another exception passes through unrecorded.
        d->errors << e.message();
        throw;
    }
}

namespace {

// Whether a database file of the embedded server holds some bare names as
// tables or views, as isOneReadingSelect last looked them up, with the
// file's schema version then: a table or view made or dropped since, by any
// connection, moves the version on, and the names are looked up again.
struct HeldNames {
    std::int64_t schemaVersion = -1;
    bool held = false;
};
// The answers are shared by all connections of the program, which may run on different threads.
std::mutex heldNamesGuard;
QHash<QString, HeldNames> heldNamesByFile;
constexpr qsizetype kHeldNamesKept = 4096;

// Gives -1 when the version cannot be read, which the caller takes as a sign not to keep an
// answer.
std::int64_t schemaVersion(sqlite3* handle)
{
    sqlite3_stmt* statement = nullptr;
    std::int64_t version = -1;
    if (sqlite3_prepare_v2(handle, "PRAGMA main.schema_version", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

} // namespace

bool isOneReadingSelect(Connection& connection, const QString& tsql)
{
    try {
        // The first word is tested before translating, so other text is turned away cheaply. The
        // SELECT itself is never run here, only translated.
        const tsql::TokenList tokens(tsql, true);
        if (tokens.size() == 0 || !tokens.isWord(0, "select"))
            return false;
        const auto batch = connection.translate(tsql);
        if (batch->steps.size() != 1)
            return false;
        const Step& step = batch->steps.front();
        // A SELECT INTO also begins with select; createsTable is what gives it away.
        if (step.kind != Step::Kind::Sql || !step.sql.returnsRows || !step.sql.createsTable.isEmpty()
            || step.sql.facts.ddl != tsql::StatementFacts::Ddl::None)
            return false;
        // Its own database only: the current one and the session's temp tables.
        const QString current = connection.currentDatabase();
        // With the current database Acct1, a table in main, temp or acct1 passes and one in
        // another schema does not.
        auto own = [&current](const tsql::TableName& table) {
            return table.schema.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
                || table.schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
                || (!current.isEmpty() && table.schema.compare(current, Qt::CaseInsensitive) == 0);
        };
        if (!std::all_of(step.sql.facts.tables.begin(), step.sql.facts.tables.end(), own)
            || !std::all_of(step.sql.facts.objectIds.begin(), step.sql.facts.objectIds.end(), own))
            return false;
        // A bare name the current database does not hold is resolved by the
        // server elsewhere (on the embedded server in the attached MSDB): only
        // the database's own tables and views are read.
        QSet<QString> named;
        // Temp tables and the two system tables need no lookup. The rest are kept in lower case,
        // so Orders and ORDERS count once.
        for (const tsql::TableName& table : step.sql.facts.tables)
            if (table.schema.compare(QLatin1String("temp"), Qt::CaseInsensitive) != 0
                && table.name.compare(QLatin1String("SysObjects"), Qt::CaseInsensitive) != 0
                && table.name.compare(QLatin1String("SysColumns"), Qt::CaseInsensitive) != 0)
                named.insert(table.name.toLower());
        if (named.isEmpty())
            return true;
        // On the embedded server the answer is kept per file and names.
        QString key;
        std::int64_t version = -1;
        if (!connection.onPostgres())
            if (sqlite3* handle = connection.handle()) {
                // SQLite gives no file name for a database in memory. The key then stays empty,
                // and the answer is neither looked for nor kept.
                const char* file = sqlite3_db_filename(handle, "main");
                version = file && *file ? schemaVersion(handle) : -1;
                if (version >= 0) {
                    // A set has no fixed order, so the names are sorted: queries over orders and
                    // items, in either order, share one key.
                    QStringList names = named.values();
                    names.sort();
                    key = QString::fromUtf8(file) + QChar(0x1f) + names.join(QChar(0x1f));
                    // The lock ends with this block and is not held during the query below.
                    const std::lock_guard lock(heldNamesGuard);
                    if (const auto found = heldNamesByFile.constFind(key);
                        found != heldNamesByFile.constEnd() && found->schemaVersion == version)
                        return found->held;
                }
            }
        Parameters params;
        QStringList markers;
        for (const QString& name : std::as_const(named)) {
            const QString marker = QStringLiteral("N%1").arg(markers.size());
            params.set(marker, name);
            markers << QLatin1Char(':') + marker;
        }
        // Collects the names the database really has. For orders and v_due with only Orders found,
        // held is smaller than named and the answer is false.
        QSet<QString> held;
        forEachRow(connection,
                   QStringLiteral("Select Name From SysObjects Where XType In ('U','V') And Name In (%1)").arg(markers.join(QLatin1Char(','))),
                   [&held](const Row& row) { held.insert(row.toString(0).toLower()); }, &params);
        if (!key.isEmpty()) {
            const std::lock_guard lock(heldNamesGuard);
            if (heldNamesByFile.size() >= kHeldNamesKept)
                heldNamesByFile.clear();
            // The version was read before the lookup. If it was 41 and a table is dropped
            // meanwhile, the file moves to 42, the entry still says 41, and the next call looks
            // again.
            heldNamesByFile.insert(key, {version, held == named});
        }
        return held == named;
    } catch (const Error&) {
        // Text that cannot be translated and a closed connection both end here as a plain no.
        return false;
    }
}

std::int64_t Connection::executeSqlite(const std::string& sqliteText, const Parameters* params, RowSink* sink,
                                       const std::vector<tsql::ColumnHint>* hints)
{
    if (d->pg)
        return d->onPostgres([&](pg::Link& link) { return link.executeText(sqliteText, params, sink, hints); });
    std::lock_guard inUse(d->killSwitch.inUse);
    d->requireOpen();
    d->checkKilled();
    d->letGoOfMovedDatabases();
    Impl::Run run;
    // The cast only fits the Run's type: this path has no Exec step, the kind that writes output
    // parameters back.
    run.params = const_cast<Parameters*>(params);
    run.sink = sink;
    d->reportingKill([&] { d->runStatements(sqliteText, hints, run); });
    return run.changes;
}

void Connection::executeWrite(const QString& tsql, Parameters* params)
{
    if (d->pg) {
        // a batch of its own that no one counts: Batch::add() and runLater()
        d->onPostgres([&](pg::Link& link) {
            // The empty last argument means no counter is filled, so nothing of the caller's has
            // to outlive this call.
            link.defer(*this, tsql, params, {});
            link.sendWithoutWaiting();
        });
        return;
    }
    execute(tsql, params);
}

// ---- Connection::Batch --------------------------------------------------------

Connection::Batch::~Batch()
{
    // Waiting writes hold the address of changed_, so the link must forget it before the batch is
    // gone.
    if (connection_.d->pg)
        connection_.d->pg->forgetBatch(&changed_);
}

void Connection::Batch::add(const QString& tsql, Parameters* params, std::int64_t* changed)
{
    if (connection_.d->pg) {
        // The link keeps both addresses until the write's answer is read, so the caller's counter
        // must live until the batch has run.
        connection_.d->onPostgres([&](pg::Link& link) { link.defer(connection_, tsql, params, {&changed_, changed}); });
        return;
    }
    const std::int64_t rows = connection_.execute(tsql, params);
    changed_ += rows;
    if (changed)
        *changed = rows;
}

void Connection::Batch::addApart(const QString& tsql, Parameters* params, std::int64_t* changed)
{
    if (connection_.d->pg) {
        connection_.d->onPostgres(
            [&](pg::Link& link) { link.defer(connection_, tsql, params, {&changed_, changed}, true); });
        return;
    }
    const std::int64_t rows = connection_.execute(tsql, params);
    changed_ += rows;
    if (changed)
        *changed = rows;
}

std::int64_t Connection::Batch::addEach(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow)
{
    if (connection_.d->pg)
        return connection_.d->onPostgres(
            [&](pg::Link& link) { return link.deferEach(connection_, tsql, params, nextRow, false, &changed_); });
    return connection_.executeEach(tsql, params, nextRow);
}

std::int64_t Connection::Batch::addEachApart(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow,
                                             std::int64_t* changedByRun)
{
    // When counts are wanted, each run is deferred alone with its own slot: the third run writes
    // to changedByRun + 2. The same params can be refilled for each run because a deferred write
    // takes the values as they are at that moment.
    if (connection_.d->pg && changedByRun) {
        std::int64_t runs = 0;
        while (nextRow())
            addApart(tsql, &params, changedByRun + runs++);
        return runs;
    }
    if (connection_.d->pg)
        return connection_.d->onPostgres(
            [&](pg::Link& link) { return link.deferEach(connection_, tsql, params, nextRow, true, &changed_); });
    return connection_.executeEach(tsql, params, nextRow, changedByRun);
}

std::int64_t Connection::Batch::run()
{
    if (connection_.d->pg)
        connection_.d->onPostgres([this](pg::Link& link) { link.sendDeferred(false, nullptr, &changed_); });
    // Read after the sending, which fills in the counts on PostgreSQL, and then set to zero so
    // that the batch can be used again.
    const std::int64_t changed = changed_;
    changed_ = 0;
    return changed;
}

void Connection::Batch::runLater()
{
    // On the embedded server there is nothing to send, as each text ran when it was added.
    if (connection_.d->pg)
        connection_.d->onPostgres([](pg::Link& link) { link.sendWithoutWaiting(); });
    changed_ = 0;   // counted by no one
}

std::shared_ptr<const tsql::Batch> Connection::translate(const QString& tsql, bool parseParameters)
{
    if (d->pg)
        return d->onPostgres([&](pg::Link& link) { return link.translate(tsql, parseParameters); });
    // Needs an open connection but runs nothing. The batch it returns is shared, so it outlives a
    // clearing of the translation cache.
    std::lock_guard inUse(d->killSwitch.inUse);
    d->requireOpen();
    return d->translate(tsql, parseParameters);
}

} // namespace db
