#pragma once
// A db::Connection on a networked PostgreSQL server (its Data Source names
// one: "host", "host:port" or "host,port", optionally with "/database"):
// the connection hands every call to this link. T-SQL is translated for
// PostgreSQL and run through a Session, with the same steps as on the
// embedded server: statements, If [Not] Exists branches, procedure calls
// (the registry's C++ procedures on this connection) and the server's
// commands. A result's rows reach the caller's RowSink as typed values,
// with their columns' sources and T-SQL types from the catalogue; the
// result's column names keep the case the T-SQL text gives them.
//
// A database of the server is a schema (PgServerCommands.h) holding its
// column catalogue __columns; tables made by CREATE TABLE are made from the
// T-SQL types (PgTables.h) and recorded there, temp tables are the session's
// temporary tables, and after an INSERT that writes an identity column the
// identity's next value moves past the rows.

#include "platform/db/BatchRun.h"
#include "platform/db/Connection.h"
#include "platform/db/LoginStore.h"
#include "platform/db/pg/PgCatalogue.h"
#include "platform/db/pg/PgSession.h"
#include "platform/db/tsql/Batch.h"

#include <QHash>
#include <functional>
#include <memory>

namespace db::pg {

class Link {
public:
    // Throws db::Error: the server does not answer (General, 17), it refuses
    // the login (LoginFailed), the database does not exist or is not the
    // login's to use. No database: the login's default one, else MSDB.
    Link(const ServerName& server, const QString& user, const QString& password, const QString& database,
         int connectTimeoutSeconds);

    ~Link();

    std::int64_t execute(Connection& self, const QString& tsql, Parameters* params, RowSink* sink, bool parseParameters);
    // A write of a Connection::Batch: the T-SQL text's statements wait to go
    // out with the batch's other writes when each is a plain write (no rows,
    // no DDL); any other text runs now, after the writes waiting. The rows
    // the text's last statement changes are added to the batch's total and
    // written to the text's own count, each when given.
    struct Counts {
        std::int64_t* total = nullptr;
        std::int64_t* own = nullptr;
    };
    // apart: an UPDATE that changes rows the same text with other values does not.
    void defer(Connection& self, const QString& tsql, Parameters* params, Counts counts, bool apart = false);
    // The same text for every set of values nextRow() gives; returns the
    // runs. apart: an UPDATE whose runs change rows none of the others do.
    // owner: the batch the writes are the batch's (its total), for whose
    // run() their failure is its own.
    std::int64_t deferEach(Connection& self, const QString& tsql, Parameters& params,
                           const std::function<bool()>& nextRow, bool apart = false,
                           const std::int64_t* owner = nullptr);
    // Sends the writes waiting, in one message; the first failure is thrown
    // with that write's error. Everything else asked of the link sends them
    // first (a commit in the same message); a rollback drops them.
    // commit: the transaction's COMMIT goes after them (see Session::executeWrites).
    // read: a read that comes next, sent in the same message after them
    // inside a transaction (Session::executeWrites); its failure is not
    // thrown here, and it is not done then.
    // A write failing that is not of the batch whose run() sends them
    // (`reporter`: its total) names itself in the error (Error::statement()).
    // The answers of the writes sent without waiting are read first.
    void sendDeferred(bool commit = false, Session::ReadAfter* read = nullptr, const std::int64_t* reporter = nullptr);
    // Writes whose counts nobody reads (Batch::runLater): outside a
    // transaction the writes waiting go out now, each on its own without
    // waiting for its answer (Session::sendUnanswered); inside one they
    // wait for the next call.
    void sendWithoutWaiting();
    // The batch counting into `total` is gone: its writes still waiting count nowhere.
    void forgetBatch(const std::int64_t* total);
    // PostgreSQL text as it stands, with :Name parameters (the layer's own);
    // hints: the translator's types of the result columns, where known.
    std::int64_t executeText(const std::string& sql, const Parameters* params, RowSink* sink,
                             const std::vector<tsql::ColumnHint>* hints = nullptr);
    std::shared_ptr<const tsql::Batch> translate(const QString& tsql, bool parseParameters);

    // clock: the server's clock read with the BEGIN (serverTime(), at no round trip of its own).
    void beginTrans(QDateTime* clock = nullptr);
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return session_.inTransaction(); }
    // A savepoint of the open transaction (a procedure's), set, released or rolled back to.
    void savepoint(Connection::SavepointAction action, const char* name);

