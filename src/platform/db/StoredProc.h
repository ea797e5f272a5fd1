#pragma once
// A stored procedure call as the program makes it: a name, parameters in
// order (name, type, direction), run on a connection. Parameters bind to the
// procedure by name (case and blanks ignored: "@ValiDay " is ValiDay); output
// values are written back into the parameters.

#include "platform/db/Connection.h"

namespace db {

class StoredProc {
public:
    explicit StoredProc(Connection* connection = nullptr) : connection_(connection) {}
    void setConnection(Connection* connection) { connection_ = connection; }
    void setProcedureName(const QString& name) { name_ = name; }
    QString procedureName() const { return name_; }

    Parameters& parameters() { return parameters_; }
    const Parameters& parameters() const { return parameters_; }
    // Appends a parameter (in the order the procedure declares them).
    Parameter& addParameter(const QString& name, FieldType type, bool output = false, const Value& value = {});
    Value value(const QString& name) const;

    // Runs the procedure; its result set, if any, goes to the sink.
    void execute(RowSink* sink = nullptr);

private:
    Connection* connection_;
    QString name_;
    Parameters parameters_;
};

} // namespace db
