/*
 * Fills a test account from a module folder's manifest: the table scripts run first, batch by
 * batch, so that the meta rows then inserted find their tables.
 */
#include "support/TemplateModule.h"

#include "support/AccountFixture.h"

#include "DatabaseWriter.h"
#include "ModuleManifest.h"
#include "SourceError.h"

#include "platform/db/StatementLog.h"
#include "platform/db/Value.h"

namespace testing_support {

bool isTemplateModule(const QString& moduleFolder)
{
    const QString src = QStringLiteral("/src/");
    // Counting from the last "/src/" keeps folders above the checkout out of it: for
    // "/a/tests/src/forms/tests/x" only "forms/tests/x" is searched.
    return moduleFolder.mid(moduleFolder.lastIndexOf(src) + src.size()).contains(QStringLiteral("/tests/"));
}

void loadModule(AccountFixture& account, const QString& moduleFolder)
{
    if (!isTemplateModule(moduleFolder))
        return;   // a module of the program: in the account files already
    const db::StatementLog::Pause notTheProgramsOwn;
    const dbbuild::ModuleManifest manifest = dbbuild::readManifest(moduleFolder + QStringLiteral("/module.txt"));
    dbbuild::DatabaseWriter writer(account.connection());
    for (const QString& path : manifest.tables)
        for (const dbbuild::ScriptBatch& batch : dbbuild::splitGoScript(dbbuild::readSourceFile(path)))
            writer.runBatch(batch, path);
    // Read once, after the DDL, and counted up across all the meta files: with a highest number of
    // 40 the first XTTables row gets 41; an empty table gives 0, so numbering starts at 1.
    int tableNo = int(account.scalar(QStringLiteral("Select IsNull(Max(TableNo),0) From XTTables")).toInt());
    for (const QString& path : manifest.meta) {
        dbbuild::RowsFile rows = dbbuild::parseRowsFile(path, dbbuild::readSourceFile(path));
        for (dbbuild::Row& row : rows.rows)
            if (row.table.compare(QStringLiteral("XTTables"), Qt::CaseInsensitive) == 0)
                row.fields.insert(row.fields.begin(), {QStringLiteral("TableNo"), QString::number(++tableNo)});
        writer.insertRows(rows.rows);
    }
}

} // namespace testing_support
