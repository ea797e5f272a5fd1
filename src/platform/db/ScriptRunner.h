#pragma once
// Runs a T-SQL script: a line that reads "GO" in any case, and nothing else, ends a
// batch; each batch runs as it stands, with parameter parsing off.

#include <QString>
#include <QStringList>

namespace db {

class Connection;

class ScriptRunner {
public:
    static QStringList splitBatches(const QString& script);
    // Throws db::Error of the first batch that fails, which goes to
    // `failedBatch` when given; the batches before it stay run.
    static void run(Connection& connection, const QString& script, QString* failedBatch = nullptr);
};

} // namespace db
