/*
 * Runs stored procedures that are C++ functions: an Exec statement's arguments are evaluated,
 * matched to the procedure's parameters, and the body runs inside a transaction. callProcedure()
 * serves batches and passes through ProcedureRegistry::call(), which looks the procedure up,
 * binds, runs and copies outputs back, in that order. A body reads its inputs and sets its outputs
 * through ProcedureCall. Two maps, one by normalized name and one by the spelling callers used,
 * share one mutex. The mutex is held for the lookup and released before the body runs, so a body
 * may itself call a procedure.
 */
#include "platform/db/ProcedureRegistry.h"

#include "platform/db/SqlQuote.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Server.h"
#include "platform/db/SqliteError.h"
#include "platform/db/tsql/Batch.h"

#include <QHash>
#include <QMutex>

namespace db {

namespace {

// Held through shared pointers to const: a call in progress keeps its own procedure alive and
// unchanged, even if add() replaces the entry meanwhile.
struct Procedure {
    QString name;
    std::vector<ProcedureParameter> parameters;
    ProcedureBody body;
    ProcedureWrites writes = ProcedureWrites::Several;
};

// Made on first use, so add() can run during static initialization in another source file without
// depending on the order of construction.
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}

// Declared ahead because the first use of procedures() stores it in the map, before its definition
// below.
void attachDatabase(ProcedureCall& call);

// The server's own procedures are always there.
QHash<QString, std::shared_ptr<const Procedure>>& procedures()
{
    // Filled once, without add(): the keys here must already be trimmed and lower case, and the
    // parameter names bare. filename2 has a null default, so a call may leave it out.
    static QHash<QString, std::shared_ptr<const Procedure>> map = [] {
        QHash<QString, std::shared_ptr<const Procedure>> system;
        system.insert(QStringLiteral("sp_attach_db"),
                      std::make_shared<Procedure>(Procedure{QStringLiteral("sp_attach_db"),
                                                            {{QStringLiteral("dbname")},
                                                             {QStringLiteral("filename1")},
                                                             {QStringLiteral("filename2"), false, Value()}},
                                                            attachDatabase}));
        return system;
    }();
    return map;
}

// The procedures by the names callers wrote, as they wrote them.
QHash<QString, std::shared_ptr<const Procedure>>& spellings()
{
    // Hashed by exact text, so "SP_X" and "sp_x" are two entries sharing one procedure. Hold
    // registryMutex() while using either map.
    static QHash<QString, std::shared_ptr<const Procedure>> map;
    return map;
}

// sp_attach_db called by name: the server's command, with its rights and
// checks on either back end (the log file means nothing here).
void attachDatabase(ProcedureCall& call)
{
    // Both values go into one arg() call, so a "%2" inside the database name is not taken for a
    // place marker. The name is trimmed, the file name passes as written.
    call.connection().execute(QStringLiteral("exec sp_attach_db %1, %2")
                                  .arg(quoted(call.in(QStringLiteral("dbname")).toString().trimmed()),
                                       quoted(call.in(QStringLiteral("filename1")).toString())));
}

// A parameter name as a caller writes it, without its '@' or ':' and the
// blanks around it ("@ValiDay " names ValiDay).
QStringView procedureParameterKey(QStringView name)
{
    // The result is a view into the caller's string, which must outlive it. One prefix is removed,
    // and the second trim takes the blanks after it, so "@ ValiDay" also gives ValiDay.
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char(':')))
        name = name.mid(1);
    return name.trimmed();
}

const char* const kSavepoint = "korvex_procedure";

} // namespace

// Throws rather than returning a marker, so in() and setOut() can index values_ with the result
// unchecked.
std::size_t ProcedureCall::indexOf(const QString& name) const
{
    const QStringView key = procedureParameterKey(name);
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (sameName(parameters_[i].name, key))
            return i;
    throw Error(ErrorCode::BadArgument, serverMessage(ServerError::NotAParameter, {QStringLiteral("@%1").arg(name), QString()}), ServerError::NotAParameter);
}

// Here one byte counts as one Latin-1 character. A name beyond ASCII that is written as UTF-8
// would not match and needs the QString overload.
std::size_t ProcedureCall::indexOf(QLatin1StringView name) const
{
    QLatin1StringView key = name.trimmed();
    if (key.startsWith('@') || key.startsWith(':'))
        key = key.mid(1).trimmed();
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    throw Error(ErrorCode::BadArgument, serverMessage(ServerError::NotAParameter, {QStringLiteral("@%1").arg(name), QString()}), ServerError::NotAParameter);
}

