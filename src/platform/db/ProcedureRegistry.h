#pragma once
// Stored procedures of the account database are C++ functions, registered
// here by case-insensitive name. A call binds its arguments by name (a name
// may carry '@' and blanks: "@ValiDay ") or by position, runs the body on the
// caller's connection inside the caller's transaction (it sees the caller's
// temp tables), and hands back the output parameters. A body that fails
// leaves nothing behind: each call runs under a savepoint, unless its body
// writes with one statement at most (a statement that fails undoes itself).

#include "platform/db/BatchRun.h"
#include "platform/db/Connection.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace db {

namespace tsql {
struct ExecStep;
}

struct ProcedureParameter {
    QString name;                         // without '@'
    bool output = false;
    std::optional<Value> defaultValue;    // an input that may be left out
};

// An argument as a caller passes it; output values are written back into it.
struct ProcedureArgument {
    QString name;                         // empty: positional
    Value value;
    bool output = false;
};

// Whether an Exec statement calls sp_who, which the server answers itself.
bool callsWho(const tsql::ExecStep& exec);
// Runs an Exec statement's procedure on the connection: its arguments from
// the literals and the batch's parameters, its rows to the batch's sink, its
// output arguments back into the parameters.
void callProcedure(Connection& connection, const tsql::ExecStep& exec, BatchRun& run);

class ProcedureCall {
public:
    ProcedureCall(Connection& connection, const std::vector<ProcedureParameter>& parameters, RowSink* sink)
        : connection_(connection), parameters_(parameters), values_(parameters.size()), sink_(sink) {}
    Connection& connection() { return connection_; }
    const Value& in(const QString& name) const { return values_[indexOf(name)]; }
    const Value& in(const char* name) const { return values_[indexOf(QLatin1StringView(name))]; }
    void setOut(const QString& name, const Value& value) { values_[indexOf(name)] = value; }
    void setOut(const char* name, const Value& value) { values_[indexOf(QLatin1StringView(name))] = value; }
    // Returns the rows of a SQLite query (parameters :Name from `params`) as
    // the procedure's result set, when the caller wants one. For the layer's
    // own procedures and tests.
    void returnRows(const std::string& sqliteSelect, const Parameters* params = nullptr);
    // The same for a T-SQL query: its result columns carry the types the
    // translator gives them (a Cast(0 As bit) column reads as a Boolean).
    // Procedures of the modules use this one, and read and write through
    // connection() in T-SQL as well (db::query, Rows.h).
    void returnQueryRows(const QString& tsqlSelect, Parameters* params = nullptr);
    std::vector<Value>& values() { return values_; }

private:
    std::size_t indexOf(const QString& name) const;
    std::size_t indexOf(QLatin1StringView name) const;   // a body's own names, without allocating
    // The caller's sink for a result set, or null when it wants none (more).
    RowSink* takeSink();
    Connection& connection_;
    const std::vector<ProcedureParameter>& parameters_;
    std::vector<Value> values_;
    RowSink* sink_;
};

using ProcedureBody = std::function<void(ProcedureCall&)>;

// How many statements of a body write: with one at most, a call inside the
// caller's transaction needs no savepoint of its own.
enum class ProcedureWrites : std::uint8_t { Several, AtMostOne };

class ProcedureRegistry {
public:
    static void add(const QString& name, std::vector<ProcedureParameter> parameters, ProcedureBody body,
                    ProcedureWrites writes = ProcedureWrites::Several);
    static bool contains(const QString& name);
    // Throws db::Error for an unknown procedure, an unknown parameter name, a
    // missing input or too many arguments. `sink` may be null.
    static void call(Connection& connection, const QString& name, std::vector<ProcedureArgument>& arguments,
                     RowSink* sink = nullptr);
};

} // namespace db
