/*
 * Binds the parameters a caller has set to a procedure run through ProcedureRegistry, then copies
 * the output values back into those parameters.
 */
#include "platform/db/StoredProc.h"
#include "platform/db/ServerMessages.h"

#include "platform/db/ProcedureRegistry.h"

namespace db {

Parameter& StoredProc::addParameter(const QString& name, FieldType type, bool output, const Value& value)
{
    Parameter& p = parameters_[name];
    p.type = type;
    p.output = output;
    p.value = value;
    return p;
}

Value StoredProc::value(const QString& name) const
{
    const Parameter* p = parameters_.find(name);
    return p ? p->value : Value();
}

void StoredProc::execute(RowSink* sink)
{
    if (!connection_ || !connection_->isOpen())
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::ObjectClosed), ServerError::ObjectClosed);
    std::vector<ProcedureArgument> arguments;
    // An output parameter goes in as an empty Value, so what it held before the call does not
    // reach the procedure.
    for (const Parameter& p : parameters_.items())
        arguments.push_back({p.name, p.output ? Value() : p.value, p.output});
    ProcedureRegistry::call(*connection_, name_, arguments, sink);
    // arguments was filled from items() in order, so index i means the same parameter in both
    // lists.
    for (std::size_t i = 0; i < arguments.size(); ++i)
        if (parameters_.items()[i].output)
            parameters_.items()[i].value = arguments[i].value;
}

} // namespace db
