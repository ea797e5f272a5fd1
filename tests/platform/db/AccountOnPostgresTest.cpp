// An account moves between the back ends through a backup file: the empty
// and the demonstration account's backups, restored on both back ends, hold
// the same rows in every table, and so does a backup made on PostgreSQL and
// restored on the embedded server. Needs KORVEX_TEST_PGSERVER.

#include "support/PgTestServer.h"
#include "support/ProgramFolder.h"

#include "DbFixture.h"

#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgBackup.h"
#include "platform/db/pg/PgCatalogue.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgTables.h"

namespace {

QStringList sortedRows(const std::vector<std::vector<db::Value>>& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}


class AccountOnPostgres : public dbtest::DbFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AccountOnPostgres, BackupsMoveBothWaysWithTheSameRows)
{
    KORVEX_REQUIRE_PGSERVER();
    const QString backup = testing_support::ProgramFolder::builtProgramFolder() + QLatin1Char('/') + QString::fromUtf8(GetParam());
    dbtest::takeAsAccountTemplate(testing_support::ProgramFolder::builtProgramFolder() + QStringLiteral("/Data/Korv.dat"));
    connect(QString())->execute(QStringLiteral("Restore Database KvTest From Disk = '%1'").arg(backup));
    auto connection = connect(QStringLiteral("KvTest"));
    db::Connection& embedded = *connection;
    auto s = testsupport::pgTestSession();
    if (db::pg::databaseExists(*s, QStringLiteral("KvTest")))
        db::pg::dropDatabase(*s, QStringLiteral("KvTest"));
    db::pg::restoreBackup(*s, backup, QStringLiteral("KvTest"));
    db::pg::use(*s, QStringLiteral("KvTest"));

    // And back: a backup made on PostgreSQL, restored on the embedded server.
    const QString movedBack = dir.filePath(QStringLiteral("FromPostgres.bak"));
    db::pg::backupDatabase(*s, QStringLiteral("KvTest"), movedBack);
    connect(QString())->execute(QStringLiteral("Restore Database KvBack From Disk = '%1'").arg(movedBack));
    auto back = connect(QStringLiteral("KvBack"));

    const db::pg::Catalogue catalogue(*s, QStringLiteral("KvTest"));
    dbtest::Rows tables;
    embedded.executeSqlite("SELECT DISTINCT tbl FROM __columns ORDER BY tbl", nullptr, &tables);
    ASSERT_GT(tables.rows.size(), 20u);
    std::size_t rowsCompared = 0;
    for (const auto& t : tables.rows) {
        const QString table = t.front().toString();
        SCOPED_TRACE(table.toStdString());
        QStringList bracketed, quoted;
        for (const auto& c : embedded.catalogue().columns(table)) {
            bracketed << QLatin1Char('[') + c.name + QLatin1Char(']');
            quoted << db::pg::quoted(c.name);
        }
        // the types the translator will see on PostgreSQL are the embedded ones
        const auto types = [](const std::vector<db::tsql::CatalogColumn>& columns) {
            QStringList out;
            for (const auto& c : columns)
                out << QStringLiteral("%1 %2(%3,%4,%5) %6%7%8").arg(c.name, c.type).arg(c.length).arg(c.precision).arg(c.scale)
                           .arg(c.identity).arg(c.nullable).arg(c.primaryKey);
            return out;
        };
        EXPECT_EQ(types(catalogue.columns(table)), types(embedded.catalogue().columns(table)));
        const QString select = QStringLiteral("Select %1 From [%2]").arg(bracketed.join(QLatin1Char(',')), table);
        const QStringList expected = sortedRows(query(embedded, select).rows);
        EXPECT_EQ(sortedRows(s->execute(QStringLiteral("SELECT %1 FROM %2")
                                            .arg(quoted.join(QLatin1Char(',')), db::pg::quoted(table))
                                            .toStdString())
                                 .rows),
                  expected);
        EXPECT_EQ(sortedRows(query(*back, select).rows), expected);
        rowsCompared += static_cast<std::size_t>(expected.size());
    }
    EXPECT_GT(rowsCompared, 100u);

    // A name taken is refused and leaves the database as it was.
    EXPECT_EQ(dbtest::errorOf([&] { db::pg::restoreBackup(*s, backup, QStringLiteral("kvtest")); }), db::ErrorCode::General);
    EXPECT_TRUE(db::pg::databaseExists(*s, QStringLiteral("KvTest")));
}

INSTANTIATE_TEST_SUITE_P(Templates, AccountOnPostgres, ::testing::Values("Data/Korv.dat", "Data/yszt.dat"));

} // namespace