// After a sink for one result set has been handed out, later calls get null, and the return
// functions below then do nothing.
RowSink* ProcedureCall::takeSink()
{
    RowSink* sink = sink_;
    if (sink && !sink->takesEveryResult())
        sink_ = nullptr;   // one result set per call, unless the caller reads them all
    return sink;
}

// Without a sink the query is not run at all, so a body must not rely on it for side effects.
void ProcedureCall::returnRows(const std::string& sqliteSelect, const Parameters* params)
{
    if (RowSink* sink = takeSink())
        connection_.executeSqlite(sqliteSelect, params, sink);
}

void ProcedureCall::returnQueryRows(const QString& tsqlSelect, Parameters* params)
{
    if (RowSink* sink = takeSink())
        connection_.execute(tsqlSelect, params, sink);
}

namespace {

// The arguments of an Exec statement: its literals and the caller's
// parameters it names (a missing one is an error unless it is an output).
std::vector<ProcedureArgument> procedureArguments(const tsql::ExecStep& exec, const Parameters* params)
{
    // Keeps the order and the count of exec.arguments: callProcedure() pairs the two lists by
    // index afterwards.
    std::vector<ProcedureArgument> arguments;
    for (const auto& a : exec.arguments) {
        ProcedureArgument arg;
        arg.name = a.name;
        arg.output = a.output;
        if (a.literal) {
            arg.value = *a.literal;
        } else if (!a.parameter.isEmpty()) {
            const Parameter* p = params ? params->find(a.parameter) : nullptr;
            // An output the batch does not hold yet is let through with an empty value, since the
            // body is to fill it.
            if (!p && !a.output)
                throw Error(ErrorCode::BadArgument, serverMessage(ServerError::ParameterValue, {QLatin1Char(':') + a.parameter}),
                            ServerError::ParameterValue);
            if (p)
                arg.value = p->value;
        }
        arguments.push_back(arg);
    }
    return arguments;
}

} // namespace

bool callsWho(const tsql::ExecStep& exec)
{
    // Compares what follows the last dot, so "master.dbo.sp_who" and "SP_WHO" both match.
    return exec.procedure.section(QLatin1Char('.'), -1).compare(QLatin1String("sp_who"), Qt::CaseInsensitive) == 0;
}

void callProcedure(Connection& connection, const tsql::ExecStep& exec, BatchRun& run)
{
    std::vector<ProcedureArgument> arguments = procedureArguments(exec, run.params);
    ProcedureRegistry::call(connection, exec.procedure, arguments, run.takeSink());
    // Reached only when the call did not throw, so a failed procedure leaves the batch's
    // parameters as they were. Literals marked as output have no parameter to write to and are
    // passed over.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto& a = exec.arguments[i];
        if (a.output && !a.parameter.isEmpty() && run.params)
            (*run.params)[a.parameter].value = arguments[i].value;
    }
    // An Exec counts as no changed rows, whatever its body wrote.
    run.changes = 0;
}

void ProcedureRegistry::add(const QString& name, std::vector<ProcedureParameter> parameters, ProcedureBody body,
                            ProcedureWrites writes)
{
    // Stored bare, because call() and indexOf() strip the prefix from the name they look for and
    // compare the rest.
    for (auto& p : parameters) {
        p.name = p.name.trimmed();
        if (p.name.startsWith(QLatin1Char('@')))
            p.name = p.name.mid(1).trimmed();
    }
    // Keeps the name as registered for error messages; the trimmed lower-case form serves as the
    // key.
    auto procedure = std::make_shared<Procedure>(Procedure{name, std::move(parameters), std::move(body), writes});
    QMutexLocker lock(&registryMutex());
    procedures().insert(name.trimmed().toLower(), procedure);
    // A remembered spelling may point to the procedure just replaced, so all are forgotten under
    // the same lock as the insert.
    spellings().clear();
}

bool ProcedureRegistry::contains(const QString& name)
{
    QMutexLocker lock(&registryMutex());
    return procedures().contains(name.trimmed().toLower());
}

