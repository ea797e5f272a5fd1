#pragma once
// A client connection to our SQL server (a folder of SQLite files). Every
// statement is T-SQL text; the connection translates it, runs the batch on
// SQLite and reports failures as db::Error with the provider's message.

#include "platform/db/Value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Row;
class Server;
namespace tsql {
class Catalog;
struct Batch;
enum class ColumnHint : std::uint8_t;
}

// Provider-style error codes the client tests for.
enum class ErrorCode : std::int64_t {
    General = 0x80004005,
    DuplicateKey = 0x80040E2F,      // primary or unique key violated
    ForeignKey = 0x80040E2E,        // a referenced row may not be deleted / missing parent
    ConnectionLost = 0x80004006,    // the session was killed or the connection is closed
    LoginFailed = 0x80040E4D,
    Timeout = 0x80040E31,           // the database stayed locked past the command time-out
    Syntax = 0x80040E14,            // the statement could not be translated or prepared
    BadArgument = 0x80070057,
};

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const QString& message, int nativeError = 0)
        : std::runtime_error(message.toStdString()), code_(code), message_(message), nativeError_(nativeError) {}
    ErrorCode code() const { return code_; }
    const QString& message() const { return message_; }
    // SQL Server's error number where the client may look for it (1205: deadlock victim).
    int nativeError() const { return nativeError_; }
    // The column the error is about and the value it refused, where the
    // server knows them (a foreign key without its parent row, a value out of
    // its column's range): a window names the column by its caption.
    const QString& column() const { return column_; }
    const QString& value() const { return value_; }
    Error& about(const QString& column, const QString& value)
    {
        column_ = column;
        value_ = value;
        return *this;
    }
    // The T-SQL text of the write that failed, where a later call reports
    // the failure (a write whose answer the connection did not wait for:
    // Connection::executeWrite, Batch::runLater); empty where the failing
    // call's own statement failed.
    const QString& statement() const { return statement_; }
    Error& inStatement(const QString& tsql)
    {
        statement_ = tsql;
        return *this;
    }
private:
    ErrorCode code_;
    QString message_;
    int nativeError_ = 0;
    QString column_, value_, statement_;
};

// What went wrong, for a message: a database error's own text (with the
// write it comes from, where a later call reported it), else the
// exception's.
inline QString messageOf(const std::exception& error)
{
    if (const auto* dbError = dynamic_cast<const Error*>(&error))
        return dbError->statement().isEmpty() ? dbError->message()
                                              : dbError->message() + QStringLiteral("\n（语句：%1）").arg(dbError->statement().trimmed());
    return QString::fromLocal8Bit(error.what());
}

// Client-side field types, as the dataset reads them.
enum class FieldType : std::uint8_t { Unknown, String, Integer, Float, Boolean, DateTime, Blob };

// One result column with where it came from (for write-back through joins).
struct ColumnInfo {
    QString name;           // result name as the statement gives it
    QString database;       // schema of the base table ("main", "MSDB", "temp"), empty for expressions
    QString table;          // base table, empty for expressions
    QString origin;         // base column name
    QString declaredType;   // T-SQL type from the catalogue ("varchar", "numeric", ...)
    FieldType type = FieldType::Unknown;
    int size = 0;           // text length
    int precision = 0;
    int scale = 0;
    bool primaryKey = false;
    bool autoIncrement = false;
    bool nullable = true;
};

// Receives the rows of the first result of a batch straight off the back end
// (or of every result, when it says so), as typed values (Rows.h). The
// layer's own readers implement it; code above the layer reads rows as
// values through db::RowReader (Rows.h).
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void begin(const std::vector<ColumnInfo>& columns) = 0;
    virtual void row(const Row& row) = 0; // column i of the row is columns[i]
    virtual void end() {}
    virtual bool takesEveryResult() const { return false; }
};

struct Parameter {
    QString name;           // without the leading ':' or '@'
    Value value;
    FieldType type = FieldType::Unknown;
    bool output = false;
};

