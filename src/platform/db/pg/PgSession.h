#pragma once
// A session on a networked PostgreSQL server over libpq: the layer's second
// back end below db::Connection. It runs PostgreSQL text (what the translator
// makes of T-SQL) with typed parameters and reports failures as db::Error
// with the layer's codes:
//   unique violation -> DuplicateKey, foreign key -> ForeignKey,
//   deadlock (40P01) -> native error 1205, lock time-out (55P03) and a
//   cancelled statement -> Timeout, a session ended or a connection lost ->
//   ConnectionLost; at open, a server nobody answers for is told apart from
//   a login the server refuses (LoginFailed).
// Inside an explicit transaction each statement runs in a savepoint sent in
// the same message as the statement, so that a failed statement leaves the
// transaction usable (as on the embedded server) at no extra round trip; only
// a failure costs one, to go back to the savepoint.

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct pg_conn;
struct pg_result;
namespace db { class LockWaitNotice; }

namespace db::pg {

// A networked server as a connection string's Data Source names it:
// "host", "host:port" or "host,port", optionally followed by "/database".
struct ServerName {
    QString host;
    int port = 5432;
    QString database = QStringLiteral("korvex"); // the server's one database

    QString text() const; // host:port/database
};

// Whether a host name is this machine's loopback (localhost, 127.x.x.x, ::1).
bool isLoopback(const QString& host);

// The networked server a Data Source names; none for the embedded server's
// names (empty, ".", "(local)", this machine's name, a folder) and for the
// hosted names of the directory file ("korvex.…").
std::optional<ServerName> networkedServer(const QString& dataSource);

// Where a result column comes from: the table's oid and the column's number
// in it (0 for an expression), and the column's type oid.
struct ColumnSource {
    unsigned table = 0;
    int column = 0;
    unsigned type = 0;
};

// The client field type of a result column of that type oid.
FieldType fieldTypeOf(unsigned typeOid);

// The server's clock as the layer reads it (GetDate(), as text).
inline constexpr const char* clockQuery = "SELECT to_char(tsql_getdate(), 'YYYY-MM-DD HH24:MI:SS.MS')";

// The rows of a statement, as values: integers, reals (numeric too), text
// (dates as canonical text), blobs.
struct Result {
    std::vector<QString> columns;
    std::vector<ColumnSource> sources;
    std::vector<std::vector<Value>> rows;
    std::int64_t changed = 0; // rows an INSERT, UPDATE or DELETE changed
};

struct Statement {
    std::string sql;
    std::vector<Value> parameters;
    // Text and null parameters go without a type, so that each takes the
    // type of its place (a date column, a text column and its collation)
    // as a literal would; where a place gives none (SELECT $1), the
    // statement is sent again with them typed as text of the collation.
    bool textTakesItsPlace = false;
    // An INSERT … VALUES of one row whose run of repeats among a batch's
    // writes may go out as one INSERT of all their rows (its table holds no
    // key that refers to itself, which would see a later row of the run);
    // or an UPDATE of one table whose runs change rows none of the others
    // does, which may go out as one UPDATE … FROM (VALUES …).
    bool joinsRuns = false;
};

class Session {
public:
    // Throws db::Error: General (native 17) when no server answers at that
    // name, LoginFailed (native 18456) when it refuses the login.
    Session(const ServerName& server, const QString& user, const QString& password, int connectTimeoutSeconds = 15);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One statement; parameters are $1, $2, … Text goes as bpchar, so it
    // compares by the column's collation; integers as bigint, reals as numeric.
    Result execute(const std::string& sql, const std::vector<Value>& parameters = {});
    Result execute(const Statement& statement);
    // Takes the rows of a statement as they come, a chunk at a time.
    class RowStream {
    public:
        virtual ~RowStream() = default;
        // The result's columns and their sources, before its first rows.
        virtual void begin(const Result& columns) = 0;
        // The next rows, in order; the receiver may take them.
        virtual void rows(std::vector<std::vector<Value>>& chunk) = 0;
    };
    // One statement whose rows go to `stream` as the server sends them, a
    // chunk at a time, not all at once: a large result is not held twice,
    // and its first rows are handed on before its last have come. A call on
    // the session from inside the stream (a reader that runs a statement of
    // its own) first reads the rest of the result, and the stream goes on
    // from there. Returns the statement's result without its rows.
    Result execute(const Statement& statement, RowStream& stream);
    // Writes a frame hands over together (a save's lines, a posting's
    // steps): sent in one message and read back together, not one round
    // trip each. The first that fails fails the batch, which then leaves no
    // effect (inside a transaction, the transaction goes on). Returns the
    // rows they changed.
    std::int64_t executeBatch(const std::vector<Statement>& statements);
    // Writes a frame hands over whose results it reads none of before going
    // on: sent together (one message, one round trip), each as execute()
    // runs it on its own, in its savepoint inside an explicit transaction
    // (one of their own outside the caller's). The first that fails throws
    // its error, with `failed` set to its place: those before it stay, those
    // after it are not run, and a transaction goes on. A statement that
    // comes again among them (a save's line insert) is parsed and planned
    // once. They go out under one savepoint, a run of the same INSERT of
    // one row (Statement::joinsRuns) as one INSERT of all its rows; when one
    // fails, the transaction goes back to that savepoint and they are sent
    // again each in its own, which finds the failing one (a lock that was
    // not had or a cancelled statement: those before it only, and its error
    // raised). Returns the rows each changed.
    // commit: inside the caller's transaction its COMMIT goes out after them,
    // in the same message; where one of them fails it is not sent, and the
    // transaction goes on.
    // readAfter: inside the caller's transaction, a read that needs them
    // goes out in the same message, after them, in its own savepoint; it is
    // done (its result whole in readAfter->result) when they all went
    // through at the first sending and it did not fail. Otherwise it has
    // left no effect, and the caller runs it again on its own, which raises
    // its error as execute() raises it.
    struct ReadAfter {
        const Statement* statement = nullptr;
        Result result;
        bool done = false;
    };
    // counted: when given, the rows each changed are written there too,
    // and where one fails, those of the writes before it.
    std::vector<std::int64_t> executeWrites(const std::vector<Statement>& statements, std::size_t* failed = nullptr,
                                            bool commit = false, ReadAfter* readAfter = nullptr,
                                            std::vector<std::int64_t>* counted = nullptr);

