/*
 * Splits a T-SQL script into batches and executes them in order on one connection, stopping at the
 * first failure.
 */
#include "platform/db/ScriptRunner.h"

#include "platform/db/Connection.h"
#include "platform/db/tsql/Translator.h"

namespace db {

QStringList ScriptRunner::splitBatches(const QString& script)
{
    return tsql::splitGoBatches(script);
}

void ScriptRunner::run(Connection& connection, const QString& script, QString* failedBatch)
{
    for (const QString& batch : splitBatches(script)) {
        try {
            connection.execute(batch, nullptr, nullptr, false);
        } catch (...) {
            // Set before the rethrow, and left as it was when no batch fails.
            if (failedBatch)
                *failedBatch = batch;
            throw;
        }
    }
}

} // namespace db
