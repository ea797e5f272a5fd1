#pragma once
// Fills a database from the text of db/ through a connection of our server:
// runs DDL batches, inserts metadata rows and checks that every template runs.
// Faults come back as SourceError at the file and line of the text concerned.

#include "AccountSource.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}

namespace dbbuild {

class DatabaseWriter {
public:
    explicit DatabaseWriter(db::Connection& connection) : connection_(connection) {}

    void runScript(const ScriptFile& script);
    void runBatch(const ScriptBatch& batch, const QString& file);
    // Inserts the rows (all, or those of the tables listed) in one transaction.
    void insertRows(const std::vector<Row>& rows, const QStringList& onlyTables = {});
    // Runs every template, its condition filled with " 1=1 ".
    void checkTemplates(const std::vector<Template>& templates);

private:
    db::Connection& connection_;
};

} // namespace dbbuild