    // A write outside a transaction whose answer nobody waits for: it goes
    // out now, with a sync of its own (it commits or fails alone, as
    // execute() would run it), and its answer is read by the session's next
    // call, which its failure fails with its error naming `label` (the
    // T-SQL text); `spellings` spell a table the server does not have as the
    // text does. The writes sent so go in order, before anything asked
    // after them.
    void sendUnanswered(const Statement& statement, const QString& label, const QHash<QString, QString>& spellings);
    // Reads the answers of the writes sent without waiting; the first of
    // them that failed throws its error (the others still went through).
    void settle();
    bool awaitsAnswers() const { return !unanswered_.empty() || unansweredFailure_.has_value(); }
    // Whether an answer read already holds a failure settle() throws.
    bool answeredFailure() const { return unansweredFailure_.has_value(); }

    // How long a statement may run, and wait for a lock another session
    // holds, before it fails with the time-out error; 0: for ever.
    void setCommandTimeout(int seconds);

    // A login's password as the server keeps it (a SCRAM-SHA-256 verifier),
    // worked out here: what goes to the server instead of the password.
    QString passwordVerifier(const QString& user, const QString& password);

    // SQL text of several statements without parameters, run as it stands.
    void runScript(const std::string& sql);

    // writeLock: the schema whose write lock the transaction takes as it
    // begins, held to its end (one writing transaction at a time per
    // database, as on the embedded server; only a login that may write the
    // schema can take it).
    // clock: the server's clock (GetDate() as text) read in the BEGIN's
    // message, at no round trip of its own.
    void beginTransaction(const QString& writeLock = {}, std::string* clock = nullptr);
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    // The server process of this session (pg_terminate_backend's argument).
    int processId() const;
    // Whether the connection is gone (ended by the server or the network).
    bool lost() const;
    // Whether the server has closed the connection since the last call (its
    // session ended: pg_terminate_backend, a server stopped): what has
    // already arrived is read, nothing is sent. Between calls only.
    bool closedByServer();

private:
    std::vector<Result> pipeline(const std::vector<Statement>& statements);
    // Queues a statement in the pipeline, its parameters typed as their places say.
    bool send(const Statement& statement);
    // The same, under the name it is kept prepared by (the second time it
    // comes, it is prepared first: `preparing` is called before that prepare
    // is queued, whose result comes before the statement's).
    struct Named {
        std::string key, name;
        bool kept = false;   // prepared before: its plan may be older than its table
    };
    bool sendNamed(const Statement& statement, Named& how, const std::function<void()>& preparing);
    void keepPreparedFew();
    // Sends statements[from..] each in its savepoint, after `first` and
    // followed by `last` when they are given; returns the place of the
    // first that failed (its savepoint rolled back) or statements.size().
    struct Failure {
        QString state, message, detail, column;
    };
    // What a failed result says (the connection's last message where it says nothing).
    Failure failureOf(const pg_result* result) const;
    // together: under one savepoint for all of them, runs of the same
    // INSERT (joinsRuns) as one; a failure then names the first of its run.
    // readAfter: sent after them, before `last` (see executeWrites).
    std::size_t pipelineEach(const std::vector<Statement>& statements, std::size_t from, const char* first,
                             const char* last, std::vector<std::int64_t>& changed, Failure& failure,
                             bool together = false, ReadAfter* readAfter = nullptr);
    std::vector<unsigned> placeTypes(const Statement& statement);
    // The types the server gives each parameter of a statement in its places
    // (untyped text and nulls too), found once.
    const std::vector<unsigned>& parameterTypes(const Statement& statement, const std::string& key);
    std::unordered_map<std::string, std::vector<unsigned>> parameterTypes_;
    // detail and column: the server's DETAIL and COLUMN of the failure, which
    // name a missing parent row's key or a column left null.
    [[noreturn]] void fail(const QString& sqlState, const QString& message, const QString& detail = {},
                           const QString& column = {});
    // The result being handed to a RowStream while the server still sends
    // it; a call from inside the stream reads the rest of it first (drainStream).
    struct Streaming {
        bool guarded = false;     // in a savepoint of its own
        bool reading = true;      // its rows still coming from the server
        bool finished = false;    // the pipeline read to its end
        bool failed = false;
        Failure failure;
        std::vector<std::vector<Value>> rest;   // rows read ahead by a call from inside
    };
    void drainStream();
    // The writes sent without waiting, oldest first, and the first failure
    // read among their answers, not yet thrown.
    struct Unanswered {
        QString label;
        QHash<QString, QString> spellings;
        std::string preparing;   // the key of the statement prepared with it, kept once made
        std::string name;
    };
    std::deque<Unanswered> unanswered_;
    struct UnansweredFailure {
        Failure failure;
        QString label;
        QHash<QString, QString> spellings;
    };
    std::optional<UnansweredFailure> unansweredFailure_;
    // Reads the answers of all the writes sent without waiting, keeping the
    // first failure; leaves pipeline mode.
    void readUnanswered();
    pg_result* execWaiting(const std::string& sql, LockWaitNotice& notice);
    void readStreamRow(Streaming& s, pg_result* raw, Result* columns, std::vector<std::vector<Value>>& into);
    void finishStream(Streaming& s);
    // A stream that refused its rows (a result past what its reader may
    // hold): the statement is cancelled, what the server still sends is
    // dropped unread, and the session goes on.
    void abandonStream(Streaming& s);
    Streaming* streaming_ = nullptr;
    pg_conn* conn_ = nullptr;
    // Statements whose untyped parameters take the types found for them.
    std::unordered_map<std::string, std::vector<unsigned>> placedTypes_;
    bool inTransaction_ = false;
    // The statements prepared under a name for the connection, by their
    // text and parameter types: a statement that comes again (a run of a
    // save's lines, a posting's grouped update, a read each line typed runs)
    // is parsed and planned once. Names are never used twice.
    std::unordered_map<std::string, std::string> preparedWrites_;
    // Statements pipeline() sent once unnamed: prepared the next time they come.
    std::unordered_set<std::string> seenOnce_;
    std::uint64_t writeNames_ = 0;
    static constexpr std::size_t keptWrites = 400;
};

} // namespace db::pg
