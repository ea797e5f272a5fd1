#include "platform/db/pg/PgConnection.h"

#include "platform/db/ConnectionImpl.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "platform/db/Server.h"
#include "platform/db/ServerMessages.h"
#include "platform/db/SqliteError.h"
#include "platform/db/StatementLog.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgBackup.h"
#include "platform/db/pg/PgLogins.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"
#include "platform/db/tsql/Translator.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <set>

namespace db::pg {

namespace {

// Each name of a T-SQL text by its lower case, spelled as the text first
// spells it: words outside literals, and [bracketed] names.
QHash<QString, QString> spellingsOf(const QString& text)
{
    QHash<QString, QString> out;
    const qsizetype n = text.size();
    auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && (text[j] != u'\'' || (j + 1 < n && text[j + 1] == u'\'')))
                j += text[j] == u'\'' ? 2 : 1;
            i = j + 1;
        } else if (c == u'[' || c == u'"') {
            const qsizetype j = text.indexOf(c == u'[' ? u']' : u'"', i + 1);
            if (j < 0)
                break;
            const QString name = text.mid(i + 1, j - i - 1);
            out.insert(name.toLower(), name);  // a bracketed name is the one its writer meant
            i = j + 1;
        } else if (wordChar(c)) {
            qsizetype j = i;
            while (j < n && wordChar(text[j]))
                ++j;
            const QString word = text.mid(i, j - i);
            const QString key = word.toLower();
            if (!out.contains(key))
                out.insert(key, word);
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

// Where the FROM of a statement's own SELECT starts in PostgreSQL text, past
// literals, quoted names and parenthesised subqueries; -1 when it has none.
qsizetype topLevelFrom(const QString& text)
{
    int depth = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && (text[j] != c || (j + 1 < n && text[j + 1] == c)))
                j += text[j] == c ? 2 : 1;
            i = j;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'F' || c == u'f') && (i == 0 || !text[i - 1].isLetterOrNumber())
                   && QStringView(text).mid(i, 5).compare(QLatin1String("FROM "), Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// The translator's name of a table (as its Catalog names tables).
QString catalogueName(const tsql::TableName& table)
{
    if (table.schema == QLatin1String("main") || table.schema == QLatin1String("temp") || table.schema.isEmpty())
        return table.name;
    return table.schema + QLatin1Char('.') + table.name;
}

} // namespace

Link::Link(const ServerName& server, const QString& user, const QString& password, const QString& database,
           int connectTimeoutSeconds)
    : session_(server, user.trimmed().toLower(), password, connectTimeoutSeconds),
      rights_(rightsOfSession(session_)),
      database_(!database.isEmpty()               ? database
                : !rights_.defaultDatabase.isEmpty() ? rights_.defaultDatabase
                                                     : QStringLiteral("MSDB")),
      catalogue_(session_, database_)
{
    // MSDB is there from the server's first connection on.
    const QString msdb = QStringLiteral("MSDB");
    if (!databaseExists(session_, msdb)) {
        try {
            createDatabase(session_, msdb);
            keepColumns(session_, schemaOf(msdb), {});
        } catch (const Error&) {
            if (!databaseExists(session_, msdb))   // another program made it meanwhile
                throw;
        }
    }
    use(database_);
}

std::shared_ptr<const tsql::Batch> Link::translate(const QString& tsql, bool parseParameters)
{
    tsql::TranslateOptions options;
    options.parseParameters = parseParameters;
    options.currentDatabase = database_;
    options.target = tsql::Target::Postgres;
    // The result columns read next are named as this text spells them (a
    // list's windows read the translation of the text they were made from).
    // A text that comes again (a run of writes) is spelled once.
    if (tsql != spelledText_) {
        spelled_ = spellingsOf(tsql);
        spelledText_ = tsql;
    }
    spellings_ = spelled_;
    const auto batch = tsql::translate(tsql, &catalogue_, options);
    // Rows come in one order however they are read: whole, or in a list's windows.
    std::shared_ptr<tsql::Batch> ordered;
    for (std::size_t i = 0; i < batch->steps.size(); ++i) {
        const tsql::Step& step = batch->steps[i];
        if (step.kind != tsql::Step::Kind::Sql || !step.sql.returnsRows)
            continue;
        std::string text = inKeyOrder(step.sql);
        if (text == step.sql.sql)
            continue;
        if (!ordered)
            ordered = std::make_shared<tsql::Batch>(*batch);
        ordered->steps[i].sql.sql = std::move(text);
    }
    if (ordered)
        return ordered;
    return batch;
}

Link::~Link()
{
    // Writes a batch left waiting (it ended by an exception outside a
    // transaction) go as they would have gone on the embedded server; the
    // connection is closing, so a failure has no one left to tell.
    try {
        if (!session_.lost())
            sendDeferred();
    } catch (const Error&) {
    }
}

std::int64_t Link::execute(Connection& self, const QString& tsql, Parameters* params, RowSink* sink, bool parseParameters)
{
    followPinnedClock();
    std::shared_ptr<const tsql::Batch> batch;
    try {
        batch = translate(tsql, parseParameters);
    } catch (...) {
        sendDeferred();   // their failure comes first, as it would have
        throw;
    }
    // A read after writes still waiting takes them along (readInto): one
    // round trip where a posting reads what it needs after its writes.
    if (!(sink && readsFirst(*batch)))
        sendDeferred();
    Run run;
    run.params = params;
    run.sink = sink;
    runSteps(self, batch->steps, run);
    StatementLog::record(tsql, parseParameters);
    return run.changes;
}

std::int64_t Link::executeText(const std::string& sql, const Parameters* params, RowSink* sink,
                               const std::vector<tsql::ColumnHint>* hints)
{
    sendDeferred();
    // :Name markers become $n, in the order of their first use.
    QStringList names;
    std::string text;
    text.reserve(sql.size());
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'') {
            std::size_t j = sql.find('\'', i + 1);
            while (j != std::string::npos && j + 1 < sql.size() && sql[j + 1] == '\'')
                j = sql.find('\'', j + 2);
            j = j == std::string::npos ? sql.size() : j + 1;
            text.append(sql, i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {   // a comment as it is (the marks of search forms)
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t j = end == std::string::npos ? sql.size() : end + 2;
            text.append(sql, i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            text += "::";
            i += 2;
        } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
            std::size_t j = i + 1;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            const QString name = QString::fromStdString(sql.substr(i + 1, j - i - 1));
            qsizetype k = 0;
            while (k < names.size() && names[k].compare(name, Qt::CaseInsensitive) != 0)
                ++k;
            if (k == names.size())
                names << name;
            text += '$' + std::to_string(k + 1);
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    const Result result = runText(text, names, params);
    if (sink && !result.columns.empty())
        deliver(result, hints, sink);
    return result.changed;
}

void Link::runSteps(Connection& self, const tsql::Steps& steps, Run& run)
{
    for (const tsql::Step& step : steps) {
        if (readingOnly_)
            Connection::Impl::refuseInReading(step);
        switch (step.kind) {
        case tsql::Step::Kind::Sql:
            runSql(step.sql, run);
            break;
        case tsql::Step::Kind::If: {
            const bool exists = probe(step.branch.probe, run) != step.branch.negate;
            const auto& branch = exists ? step.branch.thenSteps : step.branch.elseSteps;
            if (branch)
                runSteps(self, *branch, run);
            break;
        }
        case tsql::Step::Kind::Exec:
            runExec(self, step.exec, run);
            break;
        case tsql::Step::Kind::Server:
            runServer(self, step.server, run);
            break;
        }
    }
}

namespace {

// A table the server does not have, named as the statement's text spells it.
[[noreturn]] void rethrowSpelled(const Error& e, const QHash<QString, QString>& spellings)
{
    if (e.nativeError() != ServerError::InvalidObject)
        throw e;
    throw serverError(ServerError::InvalidObject, {spellings.value(e.column(), e.column())});
}

// Whether a translated text is plain writes only: statements that return
// no rows and change no schema (Set NoCount and the like pass).
bool plainWrites(const tsql::Batch& batch)
{
    for (const tsql::Step& step : batch.steps) {
        if (step.kind == tsql::Step::Kind::Server && step.server.kind == tsql::ServerStep::Kind::NoOp)
            continue;
        if (step.kind != tsql::Step::Kind::Sql || step.sql.returnsRows || step.sql.facts.ddl != tsql::StatementFacts::Ddl::None
            || !step.sql.createsTable.isEmpty())
            return false;
    }
    return true;
}

} // namespace

Statement Link::statementOf(const std::string& sql, const QStringList& names, const Parameters* params,
                            std::vector<qsizetype>* places) const
{
    Statement statement;
    std::string chosen;   // contains-searches: through the trigram index where the value lets it serve
    statement.sql = Connection::Impl::chooseSearchForms(sql, params, chosen);
    statement.textTakesItsPlace = true;
    statement.parameters.reserve(static_cast<std::size_t>(names.size()));
    if (places)
        places->resize(static_cast<std::size_t>(names.size()), -1);
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QString& name = names[n];
        const Parameter* p = nullptr;
        if (params && places) {
            const std::vector<Parameter>& items = params->items();
            qsizetype& place = (*places)[static_cast<std::size_t>(n)];
            if (place >= 0 && place < qsizetype(items.size()) && sameName(items[std::size_t(place)].name, name))
                p = &items[std::size_t(place)];
            else if ((p = params->find(name)))
                place = p - items.data();
        } else if (params) {
            p = params->find(name);
        }
        if (!p)
            throw Error(ErrorCode::BadArgument, serverMessage(ServerError::ParameterValue, {QLatin1Char(':') + name}),
                        ServerError::ParameterValue);
        statement.parameters.push_back(p->value);
    }
    return statement;
}

Result Link::runText(const std::string& sql, const QStringList& names, const Parameters* params)
{
    sendDeferred();
    const Statement statement = statementOf(sql, names, params);
    try {
        return session_.execute(statement);
    } catch (const Error& e) {
        rethrowSpelled(e, spellings_);
    }
}

// Rows go to the sink as the server sends them, a chunk at a time.
Result Link::readInto(const std::string& sql, const tsql::SqlStep& step, const Parameters* params, RowSink& sink)
{
    struct ToSink : Session::RowStream {
        Link& link;
        const std::vector<tsql::ColumnHint>* hints;
        RowSink& sink;
        ToSink(Link& l, const std::vector<tsql::ColumnHint>* h, RowSink& s) : link(l), hints(h), sink(s) {}
        void begin(const Result& columns) override { sink.begin(link.describe(columns, hints)); }
        void rows(std::vector<std::vector<Value>>& chunk) override
        {
            for (const std::vector<Value>& row : chunk)
                sink.row(Row(row.data(), static_cast<int>(row.size())));
        }
    } toSink(*this, &step.hints, sink);
    const Statement statement = statementOf(sql, step.parameterNames, params);
    const QHash<QString, QString> spellings = spellings_;   // the sink may run texts of its own
    Session::ReadAfter after{&statement};
    if (!deferred_.empty())
        sendDeferred(false, &after);
    Result result;
    try {
        if (after.done) {
            std::vector<std::vector<Value>> rows = std::move(after.result.rows);
            after.result.rows.clear();
            toSink.begin(after.result);
            if (!rows.empty())
                toSink.rows(rows);
            result = std::move(after.result);
        } else {
            result = session_.execute(statement, toSink);
        }
    } catch (const Error& e) {
        rethrowSpelled(e, spellings);
    }
    sink.end();
    return result;
}

bool Link::readsFirst(const tsql::Batch& batch) const
{
    if (deferred_.empty() || !session_.inTransaction() || batch.steps.empty())
        return false;
    const tsql::Step& step = batch.steps.front();
    return step.kind == tsql::Step::Kind::Sql && step.sql.returnsRows && step.sql.facts.ddl == tsql::StatementFacts::Ddl::None
        && step.sql.createsTable.isEmpty();
}

std::optional<std::vector<Link::StepWrite>> Link::writesOf(const tsql::Batch& batch, bool apart)
{
    if (!plainWrites(batch))
        return std::nullopt;
    std::vector<StepWrite> writes;
    for (const tsql::Step& step : batch.steps) {
        if (step.kind != tsql::Step::Kind::Sql)
            continue;
        StepWrite write;
        write.step = &step.sql;
        write.joinsRuns = qstrnicmp(step.sql.sql.c_str(), "UPDATE", 6) == 0 ? apart && step.sql.facts.tables.size() == 1
                                                                           : joinsRuns(step.sql);
        write.catchUp = identityCatchUpFor(step.sql);
        writes.push_back(std::move(write));
    }
    return writes;
}

void Link::queueWrites(std::vector<StepWrite>& writes, const Parameters* params, Counts counts, const QString& tsql,
                       const std::int64_t* owner)
{
    for (StepWrite& write : writes) {
        Statement statement = statementOf(write.step->sql, write.step->parameterNames, params, &write.places);
        statement.joinsRuns = write.joinsRuns;
        const std::string& catchUp = write.catchUp;
        // The same insert again: its identity is caught up once, after the
        // last of them, so that they stay one run.
        std::optional<Deferred> caughtUpAfter;
        if (!catchUp.empty() && !deferred_.empty() && deferred_.back().identityCatchUp
            && deferred_.back().statement.sql == catchUp) {
            caughtUpAfter = std::move(deferred_.back());
            deferred_.pop_back();
        }
        deferred_.push_back({std::move(statement), spellings_, &write == &writes.back() ? counts : Counts{}, false, tsql, owner});
        if (caughtUpAfter)
            deferred_.push_back(std::move(*caughtUpAfter));
        else if (!catchUp.empty())
            deferred_.push_back({{catchUp, {}}, {}, {}, true});
    }
    // Inside a transaction a long run of writes goes out some thousands at
    // a time: what waits stays small, and the server works meanwhile.
    if (deferred_.size() >= 4096 && session_.inTransaction())
        sendDeferred();
}

void Link::defer(Connection& self, const QString& tsql, Parameters* params, Counts counts, bool apart)
{
    if (readingOnly_)
        Connection::Impl::refuseWriting(tsql.trimmed());
    followPinnedClock();
    const auto batch = translate(tsql, true);   // spells the text's names too
    // What the text's writes need is found once for the runs of the same
    // text (a loop of executeWrite).
    if (lastWrites_.batch != batch || lastWrites_.apart != apart) {
        lastWrites_.batch = batch;
        lastWrites_.apart = apart;
        lastWrites_.writes = writesOf(*batch, apart);
    }
    if (auto& writes = lastWrites_.writes) {
        queueWrites(*writes, params, counts, tsql, counts.total);
        StatementLog::record(tsql, true);
        return;
    }
    const std::int64_t rows = execute(self, tsql, params, nullptr, true);
    if (counts.total)
        *counts.total += rows;
    if (counts.own)
        *counts.own = rows;
}

std::int64_t Link::deferEach(Connection& self, const QString& tsql, Parameters& params,
                             const std::function<bool()>& nextRow, bool apart, const std::int64_t* owner)
{
    if (readingOnly_)
        Connection::Impl::refuseWriting(tsql.trimmed());
    std::int64_t runs = 0;
    std::shared_ptr<const tsql::Batch> batch;
    std::optional<std::vector<StepWrite>> writes;
    QHash<QString, QString> spellings;
    bool plain = true;
    for (; nextRow(); ++runs) {
        if (plain) {
            followPinnedClock();
            if (!batch) {   // translated once for every run
                batch = translate(tsql, true);
                spellings = spellingsOf(tsql);
                StatementLog::record(tsql, true);
                writes = writesOf(*batch, apart);
            }
            spellings_ = spellings;
            if (writes) {
                queueWrites(*writes, &params, {}, tsql, owner);
                continue;
            }
            plain = false;   // more than writes: each run as execute() runs it
        }
        execute(self, tsql, &params, nullptr, true);
    }
    return runs;
}

void Link::sendDeferred(bool commit, Session::ReadAfter* read, const std::int64_t* reporter)
{
    if (session_.awaitsAnswers())
        session_.settle();
    if (deferred_.empty()) {
        if (commit)
            session_.commit();
        return;
    }
    std::vector<Deferred> waiting;
    waiting.swap(deferred_);
    std::vector<Statement> statements;
    statements.reserve(waiting.size());
    for (Deferred& d : waiting)
        statements.push_back(std::move(d.statement));
    std::size_t failed = statements.size();
    std::vector<std::int64_t> counted;
    try {
        const std::vector<std::int64_t> changed = session_.executeWrites(statements, &failed, commit, read, &counted);
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (waiting[i].counts.total)
                *waiting[i].counts.total += changed[i];
            if (waiting[i].counts.own)
                *waiting[i].counts.own = changed[i];
        }
    } catch (const Error& e) {
        if (failed >= waiting.size())
            throw;
        // The writes before the failed one stay: their counts are known.
        for (std::size_t i = 0; i < failed && i < counted.size(); ++i) {
            if (waiting[i].counts.total)
                *waiting[i].counts.total += counted[i];
            if (waiting[i].counts.own)
                *waiting[i].counts.own = counted[i];
        }
        // The identities the writes before the failed one moved are caught
        // up still, once each: the next value generated must not collide.
        // (A run of inserts is caught up after its last, which a failure
        // among them never reaches; catching up moves nothing back.)
        if (!session_.lost()) {
            std::set<std::string> caughtUp;
            for (std::size_t i = 0; i < waiting.size(); ++i)
                if (waiting[i].identityCatchUp && caughtUp.insert(statements[i].sql).second)
                    session_.execute(statements[i]);
        }
        const Deferred& write = waiting[failed];
        // Failing where a later call reports it, the write names itself.
        const bool named = !write.tsql.isEmpty() && (!write.owner || write.owner != reporter);
        try {
            rethrowSpelled(e, write.spellings);
        } catch (Error& spelled) {
            if (named)
                spelled.inStatement(write.tsql);
            throw;
        }
    }
}

void Link::sendWithoutWaiting()
{
    if (session_.inTransaction() || deferred_.empty())
        return;
    // A failure read already fails this call, before anything of it goes.
    if (session_.answeredFailure())
        session_.settle();
    std::vector<Deferred> waiting;
    waiting.swap(deferred_);
    for (const Deferred& write : waiting)
        session_.sendUnanswered(write.statement, write.tsql, write.spellings);
}

void Link::forgetBatch(const std::int64_t* total)
{
    for (Deferred& d : deferred_)
        if (d.counts.total == total || d.owner == total) {
            d.counts = {};
            d.owner = nullptr;
        }
}

void Link::runSql(const tsql::SqlStep& step, Run& run)
{
    const tsql::StatementFacts& facts = step.facts;
    if (facts.ddl == tsql::StatementFacts::Ddl::DropColumn) {
        const QString schema = schemaFor(facts.object.schema);
        session_.execute(QStringLiteral("ALTER TABLE %1.%2 DROP COLUMN %3")
                             .arg(quoted(schema), quoted(facts.object.name), quoted(facts.column))
                             .toStdString());
        session_.execute(QStringLiteral("DELETE FROM %1.\"__columns\" WHERE tbl = $1 AND col = $2").arg(quoted(schema)).toStdString(),
                         {facts.object.name, facts.column});
        schemaChanged();
        return;
    }
    RowSink* sink = step.returnsRows ? run.takeSink() : nullptr;
    const Result result = sink ? readInto(inKeyOrder(step), step, run.params, *sink)
                               : runText(step.returnsRows ? inKeyOrder(step) : step.sql, step.parameterNames, run.params);
    run.changes = result.changed;
    switch (facts.ddl) {
    case tsql::StatementFacts::Ddl::DropTable:
        if (facts.object.schema == QLatin1String("temp"))
            catalogue_.forgetTemp(facts.object.name);
        else
            session_.execute(QStringLiteral("DELETE FROM %1.\"__columns\" WHERE tbl = $1").arg(quoted(schemaFor(facts.object.schema))).toStdString(),
                             {facts.object.name});
        schemaChanged();
        break;
    case tsql::StatementFacts::Ddl::CreateView:
    case tsql::StatementFacts::Ddl::DropView:
        keepView(facts);
        schemaChanged();
        break;
    default:
        break;
    }
    catchUpIdentity(step);
}

// A SELECT of one table without an order gives its rows in the order of the
// table's key, as the server reads them (the embedded one in the order they
// were written): PostgreSQL's own order moves a row when it is changed.
std::string Link::inKeyOrder(const tsql::SqlStep& step)
{
    if (step.facts.tables.empty() || !step.createsTable.isEmpty())
        return step.sql;
    // An order with ties gives their rows in the order of the key too: PostgreSQL
    // gives equal rows in an order of the plan's, another for each window read.
    const bool ordered = !step.sqlWithoutFinalOrder.empty();
    static const QRegularExpression plainOrder(QStringLiteral("^\\s*ORDER BY\\b(?!.*\\b(LIMIT|OFFSET)\\b)"),
                                               QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    if (ordered && (step.sql.compare(0, step.sqlWithoutFinalOrder.size(), step.sqlWithoutFinalOrder) != 0
                    || !plainOrder.match(QString::fromStdString(step.sql.substr(step.sqlWithoutFinalOrder.size()))).hasMatch()))
        return step.sql;
    const QString text = QString::fromStdString(ordered ? step.sqlWithoutFinalOrder : step.sql);
    static const QRegularExpression unordered(
        QStringLiteral("^\\s*SELECT\\b(?!.*\\b(ORDER BY|GROUP BY|UNION|LIMIT|OFFSET|DISTINCT|count|sum|min|max|avg|tsql_sum|tsql_avg)\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // the first table the statement itself reads (not a subquery of its
    // select list), of the current database, and its alias
    static const QRegularExpression first(QStringLiteral("\\GFROM \"([^\"]+)\"(?: AS \"([^\"]+)\")?"));
    if (!unordered.match(text).hasMatch())
        return step.sql;
    const qsizetype at = topLevelFrom(text);
    const QRegularExpressionMatch from = at < 0 ? QRegularExpressionMatch() : first.match(text, at);
    if (!from.hasMatch())
        return step.sql;
    // qualified, lest another table of a join have a column of that name
    const QString prefix = QLatin1Char('"') + (from.hasCaptured(2) ? from.captured(2) : from.captured(1)) + QStringLiteral("\".");
    QStringList key;
    for (const tsql::CatalogColumn& c : catalogue_.columns(from.captured(1)))
        if (c.primaryKey)
            key << prefix + quoted(c.name);
    if (key.isEmpty())
        return step.sql;
    const std::string tail = (ordered ? ", " : " ORDER BY ") + key.join(QLatin1Char(',')).toStdString();
    if (step.sql.size() >= tail.size() && step.sql.compare(step.sql.size() - tail.size(), tail.size(), tail) == 0)
        return step.sql;   // ordered so at its translation
    return step.sql + tail;
}

bool Link::probe(const tsql::SqlStep& step, Run& run)
{
    return !runText(step.sql, step.parameterNames, run.params).rows.empty();
}

// An INSERT that names a table's identity column writes its values: the
// identity's next value moves past them, or the next generated one collides.
void Link::catchUpIdentity(const tsql::SqlStep& step)
{
    const std::string catchUp = identityCatchUpFor(step);
    if (!catchUp.empty())
        session_.execute(catchUp);
}

std::string Link::identityCatchUpFor(const tsql::SqlStep& step)
{
    if (step.facts.tables.empty() || step.sql.size() < 6 || qstrnicmp(step.sql.c_str(), "INSERT", 6) != 0)
        return {};
    const tsql::TableName& table = step.facts.tables.front();
    for (const tsql::CatalogColumn& c : catalogue_.columns(catalogueName(table))) {
        if (!c.identity)
            continue;
        const std::size_t open = step.sql.find('('), close = step.sql.find(')');
        const std::string name = quoted(c.name).toStdString();
        if (open == std::string::npos || close == std::string::npos || step.sql.find(name, open) > close)
            return {};
        const QString schema = schemaFor(table.schema);
        return identityCatchUp(schema == QLatin1String("pg_temp") ? QString() : schema, table.name, c.name);
    }
    return {};
}

void Link::runExec(Connection& self, const tsql::ExecStep& exec, Run& run)
{
    if (!exec.database.isEmpty() && exec.database.compare(database_, Qt::CaseInsensitive) != 0)
        requireDatabase(session_, exec.database);
    if (!callsWho(exec)) {
        callProcedure(self, exec, run);
        return;
    }
    tsql::ServerStep who;
    who.kind = tsql::ServerStep::Kind::Who;
    runServer(self, who, run);
}

void Link::runServer(Connection& self, const tsql::ServerStep& step, Run& run)
{
    using Kind = tsql::ServerStep::Kind;
    switch (step.kind) {
    case Kind::Use:
        use(step.database);
        break;
    case Kind::CreateDatabase:
        requireSysadmin();
        createDatabase(session_, step.database);
        keepColumns(session_, schemaOf(step.database), {});
        shareDatabase(session_, step.database);
        break;
    case Kind::DropDatabase:
        requireSysadmin();
        dropDatabase(session_, step.database);
        break;
    case Kind::Who:
        if (!step.database.isEmpty())
            requireUse(step.database);
        if (RowSink* sink = run.takeSink())   // other logins see only their own sessions
            deliver(who(session_, rights_.sysadmin ? QString() : rights_.name), nullptr, sink);
        break;
    case Kind::Kill:
        requireSysadmin();
        kill(session_, step.session);
        break;
    case Kind::BackupDatabase:
        requireSysadmin();
        DatabaseFiles::checkBackupTarget(step.file);
        backupDatabase(session_, step.database, step.file);
        break;
    case Kind::RestoreDatabase:
        requireSysadmin();
        restoreDatabase(self, step.database, DatabaseFiles::localPath(step.file));
        break;
    case Kind::AttachDatabase:
        // A data file of the embedded server (a backup file has its format)
        // holds a database's tables and rows: read here, they become a new
        // database of this server. An existing database is never replaced.
        requireSysadmin();
        if (databaseExists(session_, step.database))
            throw serverError(ServerError::DatabaseExists, {step.database});
        makeViews(self, step.database, restoreBackup(session_, DatabaseFiles::localPath(step.file), step.database));
        shareDatabase(session_, step.database);
        schemaChanged();
        break;
    case Kind::RestoreFileListOnly:
        requireSysadmin();
        if (RowSink* sink = run.takeSink()) {
            Connection::Impl::FileList list = Connection::Impl::fileListOf(step.file);
            Result files;
            files.columns.assign(list.names.begin(), list.names.end());
            files.rows = std::move(list.rows);
            deliver(files, nullptr, sink);
        }
        break;
    case Kind::CreateTable:
        createTable(step.definition);
        break;
    case Kind::AlterTableAdd:
    case Kind::AlterColumn:
        alterTable(step);
        break;
    case Kind::NoOp:
        break;
    default:
        throw Error(ErrorCode::Syntax, serverMessage(ServerError::NotSupported, {QStringLiteral("该命令")}), ServerError::NotSupported);
    }
}

void Link::createTable(const QString& tsqlCreateTable)
{
    QString name;
    QStringList keys;
    const std::vector<TypeCatalogue::DeclaredColumn> declared = TypeCatalogue::declaredColumns(tsqlCreateTable, name, &keys);
    QStringList parts = name.split(QLatin1Char('.'));
    const QString table = parts.takeLast();
    QString database;
    if (parts.size() >= 2 || (parts.size() == 1 && parts.front().compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0))
        database = parts.front();
    const bool temp = table.startsWith(QLatin1Char('#'));
    const QString schema = temp ? QStringLiteral("pg_temp") : database.isEmpty() ? schemaOf(database_) : schemaOf(database);
    std::vector<tsql::CatalogColumn> columns;
    QStringList defaults;
    for (const auto& d : declared) {
        columns.push_back(d.column);
        columns.back().table = table;
        defaults << d.defaultSql;
    }
    if (temp)   // a temp table refers to no other table
        keys.removeIf([](const QString& k) { return k.startsWith(QLatin1String("FOREIGN")); });
    session_.execute(db::pg::createTable(schema, table, columns, defaults, keys));
    if (temp) {
        catalogue_.keepTemp(table, columns);
    } else {
        recordColumns(schema, table, columns);
        shareDatabase(session_, database.isEmpty() ? database_ : database, table);
        if (schema == schemaOf(database_))   // a declared table gets its search index as it is made
            catalogue_.addSearchIndexed(ensureSearchIndexes(session_, schema, table));
    }
    schemaChanged();
}

// A database keeps the T-SQL of its views, as on the embedded server (its
// backups carry them to the other back end).
void Link::keepView(const tsql::StatementFacts& facts)
{
    const QString views = quoted(schemaFor(facts.object.schema)) + QStringLiteral(".\"__views\"");
    std::vector<Statement> statements = {
        {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name bpchar COLLATE public.tsqlci PRIMARY KEY, tsql text NOT NULL, "
                        "made bigint GENERATED ALWAYS AS IDENTITY)").arg(views).toStdString(), {}},
        {QStringLiteral("DELETE FROM %1 WHERE name = $1").arg(views).toStdString(), {facts.object.name}}};
    if (facts.ddl == tsql::StatementFacts::Ddl::CreateView)
        statements.push_back({QStringLiteral("INSERT INTO %1 (name, tsql) VALUES ($1, $2::text)").arg(views).toStdString(),
                              {facts.object.name, facts.text}});
    session_.executeBatch(statements);
}

// A restore builds the new database beside the old one, under a name of
// this session's, fills it and makes its views, and only then drops the old
// and gives the new its name, all in one transaction: a refused file, a
// failed row, a killed program or a lost connection leave the old database
// as it was.
void Link::restoreDatabase(Connection& self, const QString& database, const QString& file)
{
    schemaOf(database);   // a valid name
    const QString building = QStringLiteral("_restoring_%1").arg(session_.processId());
    const bool ownTransaction = !session_.inTransaction();
    if (ownTransaction)
        session_.beginTransaction();
    try {
        if (databaseExists(session_, building))
            session_.execute(("DROP SCHEMA " + quoted(schemaOf(building)) + " CASCADE").toStdString());
        makeViews(self, building, restoreBackup(session_, file, building));
        if (databaseExists(session_, database))
            dropDatabase(session_, database);
        session_.execute(
            ("ALTER SCHEMA " + quoted(schemaOf(building)) + " RENAME TO " + quoted(schemaOf(database))).toStdString());
        shareDatabase(session_, database);
        if (ownTransaction)
            session_.commit();
    } catch (...) {
        if (ownTransaction && session_.inTransaction())
            session_.rollback();
        schemaChanged();
        throw;
    }
    schemaChanged();
}

// The views of a restored database, made from their T-SQL in it. One that
// PostgreSQL cannot take is left out: reading it then names it.
void Link::makeViews(Connection& self, const QString& database, const QStringList& views)
{
    if (views.isEmpty())
        return;
    const QString current = database_;
    pg::use(session_, database);
    database_ = database;
    schemaChanged();
    for (const QString& view : views) {
        try {
            execute(self, view, nullptr, nullptr, false);
        } catch (const Error&) {
        }
    }
    pg::use(session_, current);
    database_ = current;
}

std::pair<QString, QString> Link::placeOf(const QString& catalogueTable) const
{
    const qsizetype dot = catalogueTable.lastIndexOf(QLatin1Char('.'));
    const QString name = catalogueTable.mid(dot + 1);
    if (name.startsWith(QLatin1Char('#')))
        return {QStringLiteral("pg_temp"), name};
    return {dot < 0 ? schemaOf(database_) : schemaOf(catalogueTable.left(dot)), name};
}

// ALTER TABLE ... ADD columns, or ALTER COLUMN to another type (a numeric
// of another scale rounds its values to it), kept in the catalogue too.
void Link::alterTable(const tsql::ServerStep& step)
{
    const auto [schema, table] = placeOf(step.table);
    const bool temp = schema == QLatin1String("pg_temp");
    std::vector<tsql::CatalogColumn> columns = catalogue_.columns(step.table);
    if (columns.empty())
        throw Error(ErrorCode::General, serverMessage(ServerError::InvalidObject, {step.table}), ServerError::InvalidObject);
    const QString target = (temp ? schema : quoted(schema)) + QLatin1Char('.') + quoted(table);
    std::vector<Statement> statements;
    if (step.kind == tsql::ServerStep::Kind::AlterColumn) {
        auto declared = TypeCatalogue::declaredAddedColumns(quoted(step.column) + QLatin1Char(' ') + step.definition);
        auto found = std::find_if(columns.begin(), columns.end(),
                                  [&](const tsql::CatalogColumn& c) { return c.name.compare(step.column, Qt::CaseInsensitive) == 0; });
        if (found == columns.end() || declared.size() != 1)
            throw Error(ErrorCode::General, serverMessage(ServerError::InvalidColumn, {step.column}), ServerError::InvalidColumn);
        tsql::CatalogColumn& c = *found;
        c.type = declared.front().column.type;
        c.length = declared.front().column.length;
        c.precision = declared.front().column.precision;
        c.scale = declared.front().column.scale;
        // The column's length check goes with its old type and comes again
        // with the new one, as a new table's column has it.
        statements.push_back({QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT IF EXISTS %2")
                                  .arg(target, lengthCheckName(c.table, c.name))
                                  .toStdString(),
                              {}});
        statements.push_back({QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %2::%4")
                                  .arg(target, quoted(c.name), columnType(c), valueType(c))
                                  .toStdString(),
                              {}});
        if (const QString check = lengthCheck(c.table, c); !check.isEmpty())
            statements.push_back({QStringLiteral("ALTER TABLE %1 ADD%2").arg(target, check).toStdString(), {}});
    } else {
        for (const auto& d : TypeCatalogue::declaredAddedColumns(step.definition)) {
            tsql::CatalogColumn c = d.column;
            c.table = columns.front().table;
            if (std::any_of(columns.begin(), columns.end(),
                            [&](const tsql::CatalogColumn& k) { return k.name.compare(c.name, Qt::CaseInsensitive) == 0; }))
                throw serverError(ServerError::DuplicateColumn, {c.name, c.table});
            statements.push_back({QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3%4%5%6")
                                      .arg(target, quoted(c.name), columnType(c),
                                           d.defaultSql.isEmpty() ? QString() : QStringLiteral(" DEFAULT ") + d.defaultSql,
                                           c.nullable ? QString() : QStringLiteral(" NOT NULL"), lengthCheck(c.table, c))
                                      .toStdString(),
                                  {}});
            columns.push_back(c);
        }
    }
    session_.executeBatch(statements);
    if (temp)
        catalogue_.keepTemp(table, columns);
    else
        recordColumns(schema, columns.front().table, columns);
    schemaChanged();
}

void Link::recordColumns(const QString& schema, const QString& table, const std::vector<tsql::CatalogColumn>& columns)
{
    const QString catalogue = quoted(schema) + QStringLiteral(".\"__columns\"");
    std::vector<Statement> batch;
    batch.push_back({QStringLiteral("DELETE FROM %1 WHERE tbl = $1").arg(catalogue).toStdString(), {table}});
    const std::string insert =
        QStringLiteral("INSERT INTO %1 VALUES ($1, $2, $3, $4::text, $5, $6, $7, $8, $9, $10)").arg(catalogue).toStdString();
    int ordinal = 0;
    for (const auto& c : columns)
        batch.push_back({insert, {table, c.name, ++ordinal, c.type, c.length, c.precision, c.scale, c.identity ? 1 : 0,
                                  c.nullable ? 1 : 0, c.primaryKey ? 1 : 0}});
    session_.executeBatch(batch);
}

// Whether the rows of a run of this INSERT may go out as one INSERT: not
// into a table with a key that refers to itself, where a row may refer to
// one a later insert of the run writes (refused one by one, seen by a
// whole INSERT's check at its end).
bool Link::joinsRuns(const tsql::SqlStep& step)
{
    if (step.facts.tables.size() != 1 || step.sql.size() < 6 || qstrnicmp(step.sql.c_str(), "INSERT", 6) != 0)
        return false;
    const tsql::TableName& table = step.facts.tables.front();
    const QString schema = schemaFor(table.schema);
    if (schema == QLatin1String("pg_temp"))   // a temp table refers to no table
        return true;
    const QString name = quoted(schema) + QLatin1Char('.') + quoted(table.name);
    const auto known = selfReferring_.constFind(name);
    if (known != selfReferring_.cend())
        return !*known;
    const Result found = session_.execute("SELECT 1 FROM pg_constraint WHERE contype = 'f' AND conrelid = confrelid "
                                          "AND conrelid = to_regclass($1::text)",
                                          {name});
    selfReferring_.insert(name, !found.rows.empty());
    return found.rows.empty();
}

void Link::schemaChanged()
{
    lastWrites_ = {};
    selfReferring_.clear();
    catalogue_.forget(database_);
    sources_.clear();
    tsql::clearTranslationCache();
}

QString Link::schemaFor(const QString& translatorSchema) const
{
    if (translatorSchema.isEmpty() || translatorSchema == QLatin1String("main"))
        return schemaOf(database_);
    if (translatorSchema == QLatin1String("temp"))
        return QStringLiteral("pg_temp");
    return schemaOf(translatorSchema);
}

void Link::deliver(const Result& result, const std::vector<tsql::ColumnHint>* hints, RowSink* sink)
{
    sink->begin(describe(result, hints));
    for (const auto& row : result.rows)
        sink->row(Row(row.data(), static_cast<int>(row.size())));
    sink->end();
}

const Link::TableSource& Link::tableSource(unsigned oid)
{
    auto found = sources_.constFind(oid);
    if (found != sources_.constEnd())
        return *found;
    TableSource source;
    const Result rows = session_.execute(
        "SELECT n.nspname, c.relname, a.attnum, a.attname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 WHERE c.oid = $1::bigint::oid",
        {static_cast<std::int64_t>(oid)});
    for (const auto& row : rows.rows) {
        const QString schema = row[0].toString();
        // the server's own catalogue (sp_who's rows) is no database of ours
        const bool server = schema.startsWith(QLatin1String("pg_catalog")) || schema == QLatin1String("information_schema")
                         || schema == QLatin1String("public");
        source.schema = server                                 ? QString()
                      : schema == schemaOf(database_)        ? QStringLiteral("main")
                      : schema == QLatin1String("msdb")      ? QStringLiteral("MSDB")
                      : schema.startsWith(QLatin1String("pg_temp")) ? QStringLiteral("temp")
                                                                    : schema;
        source.table = row[1].toString();
        source.columns.insert(static_cast<int>(row[2].toInt()), row[3].toString());
    }
    return *sources_.insert(oid, source);
}

std::vector<ColumnInfo> Link::describe(const Result& result, const std::vector<tsql::ColumnHint>* hints)
{
    std::vector<ColumnInfo> out;
    out.reserve(result.columns.size());
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        ColumnInfo info;
        const ColumnSource source = i < result.sources.size() ? result.sources[i] : ColumnSource{};
        info.type = fieldTypeOf(source.type);
        const tsql::ColumnHint hint = hints && i < hints->size() ? (*hints)[i] : tsql::ColumnHint::None;
        if (hint != tsql::ColumnHint::None)
            info.type = Connection::Impl::fieldTypeOfHint(hint);
        QString origin;
        const TableSource* base = source.table ? &tableSource(source.table) : nullptr;
        if (base && !base->schema.isEmpty()) {
            const TableSource& table = *base;
            const tsql::TableName name{table.schema, table.table};
            for (const tsql::CatalogColumn& c : catalogue_.columns(catalogueName(name))) {
                if (c.name.compare(table.columns.value(source.column), Qt::CaseInsensitive) != 0)
                    continue;
                info.database = table.schema;
                info.table = c.table.isEmpty() ? table.table : c.table;
                info.origin = origin = c.name;
                info.declaredType = c.type;
                info.type = TypeCatalogue::fieldTypeOf(c.type);
                info.size = c.length;
                info.precision = c.precision;
                info.scale = c.scale;
                info.primaryKey = c.primaryKey;
                info.autoIncrement = c.identity;
                info.nullable = c.nullable;
                break;
            }
        }
        const QString& given = result.columns[i];
        info.name = spellings_.value(given, origin.compare(given, Qt::CaseInsensitive) == 0 ? origin : given);
        out.push_back(std::move(info));
    }
    return out;
}

void Link::beginTrans(QDateTime* clock)
{
    sendDeferred();
    if (clock)
        followPinnedClock();
    // The current database's write lock, from the BEGIN on: a posting's
    // read-decide-write sees no other writer of the account, as on the
    // embedded server; reads outside transactions do not wait for it.
    std::string now;
    session_.beginTransaction(schemaOf(database_), clock ? &now : nullptr);
    if (clock)
        *clock = parseDateTime(QString::fromStdString(now));
}

void Link::commitTrans()
{
    sendDeferred(true);
}

void Link::rollbackTrans()
{
    deferred_.clear();   // undone with the transaction
    session_.rollback();
    clockKnown_ = false;   // a clock set inside the transaction went with it
    // DDL of the transaction is undone with it.
    schemaChanged();
}

void Link::savepoint(Connection::SavepointAction action, const char* name)
{
    sendDeferred();
    const std::string n = name;
    switch (action) {
    case Connection::SavepointAction::Set: session_.runScript("SAVEPOINT " + n); break;
    case Connection::SavepointAction::Release: session_.runScript("RELEASE SAVEPOINT " + n); break;
    case Connection::SavepointAction::RollBack:
        session_.runScript("ROLLBACK TO SAVEPOINT " + n + "; RELEASE SAVEPOINT " + n);
        break;
    }
}

void Link::beginReadingInTransaction()
{
    sendDeferred();
    session_.runScript("SAVEPOINT korvex_reading; SET TRANSACTION READ ONLY");
    readingOnly_ = true;
}

void Link::endReadingInTransaction()
{
    readingOnly_ = false;
    deferred_.clear();   // nothing of the scope's is written
    // A setting made meanwhile (the pinned clock) went with the savepoint.
    clockKnown_ = false;
    session_.runScript("ROLLBACK TO SAVEPOINT korvex_reading; RELEASE SAVEPOINT korvex_reading");
}

void Link::use(const QString& database)
{
    sendDeferred();
    if (session_.inTransaction())
        throw Error(ErrorCode::General, QStringLiteral("USE statement is not allowed in a transaction."));
    requireUse(database);
    pg::use(session_, database);
    database_ = database;
    catalogue_.keepSearchIndexed(ensureSearchIndexes(session_, schemaOf(database)));
    schemaChanged();
}

void Link::requireSysadmin() const
{
    if (!rights_.sysadmin)
        throw serverError(ServerError::Denied);
}

void Link::requireUse(const QString& database)
{
    requireDatabase(session_, database);
    if (rights_.sysadmin || Server::isMsdb(database))
        return;
    if (!session_.execute("SELECT has_schema_privilege($1::text, 'USAGE')", {schemaOf(database)}).rows.front().front().toBool())
        throw serverError(ServerError::CannotOpenDatabase, {database});
}

QDateTime Link::serverTime()
{
    followPinnedClock();
    const Result now = session_.execute(clockQuery);
    return parseDateTime(now.rows.front().front().toString());
}

bool Link::hasDatabase(const QString& database)
{
    sendDeferred();
    return pg::databaseExists(session_, database);
}

std::int64_t Link::lastIdentity()
{
    sendDeferred();
    try {
        return session_.execute("SELECT lastval()").rows.front().front().toInt();
    } catch (const Error&) {
        return 0;   // no identity generated in this session yet
    }
}

// GetDate() gives the server's clock pinned where the embedded server's is.
void Link::followPinnedClock()
{
    const QDateTime pinned = Server::pinnedClock();
    if (clockKnown_ && pinned == clockSent_)
        return;
    sendDeferred();   // the writes waiting read the clock as it was
    session_.execute("SELECT set_config('korvex.clock', $1::text, false)",
                     {pinned.isValid() ? canonicalDateTime(pinned) : QString()});
    clockSent_ = pinned;
    clockKnown_ = true;
}

} // namespace db::pg
