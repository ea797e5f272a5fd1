#pragma once
// A statement or batch with named parameters (:Name), bound as typed values.
// With parameter parsing off (scripts), colons in the text stay as they are.

#include "platform/db/Connection.h"

namespace db {

class Command {
public:
    explicit Command(Connection* connection = nullptr) : connection_(connection) {}
    void setConnection(Connection* connection) { connection_ = connection; }
    void setCommandText(const QString& text) { text_ = text; }
    QString commandText() const { return text_; }
    void setParseParameters(bool on) { parseParameters_ = on; }
    bool parseParameters() const { return parseParameters_; }
    Parameters& parameters() { return parameters_; }

    // Runs the text; rows of its first result go to the sink. Returns the rows changed.
    std::int64_t execute(RowSink* sink = nullptr);

private:
    Connection* connection_;
    QString text_;
    bool parseParameters_ = true;
    Parameters parameters_;
};

} // namespace db
