// An account on PostgreSQL from a backup file of the embedded server: the
// empty and the demonstration account's backups, restored on both back ends,
// hold the same rows in every table. Needs KORVEX_TEST_PGSERVER.

#include "support/PgTestServer.h"
#include "support/ProgramFolder.h"

#include "DbFixture.h"

#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgBackup.h"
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

db::Error errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const db::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return db::Error(db::ErrorCode::General, {});
}

class AccountOnPostgres : public dbtest::DbFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(AccountOnPostgres, RestoredBackupHoldsTheSameRows)
{
    KORVEX_REQUIRE_PGSERVER();
    const QString backup = testing_support::ProgramFolder::builtProgramFolder() + QLatin1Char('/') + QString::fromUtf8(GetParam());
    connect(QString())->execute(QStringLiteral("Restore Database KvTest From Disk = '%1'").arg(backup));
    auto connection = connect(QStringLiteral("KvTest"));
    db::Connection& embedded = *connection;
    auto s = testsupport::pgTestSession();
    if (db::pg::databaseExists(*s, QStringLiteral("KvTest")))
        db::pg::dropDatabase(*s, QStringLiteral("KvTest"));
    db::pg::restoreBackup(*s, backup, QStringLiteral("KvTest"));
    db::pg::use(*s, QStringLiteral("KvTest"));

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
        dbtest::Rows rows;
        embedded.execute(QStringLiteral("Select %1 From [%2]").arg(bracketed.join(QLatin1Char(',')), table), nullptr, &rows);
        const auto back = s->execute(
            QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1Char(',')), db::pg::quoted(table)).toStdString());
        EXPECT_EQ(sortedRows(back.rows), sortedRows(rows.rows));
        rowsCompared += rows.rows.size();
    }
    EXPECT_GT(rowsCompared, 100u);

    // A name taken is refused and leaves the database as it was.
    EXPECT_EQ(errorOf([&] {
                  db::pg::restoreBackup(*s, backup, QStringLiteral("kvtest"));
              }).code(),
              db::ErrorCode::General);
    EXPECT_TRUE(db::pg::databaseExists(*s, QStringLiteral("KvTest")));
}

INSTANTIATE_TEST_SUITE_P(Templates, AccountOnPostgres, ::testing::Values("Data/Korv.dat", "Data/yszt.dat"));

} // namespace