void ProcedureRegistry::call(Connection& connection, const QString& name, std::vector<ProcedureArgument>& arguments,
                             RowSink* sink)
{
    // Copied out under the lock, and keeps the parameters referred to below alive until the call
    // ends.
    std::shared_ptr<const Procedure> procedure;
    {
        QMutexLocker lock(&registryMutex());
        // Callers name a procedure the same way each time: the spelling is
        // looked up as given first.
        procedure = spellings().value(name);
        // The slow path normalizes the name: " DBO.SP_Attach_DB" becomes "dbo.sp_attach_db", then
        // "sp_attach_db". A name that finds nothing is not remembered.
        if (!procedure) {
            QString key = name.trimmed().toLower();
            if (key.startsWith(QLatin1String("dbo.")))
                key = key.mid(4);
            procedure = procedures().value(key);
            // The limit keeps generated spellings from growing the map without end. Past it, a new
            // spelling still resolves, by the slow path.
            if (procedure && spellings().size() < 1024)
                spellings().insert(name, procedure);
        }
    }
    if (!procedure)
        throw serverError(ServerError::NoProcedure, {name});

    const auto& parameters = procedure->parameters;
    // slotOf gives the parameter an argument goes to, and is used again to copy outputs back;
    // bound marks the parameters already taken.
    std::vector<int> slotOf(arguments.size(), -1);
    std::vector<bool> bound(parameters.size(), false);
    // Counts positional arguments alone. With dbname, filename1 and filename2, the call 'x',
    // @filename2 = 'z', 'y' fills slots 0, 2 and 1, since the named argument does not move it.
    std::size_t position = 0;
    for (std::size_t a = 0; a < arguments.size(); ++a) {
        int slot = -1;
        if (!QStringView(arguments[a].name).trimmed().isEmpty()) {
            const QStringView key = procedureParameterKey(arguments[a].name);
            for (std::size_t p = 0; p < parameters.size(); ++p)
                if (sameName(parameters[p].name, key))
                    slot = static_cast<int>(p);
            if (slot < 0)
                throw Error(ErrorCode::BadArgument,
                            serverMessage(ServerError::NotAParameter, {QLatin1Char('@') + key.toString().toLower(), procedure->name}),
                            ServerError::NotAParameter);
        } else {
            if (position >= parameters.size())
                throw Error(ErrorCode::BadArgument,
                            QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(procedure->name));
            slot = static_cast<int>(position++);
        }
        // Also catches a name that repeats a position: 'x', @dbname = 'y' aims twice at slot 0.
        if (bound[slot])
            throw Error(ErrorCode::BadArgument,
                        QStringLiteral("Parameter @%1 was supplied multiple times.").arg(parameters[slot].name));
        bound[slot] = true;
        slotOf[a] = slot;
    }

    // Keeps references to the connection and the parameters, and starts with one empty value for
    // each parameter.
    ProcedureCall call(connection, parameters, sink);
    for (std::size_t a = 0; a < arguments.size(); ++a)
        call.values()[slotOf[a]] = arguments[a].value;
    // An argument passed as null counts as bound, so the default does not replace it. An output
    // left out simply keeps its empty value.
    for (std::size_t p = 0; p < parameters.size(); ++p) {
        if (bound[p] || parameters[p].output)
            continue;
        if (!parameters[p].defaultValue)
            throw Error(ErrorCode::BadArgument,
                        QStringLiteral("Procedure or function '%1' expects parameter '@%2', which was not supplied.")
                            .arg(procedure->name, parameters[p].name));
        call.values()[p] = *parameters[p].defaultValue;
    }

    // Comes after binding, so a wrong argument is reported first even on a closed connection.
    if (!connection.isOpen())
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::ObjectClosed), ServerError::ObjectClosed);
    // Inside the caller's transaction a savepoint; on its own, a write transaction
    // taken up front (a read that later wants to write could deadlock).
    // A body writing with one statement at most needs no savepoint: that
    // statement undoes itself when it fails.
    const bool ownTransaction = !connection.inTransaction();
    const bool savepoint = !ownTransaction && procedure->writes == ProcedureWrites::Several;
    if (ownTransaction)
        connection.beginTrans();
    else if (savepoint)
        connection.savepoint(Connection::SavepointAction::Set, kSavepoint);
    try {
        procedure->body(call);
    } catch (...) {
        if (ownTransaction) {
            // The body, or SQLite itself on some errors, may already have ended the transaction.
            // Rolling back without one could raise a second error in place of the first.
            if (connection.inTransaction())
                connection.rollbackTrans();
        } else if (savepoint) {
            connection.savepoint(Connection::SavepointAction::RollBack, kSavepoint);
        }
        throw;
    }
    if (ownTransaction)
        connection.commitTrans();
    else if (savepoint)
        connection.savepoint(Connection::SavepointAction::Release, kSavepoint);

    // Runs after the commit or release, so a failed call leaves the caller's arguments untouched.
    // The parameter's output flag decides here, not the argument's.
    for (std::size_t a = 0; a < arguments.size(); ++a)
        if (parameters[slotOf[a]].output)
            arguments[a].value = call.values()[slotOf[a]];
}

} // namespace db