// Named parameters, found case-insensitively; a name may carry blanks, which are ignored.
class Parameters {
public:
    Parameter& operator[](const QString& name);  // adds when missing
    const Parameter* find(const QString& name) const;
    Parameter* find(const QString& name);
    void set(const QString& name, const Value& value) { (*this)[name].value = value; }
    void set(const QString& name, Value&& value) { (*this)[name].value = std::move(value); }
    // Reached for change, the names may change too: a new names stamp.
    std::vector<Parameter>& items()
    {
        names_ = nextNamesStamp();
        return items_;
    }
    const std::vector<Parameter>& items() const { return items_; }
    bool empty() const { return items_.empty(); }
    // Stands while the names and their order do: no two sets of names get
    // the same stamp, and a parameter added or the items reached for change
    // take a new one. A copy keeps it with the names.
    std::uint64_t namesStamp() const { return names_; }
private:
    static std::uint64_t nextNamesStamp();
    std::vector<Parameter> items_;
    std::uint64_t names_ = nextNamesStamp();
    // Where the next name set is looked for first: parameters set again for
    // each run of a statement come in the order they were first set.
    std::size_t next_ = 0;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Provider=SQLOLEDB.1;Password=..;User ID=..;Initial Catalog=..;Data Source=..
    // or Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Jet OLEDB:Database Password=..
    // A Data Source "host:port" or "host,port" (optionally "/database"), or
    // a host name not this machine's, is a PostgreSQL server (pg/PgConnection.h);
    // ".", "(local)", empty or a folder is the embedded server.
    void setConnectionString(const QString& text);
    QString connectionString() const;
    void setConnectionTimeout(int seconds);
    void setCommandTimeout(int seconds);  // 0: wait for ever
    int connectionTimeout() const;
    int commandTimeout() const;

    void open();                          // throws Error (bad string, login failed, missing database)
    void close();
    bool isOpen() const;
    // Whether the server ended this connection's session (Kill, a server
    // restart, a lost network), as far as is known without asking the
    // server: a call failed on it, the embedded server's registry says
    // killed, or the PostgreSQL server closed the link. The layer then
    // closes the connection, and it stays so until opened (the caller's
    // reconnect; a failed open leaves it ended). Outside a transaction only
    // the registry and the link are looked at; a connection its caller
    // closed (while open) has not ended. A session that ended inside the
    // caller's transaction counts once the caller has ended it (till then
    // inTransaction() stays true, and RollbackTrans is quiet).
    bool sessionEnded();
    QString currentDatabase() const;      // "MSDB", an account name, or the Jet file
    std::shared_ptr<Server> server() const;
    // Whether the connection's server has a database of that name.
    bool databaseExists(const QString& database) const;

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;
    // What other connections committed to the current database, as a mark
    // to keep and compare with one taken later on this connection: the two
    // are equal only when no other connection (of this program or another)
    // committed a change to its file in between. Inside a transaction its
    // write lock holds the mark. Marks of different handles (the connection
    // opened again, another database used) differ. None on a PostgreSQL
    // server, which keeps no such count.
    struct CommitMark {
        std::uint64_t handle = 0;
        std::int64_t version = -1;
        bool operator==(const CommitMark&) const = default;
    };
    std::optional<CommitMark> othersCommitMark();

