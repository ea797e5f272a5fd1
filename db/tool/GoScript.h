#pragma once
// A T-SQL script in batches: a line that reads "GO" in any letter case, and
// nothing else, ends a batch. Each batch remembers the line it starts on.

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
