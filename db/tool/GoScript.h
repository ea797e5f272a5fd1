#pragma once
// A T-SQL script in batches, split at the separator lines the program's own
// script runner uses (db::tsql::isGoLine). Each batch remembers the line it
// starts on.

#include <QString>
#include <vector>

namespace dbbuild {

struct ScriptBatch {
    QString text;
    int firstLine = 1;   // line of the batch's first non-blank line
};

std::vector<ScriptBatch> splitGoScript(const QString& script);

// The table a "Create Table <name>" batch creates, or empty.
QString createdTable(const QString& batch);

} // namespace dbbuild