    // One action of a user (a typed cell, a button): within it, outside a
    // transaction, whether another program changed the column types of a
    // database or ended this session is read at the first statement, not
    // before every statement. A transaction begun or ended in it reads them
    // again, and the ending of a session still stops its next commit. The
    // server's clock is read once in it: serverTime() gives the action's one
    // instant, however often the action asks.
    // Scopes nest; the outermost one ends the action.
    class OneLook {
    public:
        explicit OneLook(Connection& connection);
        ~OneLook();
        OneLook(const OneLook&) = delete;
        OneLook& operator=(const OneLook&) = delete;
    private:
        Connection& connection_;
    };
    // Statements that only read: while one is open, a statement that would
    // change anything (a write, DDL, a procedure call, a server command) is
    // refused before it runs. On the embedded server SQLite says whether a
    // prepared statement writes; on a PostgreSQL server the session's
    // transactions are read-only meanwhile (inside an open transaction, the
    // part of it the scope runs in). For text a user wrote or stored (the
    // user-defined reports, the windows' templates). Scopes nest.
    class ReadingOnly {
    public:
        explicit ReadingOnly(Connection& connection);
        ~ReadingOnly();
        ReadingOnly(const ReadingOnly&) = delete;
        ReadingOnly& operator=(const ReadingOnly&) = delete;
    private:
        Connection& connection_;
        bool setOnServer_ = false;
        bool inTransaction_ = false;   // begun inside an open transaction
    };
    // A savepoint of the open transaction, for the layer's procedures.
    enum class SavepointAction : std::uint8_t { Set, Release, RollBack };
    void savepoint(SavepointAction action, const char* name);

    // Runs a T-SQL batch. Rows of its first row-returning statement go to the sink
    // when one is given; later statements still run. Output parameters of an Exec
    // are written back into params. Returns the rows changed by the last statement.
    std::int64_t execute(const QString& tsql, Parameters* params = nullptr, RowSink* sink = nullptr,
                         bool parseParameters = true);

    // A write whose changed rows its caller does not read (a posting's
    // balance or finish flag, an import's rows), run as execute() runs it.
    // On the embedded server it runs at once. On a PostgreSQL server it
    // joins the writes that wait: inside a transaction it goes out with the
    // connection's next call (the commit at the latest), as a Batch left
    // without run() does; outside one it goes out now, on its own (it
    // commits or fails alone, as execute() would), and its answer is read
    // with the connection's next call. Either way its failure fails that
    // call, with the write's own error naming it (Error::statement()), and
    // the order of the connection's effects is the order of its calls.
    void executeWrite(const QString& tsql, Parameters* params = nullptr);

    // Runs one T-SQL text again and again, each run as execute() runs it,
    // while nextRow() sets the values of params for another run and says
    // true (it sets values only: the parameters' names stay as they are).
    // A text that is one statement is translated, prepared and matched to
    // its parameters once, not for every run. Returns the runs made.
    // On a PostgreSQL server the runs of a plain write go out together, as a
    // Batch sends them. changedByRun, when given, has room for a count per
    // run: each run's changed rows are written there.
    std::int64_t executeEach(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow,
                             std::int64_t* changedByRun = nullptr);

