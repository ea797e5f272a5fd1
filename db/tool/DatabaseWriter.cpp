/*
 * Puts the source onto a database through one connection: scripts batch by batch, rows as inserts,
 * and templates run once to prove that they work. Each db::Error is turned into a SourceError that
 * names the source file and line. The tables must be there before the rows go in and before the
 * templates that read them are checked.
 */
#include "DatabaseWriter.h"

#include <QRegularExpression>
#include "SourceError.h"
#include "TemplateTempTables.h"

#include "platform/db/Connection.h"

#include <QRegularExpression>

namespace dbbuild {

// The first failing batch ends the script; nothing here undoes the batches before it.
void DatabaseWriter::runScript(const ScriptFile& script)
{
    for (const ScriptBatch& batch : script.batches)
        runBatch(batch, script.path);
}

void DatabaseWriter::runBatch(const ScriptBatch& batch, const QString& file)
{
    try {
        connection_.execute(batch.text, nullptr, nullptr, false);
    } catch (const db::Error& e) {
        throw SourceError(file, batch.firstLine, e.message());
    }
}

// All rows of a call go in as one transaction, so a failing row leaves none of them behind. An
// empty onlyTables means no restriction.
void DatabaseWriter::insertRows(const std::vector<Row>& rows, const QStringList& onlyTables)
{
    connection_.beginTrans();
    try {
        for (const Row& row : rows) {
            if (!onlyTables.isEmpty() && !onlyTables.contains(row.table, Qt::CaseInsensitive))
                continue;
            QStringList names, markers;
            db::Parameters params;
            for (const RowField& field : row.fields) {
                names << field.name;
                markers << QLatin1Char(':') + field.name;
                // A field without a value is inserted as an explicit Null, so the column's default
                // does not apply; for the default, the row must leave the field out.
                params.set(field.name, field.value ? db::Value(*field.value) : db::Value());
            }
            const QString sql = QStringLiteral("Insert Into %1(%2) Values(%3)")
                                    .arg(row.table, names.join(QLatin1Char(',')), markers.join(QLatin1Char(',')));
            try {
                connection_.execute(sql, &params);
            } catch (const db::Error& e) {
                throw SourceError(row.file, row.line, QStringLiteral("%1: %2").arg(row.table, e.message()));
            }
        }
        connection_.commitTrans();
    } catch (...) {
        // The transaction may already have ended when the error arrives, so it is rolled back only
        // if still open.
        if (connection_.inTransaction())
            connection_.rollbackTrans();
        throw;
    }
}

void DatabaseWriter::checkTemplates(const std::vector<Template>& templates)
{
    for (const Template& t : templates) {
        QString sql = t.sql;
        // The placeholder gets a condition that is true for every row, so the statement is
        // complete without a user's filter.
        if (templateTakesCondition(t.dataType))
            sql.replace(QStringLiteral("%s"), QStringLiteral(" 1=1 "));
        // A template that takes parameters (":BeginDate") runs with each of them Null.
        static const QRegularExpression marker(QStringLiteral("(?<![\\w:]):([A-Za-z_][A-Za-z0-9_]*)"));
        // The pattern takes a colon only when no word character or colon stands before it, so a
        // cast such as ::int gives no parameter.
        db::Parameters params;
        for (auto it = marker.globalMatch(sql); it.hasNext();)
            params.set(it.next().captured(1), db::Value());
        try {
            for (const QString& statement : templateTempTables(sql))
                connection_.execute(statement);
            // A template runs in every operator's session: only as one
            // SELECT reading the account's data.
            if (!db::isOneReadingSelect(connection_, sql))
                throw db::Error(db::ErrorCode::General, QStringLiteral("it is not one SELECT reading the account's own tables"));
            // Set only after the temporary tables are made, since making them writes; it ends with
            // the try block, before the next template.
            db::Connection::ReadingOnly reading(connection_);
            connection_.execute(sql, &params);
        } catch (const db::Error& e) {
            throw SourceError(t.file, t.sqlLine, QStringLiteral("template %1 does not run: %2").arg(t.dataNo, e.message()));
        }
    }
}

} // namespace dbbuild