    void use(const QString& database);
    const QString& currentDatabase() const { return database_; }
    const tsql::Catalog& catalogue() const { return catalogue_; }
    void setCommandTimeout(int seconds)
    {
        sendDeferred();
        session_.setCommandTimeout(seconds);
    }
    std::int64_t sessionId() const { return session_.processId(); }
    QDateTime serverTime();
    // The identity value the session's last INSERT generated; 0 when none did.
    std::int64_t lastIdentity();
    bool hasDatabase(const QString& database);
    bool lost() const { return session_.lost(); }
    // Whether the server has closed the link meanwhile, from what already
    // arrived (between calls, outside a transaction).
    bool closedByServer() { return deferred_.empty() && !session_.awaitsAnswers() && session_.closedByServer(); }
    // Inside a Connection::ReadingOnly scope: the steps that are more than a
    // reading (procedure calls, server commands, DDL) are refused, as on the
    // embedded server.
    void setReadingOnly(bool readingOnly) { readingOnly_ = readingOnly; }
    // A reading scope inside the open transaction (the reads of a save):
    // the writes waiting go out first, then the scope's statements run in a
    // savepoint whose part of the transaction is read-only; its end goes
    // back to that savepoint, which makes the transaction writable again.
    void beginReadingInTransaction();
    void endReadingInTransaction();

private:
    using Run = BatchRun;
    struct TableSource {
        QString schema, table;              // as the catalogue names them
        QHash<int, QString> columns;        // by attribute number
    };
    void runSteps(Connection& self, const tsql::Steps& steps, Run& run);
    void runSql(const tsql::SqlStep& step, Run& run);
    bool probe(const tsql::SqlStep& step, Run& run);
    std::string inKeyOrder(const tsql::SqlStep& step);
    void runExec(Connection& self, const tsql::ExecStep& exec, Run& run);
    void runServer(Connection& self, const tsql::ServerStep& step, Run& run);
    Result runText(const std::string& sql, const QStringList& names, const Parameters* params);
    Result readInto(const std::string& sql, const tsql::SqlStep& step, const Parameters* params, RowSink& sink);
    // Whether a text's first statement is a read that may go out with the writes waiting.
    bool readsFirst(const tsql::Batch& batch) const;
    void deliver(const Result& result, const std::vector<tsql::ColumnHint>* hints, RowSink* sink);
    std::vector<ColumnInfo> describe(const Result& result, const std::vector<tsql::ColumnHint>* hints);
    const TableSource& tableSource(unsigned oid);
    QString schemaFor(const QString& translatorSchema) const;
    void createTable(const QString& tsqlCreateTable);
    void alterTable(const tsql::ServerStep& step);
    void keepView(const tsql::StatementFacts& facts);
    void makeViews(Connection& self, const QString& database, const QStringList& views);
    void restoreDatabase(Connection& self, const QString& database, const QString& file);
    // A table as the catalogue names it ("JBGoods", "#T", "MSDB.X"): its schema and name.
    std::pair<QString, QString> placeOf(const QString& catalogueTable) const;
    void recordColumns(const QString& schema, const QString& table, const std::vector<tsql::CatalogColumn>& columns);
    void catchUpIdentity(const tsql::SqlStep& step);
    // The statement that moves an identity past the values an INSERT wrote; empty when none is needed.
    std::string identityCatchUpFor(const tsql::SqlStep& step);
    bool joinsRuns(const tsql::SqlStep& step);
    // places: where each name was found among the parameters last time,
    // looked at first (the runs of one text give them in the same order).
    Statement statementOf(const std::string& sql, const QStringList& names, const Parameters* params,
                          std::vector<qsizetype>* places = nullptr) const;
    // What a text's statements need to be queued as writes, found once for
    // all its runs: whether each joins runs, its identity catch-up, where
    // its parameters were found. None when the text is more than plain writes.
    struct StepWrite {
        const tsql::SqlStep* step = nullptr;
        bool joinsRuns = false;
        std::string catchUp;
        std::vector<qsizetype> places;
    };
    std::optional<std::vector<StepWrite>> writesOf(const tsql::Batch& batch, bool apart);
    // The writes of the text defer() queued last, for its next run.
    struct LastWrites {
        std::shared_ptr<const tsql::Batch> batch;
        bool apart = false;
        std::optional<std::vector<StepWrite>> writes;
    } lastWrites_;
    void queueWrites(std::vector<StepWrite>& writes, const Parameters* params, Counts counts, const QString& tsql,
                     const std::int64_t* owner);
    void schemaChanged();
    void followPinnedClock();
    // Server-level commands are the system administrator's.
    void requireSysadmin() const;
    // A database the login may use: MSDB, its default and those granted to it (all for a system administrator).
    void requireUse(const QString& database);

    Session session_;
    bool readingOnly_ = false;
    LoginRights rights_;
    QString database_;
    Catalogue catalogue_;
    QHash<unsigned, TableSource> sources_;
    // The spelling of each name of the T-SQL text being run, by its lower case.
    QHash<QString, QString> spellings_;
    // The last text translated and its spellings.
    QString spelledText_;
    QHash<QString, QString> spelled_;
    // The pinned clock the session was last given (GetDate()), and whether it was.
    QDateTime clockSent_;
    bool clockKnown_ = false;
    // Writes of a batch not sent yet, with the spelling of the names of
    // their T-SQL text (for the error naming a table) and where their
    // changed rows are counted (none for a statement of the layer's own),
    // the T-SQL text they come from and the batch they are of (its total;
    // none once it is gone).
    struct Deferred {
        Statement statement;
        QHash<QString, QString> spellings;
        Counts counts;
        bool identityCatchUp = false;
        QString tsql;
        const std::int64_t* owner = nullptr;
    };
    std::vector<Deferred> deferred_;
    // Whether a table ("schema"."table") has a key referring to itself.
    QHash<QString, bool> selfReferring_;
};

} // namespace db::pg