    // Writes a frame hands over together, reading no result of theirs before
    // the batch has run: a save's lines, a posting's independent steps.
    //
    //   db::Connection::Batch batch(connection);
    //   batch.add(QStringLiteral("Delete From T Where OrderNo=:OrderNo"), &params);
    //   batch.addEach(QStringLiteral("Insert Into T(OrderNo,Qty) Values(:OrderNo,:Qty)"), params, nextLine);
    //   batch.run();
    //
    // On the embedded server each text runs at once, as execute() and
    // executeEach() run it. On a PostgreSQL server the plain writes among
    // them (statements that return no rows and change no schema) wait and go
    // out together, each in its own savepoint, in one message when the batch
    // runs, or sooner when anything else is asked of the connection (a read
    // sees them); a text that is more than that (a procedure call, an If
    // Exists) runs in its turn after them. Either way the first failure fails
    // the batch with that write's error: the writes before it stay (the
    // counts asked of add() written), none after it counts, and a
    // transaction goes on. A rollback drops writes
    // still waiting. A batch left without run() leaves its writes to go
    // with the connection's next call.
    class Batch {
    public:
        explicit Batch(Connection& connection) : connection_(connection) {}
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // One T-SQL text with its parameters' values as they are now; the
        // rows its last statement changes are written to *changed (when
        // given) by the time the batch has run.
        void add(const QString& tsql, Parameters* params = nullptr, std::int64_t* changed = nullptr);
        // One T-SQL text for every set of values nextRow() gives (as
        // executeEach() takes them); returns the runs.
        std::int64_t addEach(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow);
        // The same, for an UPDATE whose runs each change rows no other run
        // of it changes (a row's key in each): on a PostgreSQL server its
        // runs may go out as one UPDATE of all their rows. changedByRun, when
        // given, has room for a count per run: each run's changed rows are
        // written there by the time the batch has run.
        std::int64_t addEachApart(const QString& tsql, Parameters& params, const std::function<bool()>& nextRow,
                                  std::int64_t* changedByRun = nullptr);
        // add() of such an UPDATE: the same text added again after it,
        // with other values, changes other rows.
        void addApart(const QString& tsql, Parameters* params, std::int64_t* changed = nullptr);
        // Sends what waits; returns the rows the texts given to add()
        // changed (each text's last statement, as execute() counts them).
        std::int64_t run();
        // run() for writes whose counts no one reads, as executeWrite()
        // runs each of them: on a PostgreSQL server, inside a transaction
        // they wait to go out with the connection's next call (the commit at
        // the latest), outside one they go out now, each on its own, their
        // answers read with the next call; a failure among them fails that
        // call, naming the write.
        void runLater();

    private:
        Connection& connection_;
        std::int64_t changed_ = 0;
    };

    // Errors of the last failed call, newest last (ADO's Errors collection).
    const QStringList& errors() const;
    void clearErrors();

    // The SQLite handle of this connection (the main database is the current
    // database); null on a PostgreSQL server. SQLite takes no lock of its own
    // on it: one thread at a time drives it, every call of the connection
    // holding the lock useHandle() takes while it runs. The layer's own code
    // that drives the handle itself (the dataset's write-back) holds that lock
    // for as long as it does; a benchmark's plain side uses it on the
    // connection's thread.
    sqlite3* handle() const;
    [[nodiscard]] std::unique_lock<std::recursive_mutex> useHandle();
    std::int64_t lastInsertRowId() const;
    // The server's clock (GetDate()); within a OneLook, the instant it was
    // first read there.
    QDateTime serverTime() const;

    // SQLite text run as it stands (no translation), with :Name parameters
    // bound from params; rows of its first row-returning statement go to the
    // sink. For the layer itself and its tests; code above it sends T-SQL.
    // The text addresses tables of the current database: inside a
    // transaction it takes no other database's lock.
    // hints: the translator's types of the result columns (see translate()).
    // On a PostgreSQL server the text is PostgreSQL's.
    std::int64_t executeSqlite(const std::string& sqliteText, const Parameters* params = nullptr,
                               RowSink* sink = nullptr, const std::vector<tsql::ColumnHint>* hints = nullptr);
    // The batch of SQLite steps a T-SQL text becomes on this connection (what
    // execute() runs), for the datasets that read a result in windows.
    std::shared_ptr<const tsql::Batch> translate(const QString& tsql, bool parseParameters = true);
    // `Use database`: switches the current database; temp tables stay.
    void use(const QString& database);
    // This connection's session id (sp_who's spid); 0 when not registered.
    std::int64_t sessionId() const;
    // The type catalogue of the databases on this connection.
    const tsql::Catalog& catalogue() const;
    // Whether the connection is to a PostgreSQL server.
    bool onPostgres() const;

    struct Impl;
private:
    std::unique_ptr<Impl> d;
};

// Whether T-SQL text is exactly one SELECT that only reads, as the
// connection's tokenizer and translator read it: one statement, a SELECT
// (with its unions and subqueries), no INTO, naming tables of the current
// database and temp tables only; a second statement, Exec, a server
// command, DDL, If, another database's table (MSDB's too) or text the
// translator does not take is not.
bool isOneReadingSelect(Connection& connection, const QString& tsql);

} // namespace db
